/*
 * Tests the folder browser directly: its mode, its title, its start folder and how its status line
 * follows selections. It then tests modGetDirectory_BrowseForFolder through the real
 * QtDialogHandler, driven by onModalDialog, and through FakeDialogs, which records the arguments
 * it is given. Each seam test installs its handler with setDialogHandler and puts the previous one
 * back at the end.
 */
#include "clientcore/forms/FolderBrowser.h"

#include "clientcore/FileDialogSeam.h"
#include "clientcore/forms/QtDialogHandler.h"
#include "platform/testsupport/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

using tavrel::FolderBrowser;

namespace {

// Runs on the dialog as soon as it is shown modally.
void onModalDialog(std::function<void(QWidget*)> act) {
    // A zero-delay timer fires once exec() has started the modal loop, so the dialog is then the
    // active modal widget. ASSERT_NE returns only from this lambda.
    QTimer::singleShot(0, [act] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

// Records the owner, title and start folder of the last chooseFolder call and answers `answer`.
// openFile and saveFile always answer "".
struct FakeDialogs : tavrel::DialogHandler {
    QWidget* owner = nullptr;
    QString title, startFolder, answer;
    QString openFile(const tavrel::FileDialogRequest&) override { return {}; }
    QString saveFile(const tavrel::FileDialogRequest&) override { return {}; }
    QString chooseFolder(QWidget* o, const QString& t, const QString& s) override {
        owner = o;
        title = t;
        startFolder = s;
        return answer;
    }
};

}  // namespace

TEST(FolderBrowser, StatusLineFollowsFolderSelections) {
    QTemporaryDir root;
    // mkpath creates both raw and raw/day1, and notes.txt gives a file beside day1 for the
    // non-folder case.
    ASSERT_TRUE(QDir(root.path()).mkpath("raw/day1"));
    testsupport::writeFile(root.filePath("raw/notes.txt"), "x");

    FolderBrowser browser(nullptr, "Select folder to be monitored for data files", root.filePath("raw"));
    EXPECT_EQ(browser.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(browser.testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(browser.windowTitle(), "Select folder to be monitored for data files");
    // Compared as canonical paths, so a temporary folder reached through a symbolic link still
    // matches.
    EXPECT_EQ(QDir(browser.directory()).canonicalPath(), QDir(root.filePath("raw")).canonicalPath());
    // The start folder is shown at once, with native separators.
    EXPECT_EQ(browser.statusText(), QDir::toNativeSeparators(root.filePath("raw")));

    browser.showSelection(root.filePath("raw/day1"));
    EXPECT_EQ(browser.statusText(), QDir::toNativeSeparators(root.filePath("raw/day1")));
    // Items without a folder path leave the line as it was.
    browser.showSelection("");
    browser.showSelection(root.filePath("raw/notes.txt"));
    EXPECT_EQ(browser.statusText(), QDir::toNativeSeparators(root.filePath("raw/day1")));
}

TEST(FolderBrowser, NoStartFolderMeansNoSelection) {
    // An empty start folder and one that does not exist must both leave the status line empty.
    for (const QString& start : {QString(), QStringLiteral("/no/such/folder/anywhere")}) {
        FolderBrowser browser(nullptr, "t", start);
        EXPECT_TRUE(browser.statusText().isEmpty());
    }
}

TEST(FolderPicker, AnswersTheChosenFolderOrNothing) {
    tavrel::QtDialogHandler qtDialogs;
    // setDialogHandler answers the handler it replaces, which is restored at the end.
    auto* previous = tavrel::setDialogHandler(&qtDialogs);
    QTemporaryDir root;
    QWidget owner;
    const QString title = "Select folder corresponding to a single dataset";

    onModalDialog([&](QWidget* dialog) {
        EXPECT_NE(qobject_cast<FolderBrowser*>(dialog), nullptr);
        // The browser is expected to be parented to the owner it was given.
        EXPECT_EQ(dialog->parentWidget(), &owner);
        // Accepting at once, with no other selection, answers the start folder the browser opened
        // at.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(QDir(tavrel::modGetDirectory_BrowseForFolder(&owner, title, root.path())).canonicalPath(),
              QDir(root.path()).canonicalPath());

    onModalDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    // Rejecting answers "".
    EXPECT_EQ(tavrel::modGetDirectory_BrowseForFolder(&owner, title, root.path()), "");
    tavrel::setDialogHandler(previous);
}

TEST(FolderPicker, GoesThroughTheDialogSeam) {
    FakeDialogs fake;
    auto* previous = tavrel::setDialogHandler(&fake);
    QWidget owner;
    fake.answer = "/srv/raw/day2";
    EXPECT_EQ(tavrel::modGetDirectory_BrowseForFolder(&owner, "Pick", "/srv/raw"), "/srv/raw/day2");
    EXPECT_EQ(fake.owner, &owner);
    EXPECT_EQ(fake.title, "Pick");
    EXPECT_EQ(fake.startFolder, "/srv/raw");
    // The fake's empty answer stands for a cancelled dialog.
    fake.answer = "";  // cancelled
    EXPECT_EQ(tavrel::modGetDirectory_BrowseForFolder(&owner, "Pick", "/srv/raw"), "");
    tavrel::setDialogHandler(previous);
}
