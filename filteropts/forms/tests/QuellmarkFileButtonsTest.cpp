// The processing-options file buttons of the Quellmark tab, over the stand-in
// library: choosing a file, editing it in the library's sheet, Save As.
#include "filteropts/forms/tests/OptionsDialogFixture.h"

#include "filteropts/forms/OptionsQuellmarkTab.h"

#include <QFile>
#include <QPushButton>

namespace optionstest {

using namespace filteropts;

namespace {

// The message expected each time the library's options sheet closes after Edit.
const QString kClosingMessage = QStringLiteral(
    "IMPORTANT: Any changes you made will now be discarded unless you choose Save As ...\r\n"
    "(Even if you have already pressed Apply in the last dialog)");

// Adds a real a.opt with known contents, plus a main tab widget with three tabs and the third one
// current. With these the tests can check that the main window is locked while a file dialog is
// open, and that its current tab comes back afterwards.
class QuellmarkFileTest : public OptionsDialogTest {
protected:
    QuellmarkFileTest() {
        // first is the file the open dialog hands back and that stored strings point at. Its "from
        // file" contents let the saved copies show which edits went into them.
        first = local(QStringLiteral("a.opt"));
        testsupport::writeFile(first, "from file");
        tabMain.addTab(new QWidget, QStringLiteral("&Status"));
        tabMain.addTab(new QWidget, QStringLiteral("E&vent Log"));
        tabMain.addTab(new QWidget, QStringLiteral("&Task Editor"));
        tabMain.setCurrentIndex(2);
        context.tabMain = &tabMain;
    }
    OptionsQuellmarkTab& tab(frmOptions& dialog) { return *dialog.quellmarkTab; }
    // Counts only the library calls that load a file, so a second Edit can be shown not to load
    // again.
    QStringList loads() const { return library.log.calls.filter(QStringLiteral("load ")); }

    QString first;
    QTabWidget tabMain;
};

}  // namespace

// Choosing a file with the path button fills the box, enables Edit and Save, and moves the
// remembered folder. Cancelling leaves all of these as they were, and typing a path disables the
// buttons again.
TEST_F(QuellmarkFileTest, ChoosingAFileEnablesTheButtonsAndRemembersItsFolder) {
    frmOptions dialog(context);
    OptionsQuellmarkTab& t = tab(dialog);
    EXPECT_FALSE(t.cmdEditQuellmarkOptions->isEnabled());
    bool lockedWhileOpen = false;
    // whileOpen runs while the file dialog is up, so it sees whether the main tab widget is
    // disabled at that moment.
    seams.whileOpen = [&] { lockedWhileOpen = !tabMain.isEnabled(); };

    // An empty optional is a cancelled dialog: the box stays empty and the remembered folder keeps
    // its starting value.
    seams.opens = {std::nullopt};  // cancelled: nothing changes
    t.cmdQuellmarkOptionsPath->click();
    EXPECT_EQ(t.txtQuellmarkOptionsPath->text(), QString());
    EXPECT_EQ(quellmarkFolder, QStringLiteral("/opt/quellmark"));
    EXPECT_TRUE(tabMain.isEnabled());

    seams.opens = {first};
    tabMain.setCurrentIndex(2);
    t.cmdQuellmarkOptionsPath->click();
    EXPECT_TRUE(lockedWhileOpen);
    EXPECT_TRUE(tabMain.isEnabled());
    EXPECT_EQ(tabMain.currentIndex(), 2);
    EXPECT_EQ(t.txtQuellmarkOptionsPath->text(), first);
    EXPECT_TRUE(t.cmdEditQuellmarkOptions->isEnabled());
    EXPECT_TRUE(t.cmdSaveQuellmarkOptions->isEnabled());
    EXPECT_EQ(quellmarkFolder, data);
    // Both the cancelled dialog and this one are recorded, so the second request is at index 1. It
    // starts in the folder that the cancel left unchanged.
    ASSERT_EQ(seams.openSetups.size(), 2);
    const tavrel::FileDialogRequest& setup = seams.openSetups[1];
    EXPECT_EQ(setup.filter, QStringLiteral("Sorvex Quellmark processing options (*.opt)|*.opt"));
    EXPECT_EQ(setup.defaultSuffix, QStringLiteral("opt"));
    EXPECT_EQ(setup.startFolder, QStringLiteral("/opt/quellmark"));
    EXPECT_TRUE(setup.mustExist);

    // A typed path disables Edit and Save even though the file behind it may exist.
    t.txtQuellmarkOptionsPath->setText(local(QStringLiteral("typed.opt")));
    EXPECT_FALSE(t.cmdEditQuellmarkOptions->isEnabled());
    EXPECT_FALSE(t.cmdSaveQuellmarkOptions->isEnabled());
}

// Edits made in the library's sheet stay in memory across repeated Edits and reach disk only
// through Save As to the chosen file. The original file is never changed.
TEST_F(QuellmarkFileTest, EditsStayHeldUntilSaveAsWritesThemToANewFile) {
    // The stored path is in unc form, yet the box shows it as the local path first.
    options[kQuellmark] = unc(QStringLiteral("a.opt")) + QStringLiteral(",0,0,0,,,1,0,0,0,1");
    frmOptions dialog(context);
    OptionsQuellmarkTab& t = tab(dialog);
    EXPECT_EQ(t.txtQuellmarkOptionsPath->text(), first);

    // With no options object loaded, Save shows no dialog and no message.
    t.cmdSaveQuellmarkOptions->click();  // nothing loaded yet: nothing to save
    EXPECT_TRUE(seams.saveSetups.isEmpty());
    EXPECT_TRUE(boxes.texts.isEmpty());

    // The second Edit reuses the object held from the first, so the file is loaded once, the sheet
    // opens twice, and each close shows the warning.
    t.cmdEditQuellmarkOptions->click();
    t.cmdEditQuellmarkOptions->click();  // shows the settings as edited before, not as in the file
    EXPECT_EQ(loads().size(), 1);
    EXPECT_EQ(library.log.calls.filter(QStringLiteral("sheet a.opt")).size(), 2);
    EXPECT_EQ(boxes.texts, QStringList({kClosingMessage, kClosingMessage}));

    const QString second = local(QStringLiteral("b.opt"));
    seams.saves = {second};
    // The new file holds both edits on top of the loaded text, while a.opt keeps only "from file".
    t.cmdSaveQuellmarkOptions->click();
    ASSERT_EQ(seams.saveSetups.size(), 1);
    // Save As suggests the current file's name and starts in its folder.
    EXPECT_EQ(seams.saveSetups[0].fileName, QStringLiteral("a.opt"));
    EXPECT_EQ(seams.saveSetups[0].startFolder, data);
    EXPECT_EQ(testsupport::readFile(second), QByteArray("from file +edit +edit"));
    EXPECT_EQ(testsupport::readFile(first), QByteArray("from file"));
    EXPECT_EQ(t.txtQuellmarkOptionsPath->text(), second);
    EXPECT_EQ(quellmarkFolder, data);

    t.cmdSaveQuellmarkOptions->click();  // the new path dropped the object: nothing until Edit again
    EXPECT_EQ(seams.saveSetups.size(), 1);
    // OK stores the new file's path as the first field of the string.
    dialog.cmdOK_Click();
    EXPECT_TRUE(options[kQuellmark].startsWith(unc(QStringLiteral("b.opt")) + QLatin1Char(',')));
}

// Covers three outcomes of Save As: the user declines to replace an existing file, the target
// folder does not exist, and the user agrees to replace.
TEST_F(QuellmarkFileTest, SaveAsOverAnExistingFileAsksFirstAndAFailedSaveKeepsThePath) {
    const QString existing = local(QStringLiteral("c.opt"));
    testsupport::writeFile(existing, "keep me");
    frmOptions dialog(context);
    OptionsQuellmarkTab& t = tab(dialog);
    t.txtQuellmarkOptionsPath->setText(first);
    t.cmdEditQuellmarkOptions->click();
    boxes.texts.clear();

    // The answer No to the replace question stops the save, so both the file and the path box keep
    // what they had.
    boxes.answers = {platform::vbNo};
    seams.saves = {existing};
    t.cmdSaveQuellmarkOptions->click();
    EXPECT_EQ(boxes.texts, QStringList{existing + QStringLiteral(" already exists.\r\nDo you want to replace it?")});
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("keep me"));
    EXPECT_EQ(t.txtQuellmarkOptionsPath->text(), first);
    EXPECT_TRUE(t.holdsProcessingOptions());

    boxes.texts.clear();
    // A path inside a folder that does not exist makes the write fail. The error is reported, and
    // both the path and the held edits stay.
    const QString nowhere = local(QStringLiteral("no/such/folder/x.opt"));
    seams.saves = {nowhere};
    t.cmdSaveQuellmarkOptions->click();
    EXPECT_EQ(boxes.texts,
              QStringList{QStringLiteral("Cannot save the processing options to ") + nowhere +
                          QStringLiteral(": Path/File access error")});
    EXPECT_EQ(t.txtQuellmarkOptionsPath->text(), first);
    EXPECT_TRUE(t.holdsProcessingOptions());  // the edits are still there for another try

    boxes.texts.clear();
    seams.saves = {existing};  // answered Yes
    t.cmdSaveQuellmarkOptions->click();
    EXPECT_EQ(testsupport::readFile(existing), QByteArray("from file +edit"));
    EXPECT_EQ(t.txtQuellmarkOptionsPath->text(), existing);
}

TEST_F(QuellmarkFileTest, AFileThatFailsToLoadIsReportedAndNothingCanBeSavedOverIt) {
    // The library refuses these contents when loading, which Edit reports.
    testsupport::writeFile(first, "bad settings");
    frmOptions dialog(context);
    OptionsQuellmarkTab& t = tab(dialog);
    t.txtQuellmarkOptionsPath->setText(first);
    t.cmdEditQuellmarkOptions->click();
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Cannot load the processing options file ") + first +
                                       QStringLiteral(": Not an options file")});
    // A failed load opens no sheet, holds no object, and so leaves Save with nothing to write.
    EXPECT_TRUE(library.log.calls.filter(QStringLiteral("sheet")).isEmpty());
    EXPECT_FALSE(t.holdsProcessingOptions());
    seams.saves = {first};
    t.cmdSaveQuellmarkOptions->click();
    EXPECT_TRUE(seams.saveSetups.isEmpty());
    EXPECT_EQ(testsupport::readFile(first), QByteArray("bad settings"));
}

TEST_F(QuellmarkFileTest, AVanishedFileAChangedPathAndAMissingLibrary) {
    {
        frmOptions dialog(context);
        OptionsQuellmarkTab& t = tab(dialog);
        // Each Edit here is done on the dialog from this block, which is dropped before the
        // library is switched off.
        t.txtQuellmarkOptionsPath->setText(first);
        t.cmdEditQuellmarkOptions->click();
        const QString other = local(QStringLiteral("other.opt"));
        testsupport::writeFile(other, "other");
        t.txtQuellmarkOptionsPath->setText(other);  // the edits go without a word
        EXPECT_FALSE(t.holdsProcessingOptions());
        // The file is removed after it was typed in, so Edit finds nothing at that path and
        // reports it.
        QFile::remove(other);
        boxes.texts.clear();
        t.cmdEditQuellmarkOptions->click();
        EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("No such file as ") + other});
    }
    context.components.quellmarkPresent = false;
    library.log.calls.clear();
    boxes.texts.clear();
    frmOptions dialog(context);
    OptionsQuellmarkTab& t = tab(dialog);
    t.txtQuellmarkOptionsPath->setText(local(QStringLiteral("missing.opt")));
    // A typed path disables both buttons, and click() does nothing on a disabled button, so the
    // handlers are called directly. Without the library, neither handler shows a message or makes
    // a library call.
    t.cmdEditQuellmarkOptions_Click();
    t.cmdSaveQuellmarkOptions_Click();
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_TRUE(library.log.calls.isEmpty());
}

}  // namespace optionstest
