/*
 * Drives the parameter editor page through its buttons and menu handlers, using the scripted
 * message boxes and file dialogs of PageTest. Each test checks what ends up in the controls, on
 * disk, in the recent list and in the changed flag. The cases cover open-edit-save, saving an
 * untitled set, and the save-changes question before New, Open, a recent file and close. They also
 * cover opening a recent or missing file, database clicks on a given server version, and
 * cancelling the modifications dialog. The tests assert the boxes collected through ui.takeBoxes,
 * so an unexpected box fails a check.
 */
#include "params/forms/ParameterEditorPage.h"

#include "clientcore/forms/FitPathToLabel.h"
#include "params/forms/frmModifications.h"
#include "params/forms/tests/PageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace tavrel;
using testsupport::PageTest;

namespace {

// Returns the first item whose text matches exactly, or null when there is none; callers that
// dereference the result rely on the item being in the list.
QListWidgetItem* itemNamed(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The texts of the selected items in row order, so a multi-select list can be compared with an
// expected list.
QStringList selected(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) out << list->item(i)->text();
    return out;
}

// Every item text in row order, whether selected or not.
QStringList items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// A complete MS/MS set with CRLF line ends. It is written to disk and later compared byte for byte
// to prove that a refused overwrite left the file untouched.
const QByteArray kMsmsSet = "COM=Liver run\r\nSEG=\r\nTOL=10\r\nTOLU=ppm\r\nITOL=0.6\r\nITOLU=Da\r\nPFA=1\r\n"
                            "DB=SwissProt\r\nMODS=\r\nMASS=Monoisotopic\r\nCLE=Trypsin\r\nSEARCH=MIS\r\n"
                            "USERNAME=Ann\r\nUSEREMAIL=ann@example.org\r\nCHARGE=2+ and 3+\r\nREPORT=AUTO\r\n"
                            "FORMAT=Sorvex generic\r\nIT_MODS=Oxidation (M)\r\nTAXONOMY=All entries\r\n"
                            "INSTRUMENT=ESI-TRAP\r\n";

}  // namespace

// Opening through the button fills the controls, adds one recent entry and emits
// recentFilesChanged exactly once. A later edit must report the changed flag once, as true.
TEST_F(PageTest, OpenEditChooseModificationsAndSave) {
    const QString path = write("liver.par", kMsmsSet);
    int recentSignals = 0;
    QList<bool> dirty;
    QObject::connect(&page, &ParameterEditorPage::recentFilesChanged, [&] { ++recentSignals; });
    QObject::connect(&page, &ParameterEditorPage::parameterSetChangedChanged, [&](bool on) { dirty << on; });

    // The open dialog answers with this path, and its start folder must be the program folder set
    // in SetUp.
    ui.paths = {path};
    page.cmdParamOpen->click();
    EXPECT_EQ(ui.dialogs.value(0).startFolder, home.path());
    EXPECT_EQ(page.txtParamCOM->text(), "Liver run");
    EXPECT_EQ(page.cboParamTOLU->currentText(), "ppm");
    EXPECT_EQ(selected(page.lstParamDB), QStringList{"SwissProt"});
    EXPECT_EQ(items(page.lstParamIT_MODS), QStringList{"Oxidation (M)"});
    EXPECT_TRUE(page.chkParamSEARCH->isChecked());
    EXPECT_TRUE(page.cboParamINSTRUMENT->isEnabled());
    EXPECT_EQ(page.lblParamPfile->path(), path);
    EXPECT_EQ(page.recentFiles(), QStringList{path});
    EXPECT_EQ(recentSignals, 1);
    EXPECT_TRUE(ui.takeBoxes().isEmpty());

    // Emitting textEdited simulates a user edit, which must set the changed flag.
    emit page.txtParamCOM->textEdited("Liver run 2");
    EXPECT_TRUE(page.ParameterSetChanged());
    EXPECT_EQ(dirty, QList<bool>{true});

    // Decoy is set first, so the error-tolerant click is refused with a box and its check is
    // undone.
    page.chkParamDECOY->click();
    page.chkParamERRORTOLERANT->click();
    EXPECT_EQ(ui.takeBoxes(), QStringList{"Cannot select both Error tolerant and decoy"});
    EXPECT_FALSE(page.chkParamERRORTOLERANT->isChecked());

    // Scheduled before the click because the dialog is modal; the steps run from its event loop
    // once it is open.
    inNextDialog<frmModifications>([](frmModifications& d) {
        EXPECT_EQ(d.windowTitle(), "Sorvex Tavrel: Select Modifications");
        // F1 anywhere in it opens the modifications topic, not the parameter editor's.
        int topic = 0;
        // Walks from a list in the dialog up through its parents until one carries a non-zero
        // helpContextId.
        for (const QObject* o = d.lstFixedMods; o && topic == 0; o = o->parent())
            topic = o->property("helpContextId").toInt();
        EXPECT_EQ(topic, 4169);
        d.lstAllMods->setCurrentItem(itemNamed(d.lstAllMods, "Carbamidomethyl (C)"));
        d.cmdAll2Fixed->click();
        d.cmdOK->click();
    });
    page.cmdParamMODS->click();
    EXPECT_EQ(items(page.lstParamMODS), QStringList{"Carbamidomethyl (C)"});

    // Cancelling the overwrite question must leave both the file bytes and the changed flag as
    // they were.
    ui.answers = {platform::vbCancel};  // the overwrite question
    page.cmdParamSave->click();
    EXPECT_EQ(ui.takeBoxes(), QStringList{path + " already exists, OK to overwrite?"});
    EXPECT_EQ(testsupport::readFile(path), kMsmsSet);
    EXPECT_TRUE(page.ParameterSetChanged());

    // Answering OK writes the edits and clears the changed flag, and the recent list still has one
    // entry.
    ui.answers = {platform::vbOK};
    page.cmdParamSave->click();
    const QByteArray saved = testsupport::readFile(path);
    EXPECT_TRUE(saved.contains("COM=Liver run 2\r\n"));
    EXPECT_TRUE(saved.contains("MODS=Carbamidomethyl (C)\r\n"));
    EXPECT_TRUE(saved.contains("DECOY=1\r\n"));
    EXPECT_FALSE(page.ParameterSetChanged());
    EXPECT_EQ(page.recentFiles(), QStringList{path});  // already listed: keeps its place
}

// Save on an untitled set shows the Save As dialog, offering "Untitled" with suffix par. Saving
// into a folder that does not exist fails with one box, adds no recent entry and keeps the set
// untitled and changed. A later Save As to a valid path writes the file, retitles the set and
// records the path.
TEST_F(PageTest, AnUntitledSetGoesThroughSaveAsAndOnlyASavedPathBecomesRecent) {
    emit page.txtParamUSERNAME->textEdited("Ann");
    EXPECT_EQ(page.lblParamPfile->text(), "Untitled");

    const QString blocked = home.file("no-folder/new.par");
    ui.paths = {blocked};
    page.mnuFileSave_Click();
    ASSERT_EQ(ui.dialogs.size(), 1);
    EXPECT_TRUE(ui.dialogs[0].save);
    EXPECT_EQ(ui.dialogs[0].fileName, "Untitled");
    EXPECT_EQ(ui.dialogs[0].defaultSuffix, "par");
    EXPECT_EQ(ui.takeBoxes(), QStringList{"Cannot save file. Is " + blocked + " read-only?"});
    EXPECT_TRUE(page.recentFiles().isEmpty());
    EXPECT_EQ(page.currentFile(), "Untitled");
    EXPECT_TRUE(page.ParameterSetChanged());

    const QString fresh = home.file("new.par");
    ui.paths = {fresh};
    page.mnuFileSaveAs_Click();
    EXPECT_TRUE(testsupport::readFile(fresh).contains("USERNAME=Ann\r\n"));
    EXPECT_EQ(page.currentFile(), fresh);
    EXPECT_EQ(page.recentFiles(), QStringList{fresh});
    EXPECT_FALSE(page.ParameterSetChanged());
}

// Each case reopens current.par, makes an unsaved edit and scripts the answers. It then checks the
// question text, whether the edit survived and whether the flag is still set. editsKept is true
// when the question stopped the command and false when No discarded the edit. In the Open case,
// Yes leads to Save As on the existing file, and Cancel on the overwrite question stops the open.
TEST_F(PageTest, TheSaveChangesQuestionGuardsNewOpenRecentAndClose) {
    const QString other = write("other.par", "COM=other\r\n");
    const QString current = write("current.par", "COM=current\r\n");
    const QString question = "The contents of [" + current + "] have changed.\r\nDo you want to save the changes?";
    using Command = std::function<bool()>;
    struct Case {
        const char* name;
        Command command;
        QList<int> answers;
        QStringList paths;
        bool editsKept;
    };
    const Case cases[] = {
        {"New, Cancel", [&] { return page.modGlobal_FileNew(); }, {platform::vbCancel}, {}, true},
        {"New, No", [&] { return page.modGlobal_FileNew(); }, {platform::vbNo}, {}, false},
        {"New, Yes, Save As cancelled", [&] { return page.modGlobal_FileNew(); }, {platform::vbYes}, {""}, true},
        {"Open, Yes, overwrite refused", [&] { return page.modGlobal_FileOpen(); },
         {platform::vbYes, platform::vbCancel}, {current}, true},
        {"recent file, Cancel", [&] { page.mnuRecentFile_Click(other); return true; }, {platform::vbCancel}, {}, true},
        {"recent file, No", [&] { page.mnuRecentFile_Click(other); return true; }, {platform::vbNo}, {}, false},
        {"close, Cancel", [&] { return page.queryClose(); }, {platform::vbCancel}, {}, true},
    };
    for (const Case& c : cases) {
        page.OpenParameterFile(current);
        emit page.txtParamCOM->textEdited("unsaved");
        ui.answers = c.answers;
        ui.paths = c.paths;
        ui.dialogs.clear();
        c.command();
        EXPECT_EQ(ui.takeBoxes().value(0), question) << c.name;
        EXPECT_EQ(page.txtParamCOM->text() == "unsaved", c.editsKept) << c.name;
        EXPECT_EQ(page.ParameterSetChanged(), c.editsKept) << c.name;
        // Every scripted answer and path must be used, so no case stops short of a dialog it
        // should have reached.
        EXPECT_TRUE(ui.answers.isEmpty() && ui.paths.isEmpty()) << c.name;
        if (!c.paths.isEmpty()) {
            // After Yes, the Save As dialog must offer the current file's name.
            EXPECT_EQ(ui.dialogs.value(0).fileName, current) << c.name;  // Yes offers the file
        }
    }
    // No case may have written current.par.
    EXPECT_EQ(testsupport::readFile(current), "COM=current\r\n");
}

// A file from the recent list opens without setting the changed flag. A missing path shows one
// warning and leaves an empty untitled set.
TEST_F(PageTest, ARecentFileOpensAndAMissingOneWarns) {
    const QString path = write("a.par", "COM=from the list\r\nCHARGE=3+\r\n");
    page.mnuRecentFile_Click(path);
    EXPECT_EQ(page.txtParamCOM->text(), "from the list");
    EXPECT_EQ(page.cboParamCHARGE->currentText(), "3+");
    EXPECT_FALSE(page.ParameterSetChanged());

    const QString gone = home.file("gone.par");
    page.mnuRecentFile_Click(gone);
    EXPECT_EQ(ui.takeBoxes(), QStringList{"Warning: Parameter file not found: " + gone});
    EXPECT_EQ(page.currentFile(), "Untitled");
    EXPECT_TRUE(page.txtParamCOM->text().isEmpty());
}

// With the server version set to 2.2, selecting a second database must leave a single selection
// while still marking the set changed.
TEST_F(PageTest, DatabaseClicksFollowTheServerVersion) {
    home.serverVersion = "2.2";
    itemNamed(page.lstParamDB, "NCBInr")->setSelected(true);  // a second database on an old server
    EXPECT_EQ(selected(page.lstParamDB).size(), 1);
    EXPECT_TRUE(page.ParameterSetChanged());
}

// Moving a modification in the dialog and then cancelling must leave the editor's variable list
// empty and the set unchanged.
TEST_F(PageTest, CancelledModificationsLeaveTheEditorAlone) {
    inNextDialog<frmModifications>([](frmModifications& d) {
        d.lstAllMods->setCurrentRow(0);
        d.cmdAll2Variable->click();
        EXPECT_EQ(d.lstVariableMods->count(), 1);
        d.cmdCancel->click();
    });
    page.cmdParamMODS->click();
    EXPECT_EQ(page.lstParamIT_MODS->count(), 0);
    EXPECT_FALSE(page.ParameterSetChanged());
}
