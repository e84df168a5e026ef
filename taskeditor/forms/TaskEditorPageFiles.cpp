// The data-file list's commands: the file dialog, the 4000 Series data
// browser, the folder pickers, Delete, and dropping files from the desktop.
#include "taskeditor/forms/TaskEditorPage.h"

#include "clientcore/ClientGlobals.h"
#include "clientcore/HandlerGuard.h"
#include "common/ImportFilters.h"
#include "clientcore/FileDialogSeam.h"
#include "clientcore/forms/FolderBrowser.h"
#include "clientcore/forms/TabStripDisabled.h"
#include "platform/AutomationComponents.h"
#include "platform/MessageBox.h"
#include "taskeditor/DataFileList.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace tavrel {

namespace {

// An empty remembered folder, as before any pick has been made, falls back to ProgramFolder, so
// every dialog and picker opens somewhere.
QString startFolder(const QString& folder) { return folder.isEmpty() ? ProgramFolder : folder; }

}  // namespace

// Empty names are skipped, so a cancelled picker's "" or an empty list adds nothing; all other
// items go to the model in one act call, in the order given.
void TaskEditorPage::addDataFiles(const QStringList& items) {
    act([&] {
        for (const QString& item : items)
            if (!item.isEmpty()) editor_.addDataFile(item);
    });
}

// TaskFileListWidth is never lowered here: each entry's text plus two spaces is measured, and the
// largest width seen stays even after the entry that set it is deleted.
void TaskEditorPage::widenFileList() {
    const QFontMetrics metrics = lstTaskFiles->fontMetrics();
    for (int i = 0; i < lstTaskFiles->count(); ++i)
        TaskFileListWidth = std::max(TaskFileListWidth,
                                     metrics.horizontalAdvance(lstTaskFiles->item(i)->text() + QStringLiteral("  ")));
    // Every entry as wide as the widest so far: the scroll range only grows.
    const int height = metrics.height() + 2;
    for (int i = 0; i < lstTaskFiles->count(); ++i) lstTaskFiles->item(i)->setSizeHint(QSize(TaskFileListWidth, height));
}

void TaskEditorPage::cmdTaskFileAdd_Click() {
    const QString filter = editor_.state().filterText();
    // The TS2Sorvex filter takes its data sets from the library's own browser instead of a file
    // dialog; any other filter text goes on to the file dialog below.
    if (filter == common::filtername::TS2Sorvex) {
        // The library's own browser; a cancel adds nothing, a failure says why.
        QStringList chosen;
        // tryAutomation returns an error only when the work inside it fails; if the user closes
        // the browser without choosing, chosen stays empty and the empty list then adds nothing.
        if (const std::optional<platform::Error> failed = platform::tryAutomation([&] {
                auto browser = platform::automation::create<platform::automation::TS2SorvexDataBrowser>();
                if (browser->ShowDataBrowser()) chosen = descriptorItems(browser->DescriptorList());
            })) {
            platform::MsgBox(QStringLiteral("The data browser of the AB 4000 Series library (%1) cannot be opened, so "
                                            "no data set can be chosen: %2 (error %3).\r\nIs the library installed "
                                            "and registered on this computer?")
                                 .arg(QString::fromLatin1(platform::automation::TS2SorvexDataBrowser::kProgId),
                                      failed->description())
                                 .arg(failed->number()),
                             platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Sorvex Tavrel"));
            return;
        }
        addDataFiles(chosen);
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.title = QStringLiteral("Add Files");
    request.startFolder = startFolder(DataFileDialogFolder);
    request.filter = qtFileFilter(dataFileDialogFilter(filter));
    QStringList chosen;
    {
        // The tab strip stays disabled while the modal dialog is open and while processEvents
        // handles what queued up meanwhile; it is enabled again when locked leaves scope, and the
        // page's tab stays current.
        TabStripDisabled locked(this);
        chosen = showOpenFilesDialog(request);
        QApplication::processEvents();
    }
    if (chosen.isEmpty()) return;
    // Too many chosen names are refused as a whole, with a hint, and nothing is added in part; the
    // remembered folder is left unchanged as well.
    if (!chosenNamesFit(chosen)) {
        platform::MsgBox(kTooManyFilesMessage, platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
        return;
    }
    // The next Add Files opens where this choice was made: choosing "/data/run/a.qpl" first gives
    // "/data/run".
    DataFileDialogFolder = QFileInfo(chosen.first()).absolutePath();
    addDataFiles(chosen);
}

void TaskEditorPage::cmdTaskFolderAdd_Click() {
    QString folder;
    {
        TabStripDisabled locked(this);
        folder = modGetDirectory_BrowseForFolder(this, QStringLiteral("Select folder corresponding to a single dataset"),
                                                 startFolder(FolderPickerStartFolder));
        QApplication::processEvents();
    }
    if (folder.isEmpty()) return;
    // Only a picked folder becomes the next start, and a cancel leaves it as it was; both pickers
    // share it, so Add Folder and Browse each open where the last of them ended.
    FolderPickerStartFolder = folder;
    addDataFiles({folder});
}

void TaskEditorPage::cmdTaskBrowse_Click() {
    QString folder;
    {
        TabStripDisabled locked(this);
        folder = modGetDirectory_BrowseForFolder(this, QStringLiteral("Select folder to be monitored for data files"),
                                                 startFolder(FolderPickerStartFolder));
        QApplication::processEvents();
    }
    if (folder.isEmpty()) return;
    FolderPickerStartFolder = folder;
    act([&] { editor_.setMonitorFolder(folder); });
}

// Rows are collected in ascending order and passed to the model as indices into its list; with
// nothing selected the list passed is empty.
void TaskEditorPage::cmdTaskFileDelete_Click() {
    QList<int> rows;
    for (int i = 0; i < lstTaskFiles->count(); ++i)
        if (lstTaskFiles->item(i)->isSelected()) rows << i;
    act([&] { editor_.removeDataFiles(rows); });
}

// Drops are refused only for the TS2Sorvex filter, whose data sets come from its browser.
bool TaskEditorPage::acceptsDrops() const { return editor_.state().filterText() != common::filtername::TS2Sorvex; }

void TaskEditorPage::lstTaskFiles_OLEDragDrop(const QStringList& paths) {
    if (!acceptsDrops()) return;
    // Folders are taken only while the model enables Add Folder, and plain files under any filter
    // that accepts drops: dropping a folder and a file under the default filter keeps just the
    // file.
    const bool folders = editor_.state().cmdTaskFolderAdd.enabled;
    QStringList taken;
    for (const QString& path : paths)
        if (!QFileInfo(path).isDir() || folders) taken << path;
    addDataFiles(taken);
}

bool TaskEditorPage::eventFilter(QObject* watched, QEvent* event) {
    // Only the file list's viewport is watched for drags; events for any other object go on to the
    // base class.
    if (watched != lstTaskFiles->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Accepting DragEnter and DragMove sets the cursor the user sees; a drag without URLs,
            // or any drag under TS2Sorvex, shows as refused.
            if (acceptsDrops() && drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList paths;
            // Non-local URLs are dropped without notice; only local paths reach the handler.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) paths << url.toLocalFile();
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The drop is accepted before the handler runs, and any failure inside the handler is
            // shown under the handler's name, as Run does.
            guardHandler(QStringLiteral("lstTaskFiles_OLEDragDrop"), [&] { lstTaskFiles_OLEDragDrop(paths); });
            return true;
        }
        default:
            return QWidget::eventFilter(watched, event);
    }
}

}  // namespace tavrel
