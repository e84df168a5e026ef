// Values of a task's rows that no program of ours writes, as another program
// or an older client may leave them: TavrelService -debug against
// sorvex-sim. Each is named with its column, never taken for "done" or for a
// repeat that comes at once.
#include "EndToEndFixture.h"

#include "common/TaskDbTables.h"

#include <csignal>

namespace {

class RowValues : public hosttest::EndToEndTest {
protected:
    int uploads() { return int(sim.targets().filter("nph-sorvex.exe").size()); }
    // A task that repeats a search whose top hit scores below 1000 every
    // `units` minutes.
    static QVariantMap repeatingEvery(int units) {
        return QVariantMap{
            {"follow_up", 1}, {"fu_score", 1000}, {"fu_repeat", 1}, {"fu_number", units}, {"fu_interval", "minutes"}};
    }
    QString searchOfFile(int number) {
        QSqlQuery q =
            rows->connection().query("SELECT sorvex_task_id FROM Sorvex_Tavrel_Files WHERE file_number = ?", {number});
        return q.next() ? q.value(0).toString() : QString();
    }
};

// Task 1's second Files row holds no due time (next_action Null, in a table
// made without the column's "not null"): the file is not searched and not
// taken for done; the row is named with its column, the other file is
// searched, and the task's note says why at its end: a due time that cannot
// be read, not a file that could not be converted.
TEST_F(RowValues, AFilesRowWithoutADueTimeIsNamedNeverDone) {
    common::TableDef files = common::taskDbTable(common::kFilesTable);
    for (common::ColumnDef& column : files.columns)
        if (column.name == "next_action") column.notNull = false;
    rows->connection().execute("DROP TABLE Sorvex_Tavrel_Files");
    rows->connection().execute(common::createTableSql(files, rows->connection()));
    startService();
    addTask(1, {{"task_status", "new"}}, 2);
    rows->connection().execute("UPDATE Sorvex_Tavrel_Files SET next_action = NULL, next_action_utc = NULL "
                               "WHERE file_number = 2");
    ask(1, "Run");

    ASSERT_TRUE(ended(1, 60000)) << qPrintable(log());
    EXPECT_EQ(rows->status(1), "completed");
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(uploads(), 1) << qPrintable(log());
    EXPECT_TRUE(note(1).startsWith("1 of 2 files have a due time that cannot be read: ")) << qPrintable(note(1));
    EXPECT_FALSE(note(1).contains("could not be converted")) << qPrintable(note(1));
    EXPECT_TRUE(note(1).contains("task1-2.qpl is not searched: the due time of its row (column next_action) is Null"))
        << qPrintable(note(1));
    // Named once as it is found, and once more with the task's end, whose
    // line is written just after its status.
    EXPECT_TRUE(testsupport::waitUntil([&] { return loggedFor(1, "(column next_action) is Null") >= 2; }, 10000))
        << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "(column next_action) is Null"), 2) << qPrintable(log());
    QSqlQuery q = rows->connection().query("SELECT next_action FROM Sorvex_Tavrel_Files WHERE file_number = 2");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull()) << "the row is left as it was";
}

// A task row that repeats its search every 0 or -5 minutes, or every 60 (the
// editor offers 1 to 59): its Run is refused with the column named, and
// nothing is searched.
TEST_F(RowValues, ARepeatIntervalThatIsNoIntervalIsRefusedAtARun) {
    int uid = 0;
    startService();
    for (const int every : {0, -5, 60}) {
        SCOPED_TRACE(every);
        addTask(++uid, repeatingEvery(every));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !rows->response(uid).isEmpty(); }, 30000)) << qPrintable(log());
        EXPECT_TRUE(rows->response(uid).startsWith("Error 380: Invalid property value (column fu_number)"))
            << qPrintable(rows->response(uid));
        EXPECT_EQ(rows->status(uid), "new");
    }
    EXPECT_EQ(uploads(), 0) << qPrintable(log());
}

// A running task whose row comes to repeat every 0 minutes (another program
// wrote it) while its search is at the server, and the service starts again:
// the task is taken up as it stood, its search is polled, not sent again,
// and its result stored; the repeat is refused where it would be scheduled,
// the file done, and the note says why. The task completes.
TEST_F(RowValues, ARepeatIntervalThatIsNoIntervalKeepsTheSearchOfATaskTakenUpAgain) {
    waits.firstPollMs = 0;  // the service's own ten seconds: the search is still at the server when it is killed
    startService();
    addTask(9, repeatingEvery(1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !searchOfFile(1).isEmpty(); }, 60000)) << qPrintable(log());
    service->signal(SIGKILL);
    ASSERT_TRUE(service->waitForExit());
    rows->connection().execute("UPDATE Sorvex_Tavrel_Tasks SET fu_number = 0 WHERE task_UID = 9");

    startService();
    ASSERT_TRUE(ended(9, 60000)) << qPrintable(log());
    EXPECT_EQ(rows->status(9), "completed") << qPrintable(log());
    EXPECT_EQ(results(9), 1);
    EXPECT_EQ(uploads(), 1) << "the search at the server is the one read\n" << qPrintable(log());
    EXPECT_TRUE(note(9).contains("not searched again: Invalid property value (column fu_number)"))
        << qPrintable(note(9));
    QSqlQuery q = rows->connection().query("SELECT next_action FROM Sorvex_Tavrel_Files WHERE file_number = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDateTime(), common::jetZeroDate()) << "the file is done";
    EXPECT_EQ(loggedFor(9, "(TVS1007)"), 0) << qPrintable(log());
}

}  // namespace
