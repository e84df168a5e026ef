/*
 * Shows a modal Qt (not native) dialog that picks only directories and adds a selectable status
 * label with the current folder's path. Both currentChanged and directoryEntered feed
 * showSelection through guarded handlers, so browsing and entering a folder update the same line.
 * A start folder that exists is applied and shown before the dialog is fitted.
 * modGetDirectory_BrowseForFolder only forwards to showFolderDialog.
 */
#include "clientcore/forms/FolderBrowser.h"

#include "clientcore/FileDialogSeam.h"
#include "clientcore/HandlerGuard.h"
#include "clientcore/forms/FileDialogFit.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace tavrel {

FolderBrowser::FolderBrowser(QWidget* owner, const QString& title, const QString& startFolder)
    : QFileDialog(owner, title) {
    setObjectName(QStringLiteral("FolderBrowser"));
    // Qt's own dialog: the status line is added to its layout.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setModal(true);

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label takes a new last row that spans every column; if the layout is not a QGridLayout,
    // the label keeps its parent but is placed in no layout.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(lblStatus_, grid->rowCount(), 0, 1, grid->columnCount());

    const auto show = [this](const QString& path) { showSelection(path); };
    connect(this, &QFileDialog::currentChanged, this, guarded(QStringLiteral("FolderBrowser_SelChange"), show));
    connect(this, &QFileDialog::directoryEntered, this, guarded(QStringLiteral("FolderBrowser_SelChange"), show));
    // An empty or non-directory start folder is skipped, so the status line starts empty.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) {
        setDirectory(startFolder);
        showSelection(startFolder);
    }
    fitFileDialogToItsTexts(*this);
}

QString FolderBrowser::statusText() const { return lblStatus_->text(); }

void FolderBrowser::showSelection(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return;
    // The path is made absolute, cleaned and shown with native separators:
    // "/tmp/r/raw/../raw/day1" shows as "/tmp/r/raw/day1", or with backslashes on Windows.
    lblStatus_->setText(QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
}

QString modGetDirectory_BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder) {
    return showFolderDialog(owner, title, startFolder);
}

}  // namespace tavrel
