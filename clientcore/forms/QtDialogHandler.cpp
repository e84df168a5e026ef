/*
 * Maps the seam's file requests onto a modal QFileDialog on the stack. run answers the selected
 * paths, or an empty list when the dialog is not accepted. The single-file calls take the first
 * entry, and value(0) yields "" for the empty list. qtNameFilters converts the request's filter
 * string first, and chooseFolder uses the FolderBrowser instead of run.
 */
#include "clientcore/forms/QtDialogHandler.h"

#include "clientcore/forms/FileDialogFit.h"
#include "clientcore/forms/FolderBrowser.h"

#include <QApplication>
#include <QFileDialog>

namespace tavrel {

namespace {

QStringList run(const FileDialogRequest& request, QFileDialog::AcceptMode mode, bool several = false) {
    // Without an owner the active window parents the dialog; that too may be null.
    QWidget* owner = request.owner ? request.owner : QApplication::activeWindow();
    QFileDialog dialog(owner, request.title, request.startFolder);
    dialog.setNameFilters(qtNameFilters(request.filter));
    dialog.setAcceptMode(mode);
    // mustExist only matters when opening; saving is always AnyFile, and asking for several files
    // overrides both.
    const bool existing = mode == QFileDialog::AcceptOpen && request.mustExist;
    dialog.setFileMode(several ? QFileDialog::ExistingFiles
                               : existing ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The callers ask about replacing a file themselves, where they must.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    fitFileDialogToItsTexts(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

}  // namespace

QStringList qtNameFilters(const QString& filter) {
    if (filter.isEmpty()) return {};
    // A string without '|' is taken as Qt's ";;" form, and empty pieces are dropped.
    if (!filter.contains(u'|')) return filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Pieces are read as description and pattern pairs, and a trailing odd piece is ignored. "Text
    // (*.txt)|*.txt|All|*.*" gives parts of size 4: i=0 keeps "Text (*.txt)", and i=2 turns "All"
    // into "All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        out << (description.contains(u'(') ? description : description + QStringLiteral(" (") + parts[i + 1] + u')');
    }
    return out;
}

QString QtDialogHandler::openFile(const FileDialogRequest& request) {
    return run(request, QFileDialog::AcceptOpen).value(0);
}

QStringList QtDialogHandler::openFiles(const FileDialogRequest& request) {
    return run(request, QFileDialog::AcceptOpen, true);
}

QString QtDialogHandler::saveFile(const FileDialogRequest& request) {
    return run(request, QFileDialog::AcceptSave).value(0);
}

QString QtDialogHandler::chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) {
    FolderBrowser browser(owner, title, startFolder);
    if (browser.exec() != QDialog::Accepted) return {};
    // In directory mode the first selected entry is the chosen folder; value(0) answers "" if
    // there is none.
    return browser.selectedFiles().value(0);
}

}  // namespace tavrel
