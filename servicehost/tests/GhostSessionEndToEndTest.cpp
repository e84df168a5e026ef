// The real service on PostgreSQL behind a network that fails without the
// server's knowing: the server keeps the service's session, and with it the
// computer's lock. Neither the service that reconnects nor one started
// again after the computer went down is kept out by it; a second live
// service of the same computer still is.
#include "EndToEndFixture.h"

#include "platform/OleDbConnectionString.h"
#include "platform/testsupport/ServerFaults.h"

#include <QSqlQuery>

namespace {

const char* const kEnded = "ended it and goes on";
// The running service is named by its process, as the system names it.
const char* const kRefusal = ", TavrelService)) works on this task database for computer LABPC; this one stops";

class ServiceGhostSession : public hosttest::ServiceTest {
protected:
    void SetUp() override {
        if (!db.available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        ServiceTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(sim.start()) << qPrintable(sim.error());
        const QString server = platform::OleDbConnectionString::parse(db.connectionString()).dataSource();
        relay = std::make_unique<testsupport::SilentRelay>(server.section(':', 0, 0),
                                                           quint16(server.section(':', 1).toUInt()));
        rows = std::make_unique<hosttest::TaskRows>(db.connectionString());
        rows->createTables();
        rows->parameterFile = home.file("search.par");
        testsupport::writeFile(rows->parameterFile, "DB=SwissProt\r\nSEARCH=MIS\r\nCOM=Run <taskname>\r\n");
        QDir().mkpath(home.file("qpl"));
        hosttest::saveSettings(sim.baseUrl(), relay->through(db.connectionString()), home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
        waits.firstPollMs = 1000;
        ASSERT_EQ(hosttest::runSwitch({"-install", "-silent"}), 0);  // so that a wake-up finds it
    }
    // Task `uid` of one data file, run to its end by the service.
    void runTask(int uid) {
        addTask(uid);
        ASSERT_TRUE(ends(uid, "completed")) << qPrintable(log());
    }
    // Sessions of the service's lock the server still keeps.
    long lockSessions() {
        QSqlQuery q = rows->connection().query(
            "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND objid = hashtext(?)::oid "
            "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())",
            {"TavrelService LABPC"});
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    testsupport::TestDatabase db{testsupport::DbEngine::Postgres};
    std::unique_ptr<testsupport::SilentRelay> relay;
};

TEST_F(ServiceGhostSession, ASessionLeftByACutIsEndedAndALiveTwinIsStillRefused) {
    startService();
    ASSERT_EQ(lockSessions(), 1);

    // The service meets the cut at its next statement and connects again.
    relay->cutUnseenByServer();
    const auto back = [&] {
        hosttest::wakeService();
        return logged("The connection to the task database is back") > 0 || !service->running();
    };
    ASSERT_TRUE(testsupport::waitUntil(back, 60000)) << qPrintable(log()) << qPrintable(service->standardError());
    ASSERT_TRUE(service->running()) << qPrintable(log());
    EXPECT_EQ(logged("still held its computer's lock on the server; the service ended it"), 1)
        << qPrintable(log());
    ASSERT_NO_FATAL_FAILURE(runTask(1));
    EXPECT_EQ(lockSessions(), 1);

    // Cut again, and the computer goes down with the service: started again,
    // it ends the session its earlier start left and goes on.
    relay->cutUnseenByServer();
    service->signal(SIGKILL);
    ASSERT_TRUE(service->waitForExit());
    ASSERT_EQ(lockSessions(), 1);  // the server knows nothing of it
    startService();
    EXPECT_EQ(logged(kEnded), 1) << qPrintable(log());
    EXPECT_EQ(logged(kRefusal), 0) << qPrintable(log());
    ASSERT_NO_FATAL_FAILURE(runTask(2));
    EXPECT_EQ(lockSessions(), 1);

    // A second live service of the same computer (another program folder)
    // is refused as ever, and the first goes on.
    testsupport::TempHome twin;
    QDir().mkpath(twin.file("qpl"));
    hosttest::saveSettings(sim.baseUrl(), db.connectionString(), twin.file("qpl"), 60);
    hosttest::ServiceProgram second(twin.path(), "LABPC");
    ASSERT_TRUE(second.launch({"-debug"}));
    ASSERT_TRUE(second.waitForExit(30000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_EQ(hosttest::countContaining(hosttest::eventLog(twin.path()), kRefusal), 1)
        << qPrintable(hosttest::eventLog(twin.path()).join('\n'));
    EXPECT_EQ(hosttest::countContaining(hosttest::eventLog(twin.path()), kEnded), 0);
    EXPECT_TRUE(service->running());
    EXPECT_EQ(lockSessions(), 1);
}

// A session of anything else that took the computer's lock (any login of
// the database may) is named as the server names it, never called another
// service, and no ghost of the service's to wait minutes for: the service
// stops at once and says who holds it.
TEST_F(ServiceGhostSession, AForeignSessionHoldingTheLockIsNamedNotCalledAService) {
    platform::AdoConnection other;
    other.open(db.connectionString());
    other.query("SELECT set_config('application_name', 'psql', false)", {}, 10).finish();
    QSqlQuery held = other.query("SELECT pg_try_advisory_lock(?, hashtext(?))", {0x54565253, "TavrelService LABPC"}, 10);
    ASSERT_TRUE(held.next() && held.value(0).toBool());
    held.finish();
    hosttest::ServiceProgram service(home.path(), "LABPC");
    ASSERT_TRUE(service.launch({"-debug"}));
    ASSERT_TRUE(service.waitForExit(60000)) << qPrintable(log());
    EXPECT_NE(service.exitCode(), 0);
    EXPECT_EQ(logged("holds the lock of computer LABPC on this task database; this one stops"), 1) << qPrintable(log());
    EXPECT_EQ(logged("which names itself \"psql\""), 1) << qPrintable(log());
    EXPECT_EQ(logged("Another Sorvex Tavrel Service"), 0) << qPrintable(log());
    EXPECT_EQ(logged("waits up to"), 0) << qPrintable(log());
}

}  // namespace
