// The task row and file rows the editor's contents make, column by column.
#include "TaskEditorFixture.h"

#include "common/UncName.h"
#include "taskeditor/TaskRowBuilder.h"

using namespace taskeditortest;
using tavrel::TaskEditor;

namespace {

// Fixed sources, with the local user and computer and a fixed "now" of 15:00:01 on 2024-05-06, so
// that derived times compare exactly; tests take a copy and override serverUsers, options or the
// Sciex fields.
tavrel::RowSources sources() {
    tavrel::RowSources src;
    src.localUserName = "ann";
    src.localComputerName = "LABPC";
    src.now = QDateTime(QDate(2024, 5, 6), QTime(15, 0, 1));
    return src;
}

// The position of an item in the editor's filter box, found by its shown text, or -1 when it is
// absent; it is cast to int for chooseFilter.
int filterItem(const TaskEditor& e, const QString& name) {
    return static_cast<int>(e.state().cboTaskFilter.items.indexOf(name));
}

}  // namespace

// A freshly reset editor with two data files and no other change, so every column shows what the
// build gives for the reset controls.
TEST(TaskRowBuilder, AnUnchangedNewTaskGivesTheDefaultRow) {
    ClientGlobals g;
    TaskEditor e = resetEditor(g.inputs());
    e.addDataFile("/data/a.qpl");
    e.addDataFile("/data/b.qpl");
    const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), sources());
    ASSERT_TRUE(out.ok()) << out.refusal.toStdString();
    const common::TaskRow& r = out.task.row;
    EXPECT_EQ(r.user_name, "ann");
    EXPECT_EQ(r.computer_name, "LABPC");
    EXPECT_FALSE(r.sorvex_user_id);
    EXPECT_EQ(r.follow_up, 0);
    EXPECT_EQ(r.fu_interval, "days");
    EXPECT_EQ(r.fu_number, 1);
    EXPECT_EQ(r.fu_task, "--- None ---");
    EXPECT_EQ(r.import_filter, "--- None ---");
    EXPECT_EQ(r.filter_options, "");  // empty texts are stored Null
    EXPECT_EQ(r.filter_fields, "");
    EXPECT_EQ(r.fu_discard, 0);
    EXPECT_EQ(r.fu_move, 1);
    EXPECT_EQ(r.fu_repeat, 0);
    EXPECT_EQ(r.new_files_only, 1);
    EXPECT_EQ(r.sub_directories, 0);
    EXPECT_EQ(r.merge_data_files, 0);
    EXPECT_EQ(r.search_priority, 0);
    EXPECT_EQ(r.monitor_directory, "");
    // The start time comes from the reset editor's date and time controls, not from the sources'
    // now of 15:00:01.
    EXPECT_EQ(r.start_time, QDateTime(QDate(2024, 5, 6), QTime(14, 30, 15)));
    EXPECT_EQ(r.schedule_type, "now");
    EXPECT_EQ(r.fu_score, 0);
    EXPECT_EQ(r.task_label, "Untitled");
    // The parameter set is stored in UNC form of the reset's default set.
    EXPECT_EQ(r.parameter_set, common::modUncName_GetUncPath(g.inputs().defaultParameterSet));
    EXPECT_EQ(r.monitor_filename, "*.*");
    EXPECT_EQ(r.task_status, "new");
    EXPECT_EQ(r.auto_print, 0);
    // With no external processes set, both stages equal a default-built TaskStage.
    EXPECT_EQ(r.stage(common::TaskStageId::PreTask), common::TaskStage{});
    EXPECT_EQ(r.stage(common::TaskStageId::PostTask), common::TaskStage{});
    EXPECT_FALSE(r.action_request);
    EXPECT_EQ(out.task.fileNames, QStringList({"/data/a.qpl", "/data/b.qpl"}));
    EXPECT_EQ(out.task.fileNextAction, sources().now);  // "now": the moment of Run
}

// Almost every control is given a non-default value, so that each column is checked after its
// conversion.
TEST(TaskRowBuilder, ColumnsTakeTheirControlsConverted) {
    ClientGlobals g;
    tavrel::ResetInputs in = g.inputs();
    in.ownerListAvailable = true;
    in.ownerNames = {"bob", "ann", "bob"};
    in.followerTasks = {{4, "Receiver"}};
    TaskEditor e = resetEditor(in);
    e.chooseSchedule(tavrel::SchedTimed);
    e.choose(&S::cboTaskOwner, 2);  // the second "bob"
    e.chooseFollowUp(tavrel::FollowUpProbability);
    e.chooseFollower(1);
    // Item 4 of the interval box is stored as "months".
    e.choose(&S::cboTaskFUInterval, 4);
    // Item 58 of the number box is stored as 59.
    e.choose(&S::cboTaskFUNumber, 58);
    // Item 0 of the search-priority box is stored as -20.
    e.choose(&S::cboTaskSearchPriority, 0);
    // Only the leading number 12.5 is used; the spaces before it and the letters after it are
    // dropped, and it is stored as 13.
    e.setText(&S::txtTaskFUScore, " 12.5xyz");
    e.setText(&S::txtTaskLabel, "Liver");
    e.setCheck(&S::chkTaskMergeFiles, true);
    e.setCheck(&S::chkTaskAutoPrint, true);
    // The date comes from dtpTaskDate and the time of day from dtpTaskTime, so 2024-06-01 and
    // 07:15:30 combine into the start; 23:59 and 2020-01-01 are ignored.
    e.setDate(&S::dtpTaskDate, QDateTime(QDate(2024, 6, 1), QTime(23, 59)));
    e.setDate(&S::dtpTaskTime, QDateTime(QDate(2020, 1, 1), QTime(7, 15, 30)));
    tavrel::ExternalProcessSettings ext;
    // A stage holds a command and two flags; a stage with a command keeps all three as given.
    ext.stage[tavrel::StagePreTask] = {"backup.sh", 1, 0};
    ext.stage[tavrel::StagePostTask] = {"", 1, 1};  // no command: all three Null
    e.setExternalProcesses(ext);
    e.addDataFile("/data/a.qpl");

    tavrel::RowSources src = sources();
    // Two entries are named bob, with ids 10 and 12, so only the owner box's position can tell
    // which one is meant.
    src.serverUsers = {{"bob", 10, 0, {}, {}}, {"ann", 11, 0, {}, {}}, {"bob", 12, 0, {}, {}}};
    const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), src);
    ASSERT_TRUE(out.ok()) << out.refusal.toStdString();
    const common::TaskRow& r = out.task.row;
    EXPECT_EQ(r.sorvex_user_id, 12);  // the entry chosen, not the first of its name
    EXPECT_EQ(r.follow_up, 2);
    // The follower is stored as its key, a space and its name.
    EXPECT_EQ(r.fu_task, "4 Receiver");
    EXPECT_EQ(r.fu_interval, "months");
    EXPECT_EQ(r.fu_number, 59);
    EXPECT_EQ(r.search_priority, -20);
    EXPECT_EQ(r.fu_score, 13);  // the leading number, rounded as the column stores it
    EXPECT_EQ(r.schedule_type, "timed");
    EXPECT_EQ(r.start_time, QDateTime(QDate(2024, 6, 1), QTime(7, 15, 30)));
    EXPECT_EQ(out.task.fileNextAction, r.start_time);  // "timed": the start
    EXPECT_EQ(r.merge_data_files, 1);
    EXPECT_EQ(r.auto_print, 1);
    EXPECT_EQ(r.stage(common::TaskStageId::PreTask), (common::TaskStage{"backup.sh", 1, 0}));
    EXPECT_EQ(r.stage(common::TaskStageId::PostTask), common::TaskStage{});  // no command: all three Null

    // A follower task merges nothing, whatever the box says.
    e.chooseSchedule(tavrel::SchedFollower);
    // Rebuilt after switching to the follower schedule, with the merge box still checked and one
    // data file still added.
    const tavrel::BuildOutcome follower = tavrel::buildTaskRows(e.state(), src);
    EXPECT_EQ(follower.task.row.merge_data_files, 0);
    EXPECT_TRUE(follower.task.fileNames.isEmpty());
}

// The owner stored is the server user of the entry chosen, and only while
// the server's list still names that entry as the box shows it.
TEST(TaskRowBuilder, TheOwnerIsTheServerUserOfTheChosenEntry) {
    ClientGlobals g;
    // Builds server-user lists from (name, id) pairs, leaving the other fields at their defaults.
    const auto users = [](std::initializer_list<std::pair<const char*, qint32>> entries) {
        QList<common::ServerUser> list;
        for (const auto& [name, id] : entries) {
            common::ServerUser u;
            u.user_name = QString::fromLatin1(name);
            u.user_id = id;
            list << u;
        }
        return list;
    };
    // Each row gives a case name, whether the editor gets the owner list, the server's list at
    // build time, and the expected sorvex_user_id, where nullopt stands for Null.
    struct Row {
        const char* name;
        bool listAvailable;
        QList<common::ServerUser> serverUsers;
        std::optional<qint32> stored;
    } rows[] = {
        {"the entry chosen, not the first of its name", true, users({{"bob", 10}, {"ann", 11}, {"bob", 12}}), 12},
        {"no owner without the owner list", false, users({{"bob", 10}, {"ann", 11}, {"bob", 12}}), std::nullopt},
        {"a list that names another user there", true, users({{"bob", 10}, {"ann", 11}, {"carl", 12}}), std::nullopt},
        {"a list too short for the entry", true, users({{"bob", 10}, {"ann", 11}}), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tavrel::ResetInputs in = g.inputs();
        in.ownerListAvailable = row.listAvailable;
        in.ownerNames = {"bob", "ann", "bob"};
        TaskEditor e = resetEditor(in);
        // Without the owner list nothing can be chosen, so the box is left alone.
        if (row.listAvailable) e.choose(&S::cboTaskOwner, 2);
        tavrel::RowSources src = sources();
        src.serverUsers = row.serverUsers;
        const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), src);
        ASSERT_TRUE(out.ok()) << out.refusal.toStdString();
        // Position 2 must exist in the server list and still be named "bob"; the third row has
        // "carl" there and the fourth has no position 2, so both store Null.
        EXPECT_EQ(out.task.row.sorvex_user_id, row.stored);
    }
}

TEST(TaskRowBuilder, MonitorFolderAndWildcardAreTidied) {
    ClientGlobals g;
    // The folder and wild card as typed, then the stored columns and the texts the editor shows
    // after the build; the folder and the wild card are tidied separately.
    struct Case {
        QString path, wild;
        QString stored;  // "" is stored Null
        QString shown, storedWild, shownWild;
    } cases[] = {
        {"/data/in/", " \\*.RAW ", "/data/in", "/data/in", "*.RAW", "*.RAW"},
        {"/data/in", "", "/data/in", "/data/in", "*.*", ""},
        {"/", "/x*", "/", "/", "x*", "x*"},  // a root folder keeps its separator
        {"", "*.dat", "", "", "*.dat", "*.dat"},
    };
    // "/data/in/" loses its trailing separator, " \*.RAW " loses its spaces and leading backslash,
    // an empty wild card is stored as "*.*" but still shown empty, and an empty folder stays
    // empty.
    for (const Case& c : cases) {
        TaskEditor e = resetEditor(g.inputs());
        e.chooseSchedule(tavrel::SchedMonitor);
        e.setText(&S::txtTaskPath, c.path);
        e.setText(&S::txtTaskWild, c.wild);
        const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), sources());
        ASSERT_TRUE(out.ok()) << c.path.toStdString();
        EXPECT_EQ(out.task.row.monitor_directory, c.stored) << c.path.toStdString();
        EXPECT_EQ(out.task.txtTaskPath, c.shown) << c.path.toStdString();
        EXPECT_EQ(out.task.row.monitor_filename, c.storedWild) << c.wild.toStdString();
        EXPECT_EQ(out.task.txtTaskWild, c.shownWild) << c.wild.toStdString();
    }
}

TEST(TaskRowBuilder, FilterOptionsAndTheSciexLibrarysOwn) {
    ClientGlobals g;
    TaskEditor e = resetEditor(g.inputs());
    tavrel::RowSources src = sources();
    // "--- None ---" with no option string: none (stored Null).
    EXPECT_EQ(tavrel::buildTaskRows(e.state(), src).task.row.filter_options, "");

    // Chooses the Analyst WIFF filter by its shown text, not by its position in the box.
    e.chooseFilter(filterItem(e, "AB | MDS Sciex Analyst .WIFF file"));
    src.sciexOwnOptions = true;
    src.sciexVersion = "2.0b25";
    src.sciexValues = "v1;v2";
    src.sciexKeys = "k1;k2";
    // An empty working string stores neither column, whatever the library offers.
    auto r = tavrel::buildTaskRows(e.state(), src).task.row;
    EXPECT_EQ(r.filter_options, "");
    EXPECT_EQ(r.filter_fields, "");

    // Any non-empty working string switches to the library's own values: version, a colon, then
    // the values in filter_options, and the keys in filter_fields.
    src.options[common::FilterAnalyst] = "anything";
    r = tavrel::buildTaskRows(e.state(), src).task.row;
    EXPECT_EQ(r.filter_options, "2.0b25:v1;v2");
    EXPECT_EQ(r.filter_fields, "k1;k2");

    src.sciexOwnOptions = false;
    // Without the library's own options, the working string is stored as it is and filter_fields
    // stays Null.
    src.options[common::FilterAnalyst] = "1,2,3";
    r = tavrel::buildTaskRows(e.state(), src).task.row;
    EXPECT_EQ(r.filter_options, "1,2,3");
    EXPECT_EQ(r.filter_fields, "");
}

TEST(TaskRowBuilder, RefusesWhatNoColumnCanHoldNamingTheField) {
    ClientGlobals g;
    // Each case has a name for the failure message, a set-up that changes the editor or the
    // sources, and the start of the refusal expected.
    struct Case {
        const char* what;
        std::function<void(TaskEditor&, tavrel::RowSources&)> setUp;
        QString refusalStart;
    } cases[] = {
        {"threshold that is no number", [](TaskEditor& e, tavrel::RowSources&) {
             e.chooseFollowUp(1);  // "If score less than": the threshold is used
             e.setText(&S::txtTaskFUScore, "abc");
         }, "The follow-up threshold \"abc\" is not a number"},
        {"empty threshold", [](TaskEditor& e, tavrel::RowSources&) {
             // Condition 2 uses the threshold as well, and a threshold of only spaces is not a
             // number.
             e.chooseFollowUp(2);
             e.setText(&S::txtTaskFUScore, "  ");
         }, "The follow-up threshold \"  \" is not a number"},
        {"huge score", [](TaskEditor& e, tavrel::RowSources&) { e.setText(&S::txtTaskFUScore, "1e12"); },
         "The follow-up score 1e12 is out of range"},
        {"score below the range", [](TaskEditor& e, tavrel::RowSources&) {
             // Scores that parse as numbers are range-checked even with no follow-up condition
             // chosen, unlike the non-number "abc" below, which is stored as 0.
             e.setText(&S::txtTaskFUScore, "-3000000000");
         }, "The follow-up score -3000000000 is out of range"},
        {"long label", [](TaskEditor& e, tavrel::RowSources&) { e.setText(&S::txtTaskLabel, QString(256, 'x')); },
         "The task label is 256 characters long; a task can hold at most 255"},
        {"long wild card", [](TaskEditor& e, tavrel::RowSources&) { e.setText(&S::txtTaskWild, QString(300, '*')); },
         "The wild card is 300 characters long"},
        {"long options", [](TaskEditor& e, tavrel::RowSources& src) {
             // Filter item 1 is the one whose options are read from FilterLcq; 256 characters are
             // too many for the column.
             e.chooseFilter(1);
             src.options[common::FilterLcq] = QString(256, '1');
         }, "The options of"},
        {"long user name", [](TaskEditor&, tavrel::RowSources& src) { src.localUserName = QString(65, 'u'); },
         "The user name is 65 characters long"},
    };
    // Each case starts from a fresh editor and fresh sources; only the start of the refusal is
    // compared.
    for (const Case& c : cases) {
        TaskEditor e = resetEditor(g.inputs());
        tavrel::RowSources src = sources();
        c.setUp(e, src);
        const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), src);
        EXPECT_TRUE(out.refusal.startsWith(c.refusalStart)) << c.what << ": " << out.refusal.toStdString();
    }
    {
        // Paths are kept whole, however deep the lab's folders go.
        TaskEditor e = resetEditor(g.inputs());
        // A 301-character path is accepted and kept whole in fileNames.
        e.addDataFile("/" + QString(300, 'f'));
        const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), sources());
        ASSERT_TRUE(out.ok()) << out.refusal.toStdString();
        ASSERT_EQ(out.task.fileNames.size(), 1);
        EXPECT_TRUE(out.task.fileNames[0].endsWith(QString(300, 'f')));
        e = resetEditor(g.inputs());
        e.chooseSchedule(tavrel::SchedMonitor);
        // A 261-character monitor folder is accepted too.
        e.setText(&S::txtTaskPath, "/" + QString(260, 'd'));
        EXPECT_TRUE(tavrel::buildTaskRows(e.state(), sources()).ok());
    }
    {
        // Without a follow-up condition the threshold is not used, and is stored as 0 as before.
        TaskEditor e = resetEditor(g.inputs());
        e.setText(&S::txtTaskFUScore, "abc");
        const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), sources());
        ASSERT_TRUE(out.ok()) << out.refusal.toStdString();
        EXPECT_EQ(out.task.row.fu_score, 0);
    }
    {
        // A Quellmark task without a processing-options file is refused at
        // Run, pointing at Options, not left to fail at its first file.
        tavrel::QuellmarkPresent = true;
        TaskEditor e = resetEditor(g.inputs());
        const int quellmark = filterItem(e, "Sorvex Quellmark");
        ASSERT_GE(quellmark, 0);
        e.chooseFilter(quellmark);
        tavrel::RowSources src = sources();
        // No options, an empty first field, and a first field of only spaces all lack an options
        // file; each is refused and points at cmdTaskOptions.
        for (const QString& options : {QString(), QString(",0,0,0,,,1,0,0,0,0"), QString("  ,0,0,0,,,1,0,0,0,0")}) {
            src.options[common::FilterQuellmark] = options;
            const tavrel::BuildOutcome out = tavrel::buildTaskRows(e.state(), src);
            EXPECT_TRUE(out.refusal.startsWith("No Sorvex Quellmark processing options file (.opt) is chosen"))
                << out.refusal.toStdString();
            EXPECT_EQ(out.field, "cmdTaskOptions");
        }
        // A UNC path in the first field, before the other options, is enough for the build to
        // succeed.
        src.options[common::FilterQuellmark] = "\\\\LAB\\opts\\proc.opt,0,0,0,,,1,0,0,0,0";
        EXPECT_TRUE(tavrel::buildTaskRows(e.state(), src).ok());
    }
    // The folder name <key> <label> must be one the file system takes.
    EXPECT_TRUE(tavrel::checkFolderName(7, QString(253, 'x')).isEmpty());
    // Key 70 makes "<key> <label>" 2 + 1 + 253 = 256 characters long, against 255 for key 7, and
    // only the longer name is refused.
    EXPECT_FALSE(tavrel::checkFolderName(70, QString(253, 'x')).isEmpty());
}
