// The task database held by another program (a backup tool, a sqlite3
// shell, a long query) with its write lock for longer than the service waits
// for it: the service keeps what met the lock and goes on once it is gone,
// answering nothing with the lock's error and losing or doubling nothing.
#include "DbFaultFixture.h"

namespace {

// How long the service's engine waits for a lock here: the locks the tests
// hold outlast it many times over.
constexpr int kBusyMs = 300;

class DatabaseLock : public hosttest::DbFaultTest {
protected:
    void SetUp() override {
        DbFaultTest::SetUp();
        if (IsSkipped()) return;
        useDatabase(db->connectionString());
        holder.open(db->connectionString());
    }
    // The write lock, as "BEGIN IMMEDIATE" in a sqlite3 shell takes it.
    void lock() { holder.beginTrans(); }
    void unlock() { holder.rollbackTrans(); }

    platform::AdoConnection holder;
};

TEST_P(DatabaseLock, ARunMetByALockIsAnsweredOnceTheLockGoes) {
    addNowTask(1, {dataFile(home.file("data/run1.qpl"))});
    lock();
    startService(kBusyMs);
    ASSERT_TRUE(waitForLog("The task database takes no writes (database is locked")) << qPrintable(log());
    // Polls that meet the lock again keep the request and say nothing more.
    for (int i = 0; i < 3; ++i) wake();
    EXPECT_EQ(rows->requestWord(1).toString(), "Run");
    EXPECT_EQ(rows->response(1), "");
    EXPECT_EQ(rows->status(1), "new");
    EXPECT_EQ(logged("takes no writes"), 1) << qPrintable(log());

    unlock();
    wake();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(rows->response(1), "OK");
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("|1|Starting new task"), 1);
    // Said once writes have gone through for a while.
    ASSERT_TRUE(waitForLog("The task database takes writes again")) << qPrintable(log());
    EXPECT_EQ(logged("The task database takes writes again"), 1) << qPrintable(log());
}

// The lock comes while searches end: their results, the release of their
// files and the completion wait for it, and nothing pauses the task.
TEST_P(DatabaseLock, ALockWhileResultsArriveDelaysTheTaskAndLosesNothing) {
    addNowTask(1, {dataFile(home.file("data/run1.qpl")), dataFile(home.file("data/run2.qpl"), 2)});
    startService(kBusyMs);
    ASSERT_TRUE(waitForLog("|1|Search submitted")) << qPrintable(log());
    lock();
    ASSERT_TRUE(waitForLog("The task database takes no writes (database is locked")) << qPrintable(log());
    ASSERT_TRUE(waitForLog("|1|Waiting for the task database (database is locked")) << qPrintable(log());
    for (int i = 0; i < 3; ++i) wake();
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(results(1), 0);

    unlock();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 2);
    EXPECT_EQ(resultFiles(1).size(), 2);
    EXPECT_EQ(logged("Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("|1|Waiting for the task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("TVS10"), 0) << qPrintable(log());
    // Its note went with the wait.
    EXPECT_TRUE(rows->column(1, "status_note").isNull()) << qPrintable(rows->column(1, "status_note").toString());
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseLock, ::testing::Values(testsupport::DbEngine::Sqlite),
                         [](const auto& info) { return testsupport::engineName(info.param); });

// A client keeps the row of a running task locked on a PostgreSQL server
// for longer than a statement may wait: the write that waited past its
// time-out is said as the lock it is (never a lost connection, and the rest
// of the database takes writes), and the task completes once the lock goes.
class RowLock : public hosttest::DbFaultTest {
protected:
    void SetUp() override {
        DbFaultTest::SetUp();
        if (IsSkipped()) return;
        useDatabase(db->connectionString());
        holder.open(db->connectionString());
    }
    platform::AdoConnection holder;
};

TEST_P(RowLock, ALockedRowIsSaidAsALockAndWaitedOut) {
    ASSERT_TRUE(sim.reload(R"({"search": {"states": ["running", "running", "complete"]}})"));
    addNowTask(1, {dataFile(home.file("data/run1.qpl")), dataFile(home.file("data/run2.qpl"), 2)});
    startService();
    ASSERT_TRUE(waitForLog("|1|Search submitted")) << qPrintable(log());
    holder.beginTrans();
    holder.execute("SELECT task_UID FROM Sorvex_Tavrel_Tasks WHERE task_UID = 1 FOR UPDATE");
    ASSERT_TRUE(waitForLog("A write to the task database waited past its time-out behind a lock another session "
                           "holds (", 1, 120000))
        << qPrintable(log());
    holder.rollbackTrans();
    ASSERT_TRUE(ends(1, "completed", 120000)) << qPrintable(log());
    const QStringList files = resultFiles(1);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), 2) << qPrintable(files.join('\n'));
    EXPECT_EQ(logged("connection to the task database is lost"), 0) << qPrintable(log());
    EXPECT_EQ(logged("takes no writes"), 0) << qPrintable(log());
    EXPECT_EQ(logged("Task paused"), 0) << qPrintable(log());
}

INSTANTIATE_TEST_SUITE_P(Engines, RowLock, ::testing::Values(testsupport::DbEngine::Postgres),
                         [](const auto& info) { return testsupport::engineName(info.param); });

}  // namespace
