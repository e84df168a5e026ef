// The real service's start as an administrator meets it: a server address
// typed without its trailing slash is taken with it and said, and a
// PostgreSQL task database that is down when the service starts is waited
// for, said once, and its tasks run once it is back; a database the server
// refuses still ends the start.
#include "EndToEndFixture.h"

#include "platform/testsupport/PrivatePostgres.h"

#include <QRegularExpression>

namespace {

// "http://127.0.0.1:P/sorvex/cgi" by hand in the settings: without the slash
// every script's name would be glued to "cgi" ("cgiclient.pl").
class ServiceStartAddress : public hosttest::EndToEndTest {};

TEST_F(ServiceStartAddress, ABaseUrlWithoutItsTrailingSlashIsTakenWithItAndSaid) {
    const QString typed = sim.baseUrl().chopped(1);
    ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "BaseUrl", typed));
    ASSERT_NO_FATAL_FAILURE(startService());
    addTask(1);
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("|The Sorvex server's address is " + sim.baseUrl() + " (BaseUrl is stored as " + typed +
                     ", without its trailing slash: the slash is added)"),
              1)
        << qPrintable(log());
    for (const QStringList& request : sim.requests())
        EXPECT_FALSE(request.value(2).contains("cgiclient.pl")) << qPrintable(request.join(' '));
}

// A PostgreSQL server of the test's own, which it stops and starts.
class ServiceStartPostgres : public hosttest::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (IsSkipped()) return;
        if (qEnvironmentVariableIsEmpty("TAVREL_TEST_PG")) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        server = std::make_unique<testsupport::PrivatePostgres>();
        if (!server->problem().isEmpty()) GTEST_SKIP() << qPrintable(server->problem());
        admin = std::make_unique<testsupport::EnvGuard>("TAVREL_TEST_PG", server->adminConnectionString().toUtf8());
        db = std::make_unique<testsupport::TestDatabase>(testsupport::DbEngine::Postgres);
        ASSERT_TRUE(db->available());
        rows = std::make_unique<hosttest::TaskRows>(db->connectionString());
        ASSERT_NO_FATAL_FAILURE(hosttest::prepareServiceFolder(home, *rows));
        ASSERT_TRUE(sim.start()) << qPrintable(sim.error());
        // Asked before the service runs: its start takes the request up.
        addTask(1, {{"task_status", "new"}});
        rows->request(1, "Run");
    }
    void TearDown() override {
        ServiceTest::TearDown();
        db.reset();
    }
    // The settings, with `connection` for the task database and job ticks of a second.
    void settings(const QString& connection) {
        hosttest::saveSettings(sim.baseUrl(), connection, home.file("qpl"), 2);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
    }
    // TavrelService -debug, without waiting for a start-up that may not come.
    void launchService() {
        service = std::make_unique<hosttest::ServiceProgram>(home.path(), "LABPC");
        ASSERT_TRUE(service->launch({"-debug"}));
    }

    std::unique_ptr<testsupport::PrivatePostgres> server;
    std::unique_ptr<testsupport::EnvGuard> admin;
    std::unique_ptr<testsupport::TestDatabase> db;
};

// Started by hand while the database server is stopped: nothing would start
// it again, so it waits, says so once, and runs the task once the server is
// back, as a running service does after an outage.
TEST_F(ServiceStartPostgres, ADatabaseServerDownAtTheStartIsWaitedForAndSaidOnce) {
    ASSERT_NO_FATAL_FAILURE(settings(db->connectionString()));
    ASSERT_TRUE(server->stop()) << qPrintable(server->said());
    ASSERT_NO_FATAL_FAILURE(launchService());
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("The service waits for its task database") > 0; }, 30000))
        << qPrintable(log());
    // It goes on trying meanwhile, without a word more.
    const int tried = sim.requests().size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.requests().size() > tried + 1; }, 30000));
    ASSERT_TRUE(service->running()) << qPrintable(service->standardError());

    ASSERT_TRUE(server->start()) << qPrintable(server->said());
    rows->connection().reopen();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("Problem connecting to task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("The service waits for its task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("The task database answers; the service starts"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|Connected to database "), 1) << qPrintable(log());

    service->signal(SIGTERM);
    ASSERT_TRUE(service->waitForExit(30000));
}

// A server that answers and refuses (here: no database of that name) is no
// outage: the start ends with its reason, as before.
TEST_F(ServiceStartPostgres, ADatabaseTheServerRefusesEndsTheStart) {
    QString missing = db->connectionString();
    missing.replace(QRegularExpression("Initial Catalog=[^;]*"), "Initial Catalog=tavrel_no_such_database");
    ASSERT_NO_FATAL_FAILURE(settings(missing));
    ASSERT_NO_FATAL_FAILURE(launchService());
    ASSERT_TRUE(service->waitForExit(60000)) << qPrintable(log());
    EXPECT_EQ(service->exitCode(), 1);
    EXPECT_EQ(logged("Problem connecting to task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("waits for its task database"), 0) << qPrintable(log());
}

}  // namespace
