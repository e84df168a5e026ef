// Values of a task's rows that no program of ours writes, as another program
// or an older client may leave them: TavrelService -debug against
// sorvex-sim. Each is named with its column, never taken for "done" or for a
// repeat that comes at once.
#include "EndToEndFixture.h"

#include "common/TaskDbTables.h"
#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>

namespace {

using searchtest::ionBlock;

class RowValues : public hosttest::EndToEndTest {
protected:
    void startService() {
        service = std::make_unique<hosttest::ServiceProgram>(home.path(), "LABPC");
        ASSERT_TRUE(service->start());
    }
    int uploads() {
        int n = 0;
        for (const QStringList& r : sim.requests()) n += r.value(2).contains("nph-sorvex.exe") ? 1 : 0;
        return n;
    }
    int results(int uid) {
        QSqlQuery q = rows->connection().query("SELECT COUNT(*) FROM Sorvex_Tavrel_Results WHERE task_UID = ?", {uid});
        return q.next() ? q.value(0).toInt() : -1;
    }
    QString dataFile(const QString& name) {
        const QString path = home.file("data/" + name);
        testsupport::writeFile(path, ionBlock(int(qHash(name) % 1000), 500.5) + ionBlock(7, 612.25));
        return path;
    }

    std::unique_ptr<hosttest::ServiceProgram> service;
};

// Task 1's second Files row holds no due time (next_action Null, in a table
// made without the column's "not null"): the file is not searched and not
// taken for done; the row is named once with its column, the other file is
// searched, and the task's note says why at its end.
TEST_F(RowValues, AFilesRowWithoutADueTimeIsNamedNeverDone) {
    common::TableDef files = common::taskDbTable(common::kFilesTable);
    for (common::ColumnDef& column : files.columns)
        if (column.name == "next_action") column.notNull = false;
    rows->connection().execute("DROP TABLE Sorvex_Tavrel_Files");
    rows->connection().execute(common::createTableSql(files, rows->connection()));
    startService();
    rows->addDueTask(1);
    rows->addDueFile(1, 1, dataFile("first.qpl"));
    rows->addDueFile(2, 1, dataFile("second.qpl"));
    rows->connection().execute("UPDATE Sorvex_Tavrel_Files SET next_action = NULL, next_action_utc = NULL "
                               "WHERE file_number = 2");
    rows->request(1, "Run");
    ASSERT_TRUE(tavrel::modGlobal_NotifyService(true));

    ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(1) != "running"; }, 60000)) << qPrintable(log());
    EXPECT_EQ(rows->status(1), "completed");
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(uploads(), 1) << qPrintable(log());
    EXPECT_TRUE(note(1).contains("second.qpl")) << qPrintable(note(1));
    EXPECT_TRUE(note(1).contains("next_action")) << qPrintable(note(1));
    // Named once as it is found, and once more with the task's end.
    EXPECT_EQ(loggedFor(1, "(column next_action) is Null"), 2) << qPrintable(log());
    QSqlQuery q = rows->connection().query("SELECT next_action FROM Sorvex_Tavrel_Files WHERE file_number = 2");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull()) << "the row is left as it was";
}

// A task row that repeats its search every 0 or -5 minutes, or every 60 (the
// editor offers 1 to 59): its Run is refused with the column named, and
// nothing is searched. One left running by an earlier service ends with the
// reason as its note, rather than stay "running" with no job.
TEST_F(RowValues, ARepeatIntervalThatIsNoIntervalIsRefused) {
    const QVariantMap everyZeroMinutes = {
        {"follow_up", 1}, {"fu_score", 1000}, {"fu_repeat", 1}, {"fu_number", 0}, {"fu_interval", "minutes"}};
    rows->addDueTask(9, everyZeroMinutes);
    rows->set(9, "task_status", "running");
    rows->addDueFile(9, 9, dataFile("task9.qpl"));
    startService();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(9) == "cancelled"; }, 30000)) << qPrintable(log());
    EXPECT_TRUE(note(9).contains("fu_number")) << qPrintable(note(9));

    int uid = 0;
    for (const int every : {0, -5, 60}) {
        SCOPED_TRACE(every);
        ++uid;
        rows->addDueTask(uid, {{"follow_up", 1},
                               {"fu_score", 1000},
                               {"fu_repeat", 1},
                               {"fu_number", every},
                               {"fu_interval", "minutes"}});
        rows->addDueFile(uid, uid, dataFile(QStringLiteral("task%1.qpl").arg(uid)));
        rows->request(uid, "Run");
        ASSERT_TRUE(tavrel::modGlobal_NotifyService(true));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !rows->response(uid).isEmpty(); }, 30000)) << qPrintable(log());
        EXPECT_TRUE(rows->response(uid).startsWith("Error ")) << qPrintable(rows->response(uid));
        EXPECT_TRUE(rows->response(uid).contains("fu_number")) << qPrintable(rows->response(uid));
        EXPECT_EQ(rows->status(uid), "new");
    }
    EXPECT_EQ(uploads(), 0) << qPrintable(log());
}

}  // namespace
