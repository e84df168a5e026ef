// The task database changed under the running service by its
// administrator: its tables taken away for a while (a database replaced by
// an empty one, then put back), or the whole of it restored from a backup.
// The real service against sorvex-sim, on both engines.
#include "DbFaultFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <csignal>

namespace {

using hosttest::countContaining;
using hosttest::eventLog;

const QStringList kTables = {"Sorvex_Tavrel_Tasks", "Sorvex_Tavrel_Files", "Sorvex_Tavrel_Results"};

class TaskDbReplaced : public hosttest::DbFaultTest {
protected:
    void SetUp() override {
        DbFaultTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useDatabase(db->connectionString());
    }
    void renameTables(const QString& from, const QString& to) {
        for (const QString& table : kTables)
            rows->connection().execute(QStringLiteral("ALTER TABLE %1%2 RENAME TO %3%2").arg(from, table, to));
    }
    int requestsFor(const QString& target) const {
        int n = 0;
        for (const QString& t : sim.targets()) n += t.contains(target) ? 1 : 0;
        return n;
    }
    int lines() const { return int(eventLog(home.path()).size()); }

    using Snapshot = QList<QPair<QString, QList<QVariantMap>>>;
    // Every row of the tables, as a backup holds them.
    Snapshot backUp() {
        Snapshot out;
        for (const QString& table : kTables) {
            QList<QVariantMap> tableRows;
            QSqlQuery q = rows->connection().query("SELECT * FROM " + table);
            while (q.next()) {
                QVariantMap row;
                const QSqlRecord record = q.record();
                for (int i = 0; i < record.count(); ++i) row.insert(record.fieldName(i), q.value(i));
                tableRows << row;
            }
            out << qMakePair(table, tableRows);
        }
        return out;
    }
    // The backup put back in one change, under the running service.
    void restore(const Snapshot& backup) {
        platform::AdoConnection& c = rows->connection();
        c.beginTrans();
        for (const auto& [table, tableRows] : backup) {
            c.execute("DELETE FROM " + table);
            for (const QVariantMap& row : tableRows) {
                QStringList names, marks;
                QVariantList values;
                for (auto it = row.begin(); it != row.end(); ++it) {
                    names << it.key();
                    marks << "?";
                    values << it.value();
                }
                c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                          values);
            }
        }
        c.commitTrans();
    }
};

// The tables are gone for a while (many of the jobs' ticks) while two
// tasks search: one fault, said once, and its end; no search's results are
// asked of the server a second time; the tasks complete once the tables
// are back.
TEST_P(TaskDbReplaced, TablesGoneForAWhileAreOneFaultAndNothingIsFetchedAgain) {
    // Each search ends at its fourth poll: none has ended when the tables go.
    ASSERT_TRUE(sim.reload(R"({"search": {"states": ["running", "running", "running", "complete"]}})"));
    addNowTask(1, {dataFile(home.file("a1.qpl"), 1), dataFile(home.file("a2.qpl"), 2)});
    addNowTask(2, {dataFile(home.file("b1.qpl"), 3), dataFile(home.file("b2.qpl"), 4)});
    startService();
    ASSERT_TRUE(waitForLog("|1|Search submitted") && waitForLog("|2|Search submitted")) << qPrintable(log());

    renameTables("", "away_");
    const int before = lines();
    ASSERT_TRUE(waitForLog("the task database holds no tables: ")) << qPrintable(log());
    // The searches the server ends meanwhile; the service holds still
    // through ten of its jobs' one-second ticks, in which a job that went on
    // would poll its search to its end and ask for its results.
    QThread::sleep(10);
    const QStringList during = eventLog(home.path()).mid(before);
    renameTables("away_", "");

    for (int uid : {1, 2}) ASSERT_TRUE(ends(uid, "completed", 120000)) << uid << "\n" << qPrintable(log());
    EXPECT_LE(during.size(), 3) << qPrintable(during.join('\n'));
    EXPECT_EQ(countContaining(eventLog(home.path()), "the task database holds no tables: "), 1) << qPrintable(log());
    EXPECT_EQ(countContaining(eventLog(home.path()), "The task database holds its tables again"), 1)
        << qPrintable(log());
    EXPECT_EQ(logged("connection to the task database is lost"), 0) << qPrintable(log());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Sorvex_Tavrel_Results"), 4);
    EXPECT_EQ(requestsFor("client.pl?results"), 4) << qPrintable(sim.targets().join('\n'));
    EXPECT_EQ(logged("paused"), 0) << qPrintable(log());
}

// A backup taken while two tasks were half done, put back once they have
// completed and while a third task's job runs: without a restart, the two
// tasks the rows say are running are taken up from their rows and end once
// more, each file with one result row; the job of the task the backup holds
// as "new" ends, and a Run of it later searches each of its files once.
TEST_P(TaskDbReplaced, ABackupRestoredUnderTheServiceIsTakenUpFromItsRows) {
    const QByteArray shortSearches = R"({"search": {"states": ["running", "running", "complete"]}})";
    ASSERT_TRUE(sim.reload(shortSearches));
    // The service's look at its running tasks every second, not every minute.
    ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TaskCheckInterval", "1"));
    waits.firstPollMs = 1000;
    QMap<int, QStringList> files;
    for (int uid : {1, 2, 3}) {
        for (int n = 1; n <= 3; ++n) files[uid] << dataFile(home.file(QStringLiteral("t%1-%2.qpl").arg(uid).arg(n)), 1);
        addNowTask(uid, files[uid]);
    }
    rows->connection().execute("UPDATE Sorvex_Tavrel_Tasks SET action_request = NULL WHERE task_UID = 3");
    startService();
    ASSERT_TRUE(testsupport::waitUntil([&] { return results(1) >= 1 && results(2) >= 1; }, 60000)) << qPrintable(log());
    const Snapshot backup = backUp();
    // The backup holds both tasks half done.
    const auto field = [](const QVariantMap& row, const QString& name) {
        for (auto it = row.begin(); it != row.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        return QVariant();
    };
    for (const QVariantMap& row : backup.first().second) {
        if (field(row, "task_UID").toInt() == 3) continue;
        ASSERT_EQ(field(row, "task_status").toString(), "running");
    }
    for (int uid : {1, 2}) ASSERT_TRUE(ends(uid, "completed", 120000)) << uid << "\n" << qPrintable(log());

    // The third task's first search runs long: its job is still at it when
    // the look finds its row "new" again.
    ASSERT_TRUE(sim.reload(R"({"search": {"states": [)" + QByteArray("\"running\", ").repeated(60) +
                           R"("complete"]}})"));
    ask(3, "Run");
    ASSERT_TRUE(waitForLog("|3|Search submitted")) << qPrintable(log());
    ASSERT_TRUE(sim.reload(shortSearches));
    restore(backup);

    QStringList expected[4];
    for (int uid : {1, 2, 3}) {
        for (const QString& path : files[uid]) expected[uid] << common::modUncName_GetUncPath(path);
        expected[uid].sort();
    }
    for (int uid : {1, 2}) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(uid, "Resuming running task") >= 1; }, 30000))
            << uid << "\n" << qPrintable(log());
        ASSERT_TRUE(ends(uid, "completed", 120000)) << uid << "\n" << qPrintable(log());
        EXPECT_EQ(resultFiles(uid), expected[uid]) << uid;
        ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(uid, "Task completed") >= 2; }, 30000))
            << qPrintable(log());
        EXPECT_EQ(loggedFor(uid, "Resuming running task"), 1) << qPrintable(log());
    }
    // The third task's job follows its row: it ends, and the task stays as
    // the backup holds it until it is asked to run again.
    ASSERT_TRUE(waitForLog("|3|The task database no longer holds this task as running")) << qPrintable(log());
    EXPECT_EQ(rows->status(3), "new");
    EXPECT_EQ(results(3), 0);
    ask(3, "Run");
    ASSERT_TRUE(ends(3, "completed", 120000)) << qPrintable(log());
    ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(3, "Task completed") >= 1; }, 30000)) << qPrintable(log());
    EXPECT_EQ(resultFiles(3), expected[3]);
    for (int uid : {1, 2, 3}) EXPECT_EQ(loggedFor(uid, "Task completed"), uid == 3 ? 1 : 2) << qPrintable(log());
    // Said once for each task.
    for (int uid : {1, 2, 3}) EXPECT_EQ(loggedFor(uid, "The task database no longer holds"), 1) << qPrintable(log());
    EXPECT_EQ(logged("Error|"), 0) << qPrintable(log());
    EXPECT_EQ(logged("paused"), 0) << qPrintable(log());
}

TAVREL_ON_BOTH_ENGINES(TaskDbReplaced);

}  // namespace
