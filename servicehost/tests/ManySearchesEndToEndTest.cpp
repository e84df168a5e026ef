// Thousands of "now" tasks searched at once on one sorvex-sim by the real
// TavrelService: the requests that wait their turn for the server are no
// failure of it, a stop while they wait says nothing of the server and
// pauses nothing, and every task ends with its result.
#include "EndToEndFixture.h"

#include "search/tests/SearchSimFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>

#include <csignal>

namespace {

// Past the count where many requests wait their turn at once; few enough to
// take seconds.
constexpr int kTasks = 3000;
// A run that moves on logs a step every moment (every task logs in and
// submits before the first results come back); one that logs none and ends
// no search for this long has stopped.
constexpr qint64 kStalledMs = 60000;

class ManySearches : public hosttest::ServiceFolderTest {
protected:
    void SetUp() override {
        ServiceFolderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(sim.start()) << qPrintable(sim.error());
        hosttest::saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
        waits.firstPollMs = 1000;
        // The tasks a client's Run left running, one small peak list each.
        const QString list = home.file("data/run.qpl");
        testsupport::writeFile(list, searchtest::ionBlock(1, 500.5) + searchtest::ionBlock(2, 612.25));
        platform::AdoConnection& conn = rows->connection();
        conn.beginTrans();
        for (int uid = 1; uid <= kTasks; ++uid) {
            rows->addDueTask(uid, {{"task_status", "running"}});
            rows->addDueFile(uid, uid, list);
        }
        conn.commitTrans();
    }
    int count(const QString& sql) {
        QSqlQuery q = rows->connection().query(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
    int results() { return count("SELECT COUNT(DISTINCT task_UID) FROM Sorvex_Tavrel_Results"); }
    int tasksAt(const char* status) {
        return count(QStringLiteral("SELECT COUNT(*) FROM Sorvex_Tavrel_Tasks WHERE task_status = '%1'").arg(status));
    }
    // Until every task has its result, or the service did nothing for a
    // while. The service's echo of its event log is read meanwhile, so that
    // it never waits for the test to read it.
    bool allSearched(hosttest::ServiceProgram& service) {
        QElapsedTimer stalled;
        stalled.start();
        auto progress = [&] { return qint64(results()) + hosttest::eventLog(home.path()).size(); };
        for (qint64 last = progress(), now = last; results() < kTasks; last = now, now = progress()) {
            if (now > last) stalled.restart();
            if (stalled.elapsed() > kStalledMs) return false;
            QThread::msleep(200);
            QCoreApplication::processEvents();
            service.standardError();
        }
        return true;
    }
};

TEST_F(ManySearches, AStopWhileRequestsWaitTheirTurnAndThenEveryTaskEndsWithItsResult) {
    startService();
    // Stopped while most jobs' requests wait their turn for the server.
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("|Connected to Sorvex server at ") >= 100; }, 60000));
    service->signal(SIGTERM);
    ASSERT_TRUE(service->waitForExit(60000));
    for (const char* word : {"Cannot connect", "Unable to connect", "Unable to send", "cancelled", "out of reach"})
        EXPECT_EQ(logged(word), 0) << word << "\n" << qPrintable(log().left(4000));
    EXPECT_EQ(tasksAt("paused"), 0);

    // Taken up again, every task ends with its result.
    ASSERT_TRUE(service->start());
    EXPECT_TRUE(allSearched(*service)) << results() << " of " << kTasks << " tasks have their result\n"
                               << qPrintable(log().right(3000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return tasksAt("running") == 0; }, kStalledMs));
    EXPECT_EQ(tasksAt("completed"), kTasks);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sorvex_Tavrel_Results"), kTasks) << "a result stored twice";
    EXPECT_EQ(logged("Error|"), 0) << qPrintable(log().left(4000));
    service->signal(SIGTERM);
    EXPECT_TRUE(service->waitForExit(60000));
}

}  // namespace
