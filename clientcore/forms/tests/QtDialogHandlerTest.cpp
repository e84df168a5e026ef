/*
 * Tests the Qt file dialog handler by letting it open real modal file dialogs and acting on them
 * from a zero-delay timer, which fires inside the dialog's own event loop. Each test queues its
 * actions with onFileDialog before calling openFile or saveFile, because those calls block until
 * the dialog closes. The checks cover how a request's owner, title, filter and suffix shape the
 * dialog, and what accept and cancel return. They also check that pipe-form and double-semicolon
 * filters both become Qt name filters, and that the detail list and places list show their texts
 * uncut.
 */
#include "clientcore/forms/QtDialogHandler.h"

#include "platform/testsupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs on the file dialog as soon as it is shown modally.
void onFileDialog(std::function<void(QFileDialog*)> act) {
    // The timer fires only once an event loop runs, and here that is the modal loop of the dialog
    // opened by the next call. So this must be queued before openFile or saveFile, never after.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // ASSERT_NE returns only from the lambda, so act is skipped when the active modal widget
        // is not a QFileDialog.
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

}  // namespace

TEST(QtDialogHandler, FiltersInEitherFormBecomeQtNameFilters) {
    struct Case {
        QString filter;
        QStringList expected;
    } cases[] = {
        {"Parameter Files (*.par)|*.par", {"Parameter Files (*.par)"}},
        {"Templates|*.tpl|All files (*.*)|*.*", {"Templates (*.tpl)", "All files (*.*)"}},
        {"Text files (*.txt);;All files (*)", {"Text files (*.txt)", "All files (*)"}},
        {"", {}},
    };
    // In the pipe form, each description is followed by its pattern. "Templates|*.tpl" becomes
    // "Templates (*.tpl)", while a description that already shows its pattern is kept as it is. A
    // ";;" string is split into its parts, and an empty filter gives no filters at all.
    for (const Case& c : cases) EXPECT_EQ(tavrel::qtNameFilters(c.filter), c.expected) << c.filter.toStdString();
}

TEST(QtDialogHandler, OpenAndSaveDialogsAreSetUpFromTheRequest) {
    testsupport::TempHome home;
    testsupport::writeFile(home.file("run.par"), "x");
    QWidget owner;
    tavrel::QtDialogHandler dialogs;
    tavrel::FileDialogRequest request;
    request.owner = &owner;
    request.title = "Open";
    request.startFolder = home.path();
    request.filter = "Parameter Files (*.par)|*.par";
    request.defaultSuffix = "par";

    // These checks run while openFile is still blocked. Selecting run.par and accepting the dialog
    // makes openFile return that file's path.
    onFileDialog([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->windowTitle(), "Open");
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Parameter Files (*.par)"});
        EXPECT_EQ(dialog->defaultSuffix(), "par");
        dialog->selectFile(home.file("run.par"));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, protected there
    });
    EXPECT_EQ(dialogs.openFile(request), home.file("run.par"));

    // A save dialog takes a new name and leaves the question about replacing
    // a file to the caller; a cancel answers "".
    request.fileName = "Untitled";
    onFileDialog([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(dialogs.saveFile(request), "");
}

// Every column of the file list shows its texts whole: the names, the types
// ("plain text document") and the dates of the files the client offers, and
// the places beside it their names.
TEST(QtDialogHandler, TheFileListShowsItsTextsWhole) {
    // A long name and several file types give the detail view rows whose texts could be cut.
    testsupport::TempHome home;
    for (const char* name : {"Liver digest, trypsin, 2 missed cleavages.par", "TaskDB.mdb", "events.csv"})
        testsupport::writeFile(home.file(name), "x");
    tavrel::QtDialogHandler dialogs;
    tavrel::FileDialogRequest request;
    request.startFolder = home.path();
    QStringList cut;
    onFileDialog([&](QFileDialog* dialog) {
        // Both asserts need a widget-based dialog whose detail view and places list carry these
        // object names.
        auto* details = dialog->findChild<QTreeView*>("treeView");
        auto* places = dialog->findChild<QListView*>("sidebar");
        ASSERT_NE(details, nullptr);
        ASSERT_NE(places, nullptr);
        const auto cutTexts = [&] {
            QStringList found;
            QHeaderView* header = details->header();
            // The file model fills its rows in the background, so fewer than three rows means the
            // listing is not ready yet. Returning a non-empty marker keeps the wait going.
            if (details->model()->rowCount(details->rootIndex()) < 3) return QStringList{"(not read yet)"};
            // A visible column counts as cut when its width is below the width its contents ask
            // for. The column's header name is recorded.
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c) && header->sectionSize(c) < static_cast<QAbstractItemView*>(details)->sizeHintForColumn(c))
                    found << details->model()->headerData(c, Qt::Horizontal).toString();
            // Columns that together are wider than the viewport push some text past the right
            // edge, even when each column fits on its own.
            if (header->length() > details->viewport()->width()) found << "(beyond the list's right edge)";
            // The places list is a list view, so only its single column is measured.
            if (places->width() < places->sizeHintForColumn(0)) found << "(places)";
            return found;
        };
        // After waitUntil the texts are measured once more, so that if the waiting stopped early,
        // the assert below still reports what remained cut.
        testsupport::waitUntil([&] { return cutTexts().isEmpty(); });
        cut = cutTexts();
        dialog->reject();
    });
    dialogs.openFile(request);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
}

// Pictures of the Open and Save dialogs over a folder of the client's kind of
// files, for a look by eye; runs only when TAVREL_SCREENSHOT_DIR names a folder.
TEST(QtDialogHandler, RendersTheOpenAndSaveDialogs) {
    const QString folder = qEnvironmentVariable("TAVREL_SCREENSHOT_DIR");
    // Without a target folder there is nothing to save pictures to, so the test skips.
    if (folder.isEmpty()) GTEST_SKIP() << "TAVREL_SCREENSHOT_DIR not set";
    QDir().mkpath(folder);
    testsupport::TempHome home;
    QDir().mkpath(home.file("peak lists"));
    // Files of 2000 bytes give the size column a value other than zero.
    for (const char* name : {"default.par", "Liver digest, trypsin, 2 missed cleavages.par", "phospho.par",
                             "Sorvex_Tavrel_Event_Log.csv", "TaskDB.mdb"})
        testsupport::writeFile(home.file(name), QByteArray(2000, 'x'));
    tavrel::QtDialogHandler dialogs;
    tavrel::FileDialogRequest request;
    request.startFolder = home.path();
    request.filter = "Parameter Files (*.par)|*.par|All files (*.*)|*.*";
    // picture queues the capture for the next dialog. The capture waits a further 300 ms so that
    // the listing and layout can settle, and it is tied to the dialog, so Qt drops it if the
    // dialog is destroyed first.
    const auto picture = [&](const QString& name) {
        // name is copied because picture's parameter is gone by the time the timers fire. folder
        // can be taken by reference because the test stays blocked in openFile or saveFile until
        // the dialog is rejected.
        onFileDialog([&, name](QFileDialog* dialog) {
            QTimer::singleShot(300, dialog, [dialog, name, &folder] {
                EXPECT_TRUE(dialog->grab().save(folder + "/" + name));
                dialog->reject();
            });
        });
    };
    request.title = "Open";
    picture("file-open.png");
    dialogs.openFile(request);
    request.title = "Save As";
    request.fileName = "phospho.par";
    picture("file-save.png");
    dialogs.saveFile(request);
}
