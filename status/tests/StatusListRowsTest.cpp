// What the three views of the status list show.
#include "StatusDbFixture.h"

#include "status/StatusListRows.h"
#include "status/TaskNodePlan.h"
#include "common/DisplayText.h"
#include "status/TaskStates.h"

using namespace tavrel;
using statustest::StatusDb;

namespace {

// Runs on each database engine through the StatusDb parameter.
class ListRows : public StatusDb {
protected:
    // The visible texts of a row, in column order.
    static QStringList texts(const ListRow& row) {
        QStringList t;
        for (const ListCell& cell : row.cells) t << cell.text;
        return t;
    }
    // The list's text for the default start time, which is expected only in a timed task's row.
    const QString when = listDateTimeText(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
};

// Tasks 1 to 11 cover every schedule type, status and follow-up mode.
TEST_P(ListRows, RootViewOneRowPerShownTask) {
    addTask(1, {{"parameter_set", "\\\\LABPC\\params\\deep\\search.par"}, {"import_filter", QVariant()}});
    addTask(2, {{"schedule_type", "timed"}, {"task_status", "running"}, {"import_filter", ""}, {"auto_print", 1}});
    addTask(3, {{"schedule_type", "monitor"},
                {"task_status", "paused"},
                {"monitor_directory", "\\\\LABPC\\data\\in"},
                {"monitor_filename", QVariant()},
                {"new_files_only", 1},
                {"sub_directories", 0},
                {"parameter_set", "plain.par"}});
    addTask(4, {{"task_status", "completed"},
                {"follow_up", 1},
                {"fu_score", 40},
                {"fu_repeat", 1},
                {"fu_number", 3},
                {"fu_interval", "days"},
                {"fu_discard", 0},
                {"fu_move", 1},
                {"fu_task", QVariant()}});
    addTask(5, {{"task_status", "cancelled"},
                {"follow_up", 2},
                {"fu_repeat", 0},
                {"fu_number", 3},
                {"fu_interval", "days"},
                {"fu_move", 0},
                {"fu_task", "7 Follower"}});
    addTask(6, {{"task_status", "running"}, {"follow_up", 0}, {"fu_score", 40}, {"fu_move", 1}, {"fu_task", "7 x"}});
    addTask(7, {{"task_status", "finished"}});
    addTask(9, {{"task_status", "running"}, {"schedule_type", "follower"}, {"action_response", "Pending"}});
    addTask(10, {{"task_status", "running"}, {"schedule_type", "follower"}, {"action_response", "OK"}});
    addTask(11, {{"schedule_type", "monitor"}, {"monitor_directory", "/data/in"}, {"monitor_filename", "*.qpl"}});

    const QList<ListRow> rows = readRootViewRows(c());
    QStringList keys;
    for (const ListRow& r : rows) keys << r.key;
    // Task 7, finished, gets no row, and the rest come in task number order.
    EXPECT_EQ(keys, (QStringList{"task_1", "task_2", "task_3", "task_4", "task_5", "task_6", "task_9", "task_10", "task_11"}));
    using L = QStringList;
    const QString e;
    // Only the parameter set's file name is shown, even for a deeper path. A null import filter
    // reads as the none choice, and an auto-print of 0 reads False.
    EXPECT_EQ(texts(rows[0]), (L{"new", "1: Task 1", "search.par", "--- None ---", "now", e, e, e, e, "No follow-up", e, e, e,
                                 e, e, e, e, "False"}));
    // An empty import filter stays empty. Only this timed task shows its start time, in column 7.
    EXPECT_EQ(texts(rows[1]), (L{"running", "2: Task 2", "search.par", e, "timed", e, e, when, e, "No follow-up", e, e, e, e,
                                 e, e, e, "True"}));
    // A monitor directory with no file pattern is shown with "\*.*" appended, after the True/False
    // of new-files-only and subfolders.
    EXPECT_EQ(texts(rows[2]), (L{"paused", "3: Task 3", "plain.par", "--- None ---", "monitor", "True", "False", e,
                                 "\\\\LABPC\\data\\in\\*.*", "No follow-up", e, e, e, e, e, e, e, "False"}));
    // Follow-up mode 1 fills the score, repeat, count, interval, discard and move columns. A null
    // follow-up task reads as the none choice.
    EXPECT_EQ(texts(rows[3]), (L{"completed", "4: Task 4", "search.par", "--- None ---", "now", e, e, e, e, "Score <", "40",
                                 "True", "3", "days", "False", "True", "--- None ---", "False"}));
    // Mode 2 shows its own wording. With repeat off, the count and interval stay empty. With move
    // off, the follow-up task stays empty even though the row names one.
    EXPECT_EQ(texts(rows[4]).mid(9), (L{"P(rand) > 1 in", e, "False", e, e, e, "False", e, "False"}));
    // Mode 0 blanks every follow-up column, whatever the row holds for score, move or follow-up
    // task.
    EXPECT_EQ(texts(rows[5]).mid(9), (L{"No follow-up", e, e, e, e, e, e, e, "False"}));
    // Row 8 is task 11. A slash directory is joined to its pattern with a slash.
    EXPECT_EQ(texts(rows[8])[8], "/data/in/*.qpl");
    // Rows 6 and 7 are followers: the one whose response is still pending shows the pending icon,
    // and the one answered OK shows the follower icon.
    const QStringList icons = {rows[0].icon, rows[1].icon, rows[2].icon, rows[3].icon, rows[4].icon,
                               rows[6].icon, rows[7].icon};
    EXPECT_EQ(icons, (L{"pending", "running", "paused", "completed", "cancelled", "pending", "follower"}));
    // The task column sorts by number, the start time by time.
    EXPECT_EQ(rows[1].cells[1].sortValue.toLongLong(), 2);
    EXPECT_EQ(rows[1].cells[7].sortValue.toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
}

// Any member of a lab may write a text of megabytes into a task row of a
// SQLite database: the status reads it cut for display, the row keeps it.
TEST_P(ListRows, TextsOfMegabytesAreReadCutForDisplay) {
    // On the other engine the schema's column widths already keep such texts out.
    if (GetParam() != testsupport::DbEngine::Sqlite) GTEST_SKIP() << "PostgreSQL keeps these texts to their widths";
    // A string of 1 MiB.
    const QString huge(1 << 20, QLatin1Char('L'));
    addTask(1, {{"task_label", huge}, {"monitor_directory", huge}, {"schedule_type", "monitor"},
                {"action_response", huge}, {"status_note", huge}});
    const QList<TaskState> states = readTaskStates(c());
    ASSERT_EQ(states.size(), 1);
    // The label is cut to the display limit, and the response and note are cut to the same length.
    EXPECT_EQ(states[0].label, huge.left(common::kDisplayTextLimit));
    EXPECT_EQ(states[0].response.size(), common::kDisplayTextLimit);
    EXPECT_EQ(states[0].note.size(), common::kDisplayTextLimit);
    const QList<ListRow> rows = readRootViewRows(c());
    ASSERT_EQ(rows.size(), 1);
    // Each cell may exceed the limit by at most 16 characters. That leaves room for text the list
    // adds around a cut value, such as the "1: " prefix.
    for (const ListCell& cell : rows[0].cells) EXPECT_LE(cell.text.size(), common::kDisplayTextLimit + 16);
    EXPECT_EQ(rows[0].cells[1].text, "1: " + huge.left(common::kDisplayTextLimit));
    // Reading cuts only the copy; the stored label keeps its full length.
    EXPECT_EQ(value("SELECT length(task_label) FROM Sorvex_Tavrel_Tasks").toLongLong(), huge.size());
}

// The status cell joins the status and the service's note. A cancelled task with a note reads as
// failed and is flagged as an error. Without a note it stays "cancelled".
TEST_P(ListRows, TheServicesNoteFollowsTheStatus) {
    const QString why = "2 of 2 files could not be converted: a.raw: No space left on device";
    const QString waiting = "Waiting for the search server at http://127.0.0.1:1/: 45 s, 8 bytes so far";
    struct Case {
        const char* name;
        QString status;
        QVariant note;
        QString shown;
        bool error;
    } cases[] = {
        {"no note", "running", QVariant(), "running", false},
        {"a running task that waits", "running", waiting, "running: " + waiting, false},
        {"a task that ended in error", "cancelled", why, "failed: " + why, true},
        {"cancelled by the user", "cancelled", QVariant(), "cancelled", false},
        {"some files failed", "completed", "1 of 3 files could not be converted", "completed: 1 of 3 files could not be converted", false},
    };
    int uid = 1;
    // Task numbers 1 to 5 follow the case order, and rows come back by task number, so rows[i]
    // belongs to cases[i].
    for (const Case& k : cases) addTask(uid++, {{"task_status", k.status}, {"status_note", k.note}});
    const QList<ListRow> rows = readRootViewRows(c());
    ASSERT_EQ(rows.size(), uid - 1);
    for (int i = 0; i < uid - 1; ++i) {
        SCOPED_TRACE(cases[i].name);
        const ListCell& cell = rows[i].cells[0];
        EXPECT_EQ(cell.text, cases[i].shown);
        EXPECT_EQ(cell.error, cases[i].error);
        // The note becomes the tool tip; with no note the tool tip is empty.
        EXPECT_EQ(cell.toolTip, cases[i].note.toString());
        // The tree's node carries the same note.
        const TaskNodeEntry node = taskNodeEntry(readTaskStates(c())[i]);
        EXPECT_EQ(node.note, cases[i].note.toString());
        EXPECT_EQ(node.failed, cases[i].error);
    }
}

// Only task 1's results are listed, ordered by result number: 11 comes before 12, although 12 was
// added first.
TEST_P(ListRows, TaskViewOneRowPerResult) {
    addTask(1, {{"task_status", "running"}});
    addResult(12, 1, {{"result_url", "http://server/r12"},
                      {"result_comment", "Search A"},
                      {"accession", "P12345"},
                      {"hit_mass", 41000},
                      {"hit_score", 87},
                      {"title_text", "Actin"},
                      {"seq_database", "SwissProt 2024_01"}});
    addResult(11, 1, {{"input_data_file", "run11.raw"}});
    addResult(13, 2);
    const QList<ListRow> rows = readTaskViewRows(c(), 1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].key, "result_11");
    EXPECT_EQ(rows[1].key, "result_12");
    const QString sub = listDateTimeText(QDateTime(QDate(2024, 5, 2), QTime(8, 0)));
    const QString ret = listDateTimeText(QDateTime(QDate(2024, 5, 2), QTime(8, 5)));
    // Null mass and score read as "0", and missing texts are empty.
    EXPECT_EQ(texts(rows[0]), (QStringList{"run11.raw", "", "", "0", "0", "", "", "", sub, ret}));
    EXPECT_EQ(texts(rows[1]), (QStringList{"run12.raw", "Search A", "P12345", "41000", "87", "Actin", "SwissProt 2024_01",
                                           "http://server/r12", sub, ret}));
    EXPECT_EQ(rows[1].icon, "shutfile");
    // Only a result with a page has a link in its URL cell.
    EXPECT_TRUE(rows[1].cells[7].link);
    EXPECT_EQ(rows[1].cells[7].toolTip, ResultPageToolTip);
    EXPECT_FALSE(rows[0].cells[7].link);  // no page: normal colour, no tool tip
    // The data-file cell carries the page tool tip even when the result has no page.
    EXPECT_EQ(rows[0].cells[0].toolTip, ResultPageToolTip);
    // A task without results gives no rows.
    EXPECT_TRUE(readTaskViewRows(c(), 3).isEmpty());

    // Tree nodes follow the same order and keys, and a node's text is the data file.
    const QList<ResultNodeEntry> nodes = readResultNodes(c(), 1);
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].key, "result_11");
    EXPECT_EQ(nodes[1].text, "run12.raw");
}

// The result view gives one keyless row per field, with the field's name and value.
TEST_P(ListRows, ResultViewParameterRows) {
    addTask(1);
    addResult(5, 1, {{"result_url", "http://server/r5"}, {"hit_score", 50}});
    addResult(6, 1, {{"quellmark_project", "\\\\LABPC\\proj\\p.rov"}});
    const QList<ListRow> plain = readResultViewRows(c(), 5);
    QStringList names, values;
    for (const ListRow& r : plain) {
        names << r.cells[0].text;
        values << r.cells[1].text;
        EXPECT_TRUE(r.key.isEmpty());
    }
    EXPECT_EQ(names, (QStringList{"Data file", "Search title", "Accession", "Protein MW", "Score", "Description", "Database",
                                  "Result file URL", "Search submitted", "Search completed"}));
    // The first eight values are checked; the last two are the submitted and returned times.
    EXPECT_EQ(values.mid(0, 8), (QStringList{"\\\\LABPC\\data\\run5.raw", "", "", "0", "50", "", "", "http://server/r5"}));
    EXPECT_TRUE(plain[7].cells[1].link);

    // A result with a project file gets an eleventh row, placed before the two time rows.
    const QList<ListRow> project = readResultViewRows(c(), 6);
    ASSERT_EQ(project.size(), 11);
    // The URL row stays in place with an empty value.
    EXPECT_EQ(project[7].cells[1].text, "");  // the URL row stays, empty
    EXPECT_EQ(project[7].cells[0].toolTip, ResultPageToolTip);
    EXPECT_EQ(project[8].cells[0].text, "Sorvex Quellmark");
    EXPECT_EQ(project[8].cells[1].text, "\\\\LABPC\\proj\\p.rov");
    EXPECT_EQ(project[8].cells[1].toolTip, QuellmarkToolTip);
    // An unknown result number gives no rows.
    EXPECT_TRUE(readResultViewRows(c(), 99).isEmpty());
}

// Instantiates the tests for each engine; SetUp skips any engine that is not available.
TAVREL_ON_BOTH_ENGINES(ListRows);

}  // namespace
