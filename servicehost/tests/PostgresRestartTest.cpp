// The real service on a PostgreSQL server that its administrator restarts:
// while a search's results are on their way, and between a Run and the
// task's first tick. The outage is said once, and once when it is over (in
// seconds when it was short); what the service had kept prepared goes
// without a word; the job holds its step and goes on once the connection is
// back: the search is stored once, the task is never paused for it. A
// service started while the server is stopped waits for it the same way; a
// server that answers and refuses ends the start.
#include "EndToEndFixture.h"

#include "platform/testsupport/PrivatePostgres.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

class ServicePostgresRestart : public hosttest::ServiceTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("TAVREL_TEST_PG")) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        ServiceTest::SetUp();
        if (IsSkipped()) return;
        server = std::make_unique<testsupport::PrivatePostgres>();
        if (!server->problem().isEmpty()) GTEST_SKIP() << qPrintable(server->problem());
        admin = std::make_unique<testsupport::EnvGuard>("TAVREL_TEST_PG", server->adminConnectionString().toUtf8());
        db = std::make_unique<testsupport::TestDatabase>(testsupport::DbEngine::Postgres);
        ASSERT_TRUE(db->available());
        rows = std::make_unique<hosttest::TaskRows>(db->connectionString());
        rows->createTables();
        rows->parameterFile = home.file("search.par");
        testsupport::writeFile(rows->parameterFile, "DB=SwissProt\r\nSEARCH=MIS\r\nCOM=Run <taskname>\r\n");
    }
    // The simulated server with `scenario`, the settings with `connection`
    // (the test's database unless given), and task 1 of one data file,
    // asked to run.
    void prepare(const char* scenario, const QString& connection = QString()) {
        ASSERT_TRUE(sim.start(scenario)) << qPrintable(sim.error());
        QDir().mkpath(home.file("qpl"));
        // Only the job's ticks touch the database until the test wakes the service.
        hosttest::saveSettings(sim.baseUrl(), connection.isEmpty() ? db->connectionString() : connection,
                               home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
        ASSERT_EQ(hosttest::runSwitch({"-install", "-silent"}), 0);
        // Asked before the service starts: its start-up finds the request.
        addTask(1, {{"task_status", "new"}});
        rows->request(1, "Run");
    }
    void startService(const char* scenario) {
        ASSERT_NO_FATAL_FAILURE(prepare(scenario));
        ServiceTest::startService();
        ASSERT_TRUE(hosttest::wakeService());
    }
    // TavrelService -debug, without waiting for a start-up that may not come.
    void launchService() {
        service = std::make_unique<hosttest::ServiceProgram>(home.path(), "LABPC");
        ASSERT_TRUE(service->launch({"-debug"}));
    }
    bool asked(const QString& target) {
        for (const QStringList& r : sim.requests())
            if (r.value(2).contains(target)) return true;
        return false;
    }
    // Once the service has met the restart: a wake-up (a client's Run,
    // say) lets its poll connect again at once.
    void reconnectAfterTheRestart() {
        const auto lost = [&] { return logged("The connection to the task database is lost (") > 0; };
        ASSERT_TRUE(testsupport::waitUntil(lost, 30000)) << qPrintable(log());
        rows->connection().reopen();
        ASSERT_TRUE(hosttest::wakeService());
        ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    }
    // The outage was said once, and its end in seconds.
    void expectOneShortOutage() {
        const QStringList lines = hosttest::eventLog(home.path());
        EXPECT_EQ(hosttest::countContaining(lines, "The connection to the task database is lost ("), 1)
            << qPrintable(lines.join('\n'));
        const QRegularExpression back("The connection to the task database is back; the service goes on \\(out of "
                                      "reach for \\d+ seconds?\\)$");
        EXPECT_EQ(lines.filter(back).size(), 1) << qPrintable(lines.join('\n'));
    }

    std::unique_ptr<testsupport::PrivatePostgres> server;
    std::unique_ptr<testsupport::EnvGuard> admin;
    std::unique_ptr<testsupport::TestDatabase> db;
};

TEST_F(ServicePostgresRestart, ASearchCaughtByARestartIsStoredOnceAndTheOutageSaidOnce) {
    // The first results reply waits until the server has been restarted.
    ASSERT_NO_FATAL_FAILURE(startService(R"({"faults": [{"match": "client.pl?results", "hold": true, "times": 1}]})"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked("client.pl?results"); }, 30000))
        << qPrintable(log());
    ASSERT_TRUE(server->restart()) << qPrintable(server->said());
    ASSERT_TRUE(sim.releaseHeld());
    ASSERT_NO_FATAL_FAILURE(reconnectAfterTheRestart());
    EXPECT_EQ(results(1), 1);
    expectOneShortOutage();
    // The outage is the one Error: the search it caught was only put off.
    EXPECT_EQ(logged("Error|"), 1) << qPrintable(log());
    EXPECT_EQ(logged("Warning|1|Search results not stored yet: the connection to the task database is lost; they "
                     "are stored once it is back"),
              1)
        << qPrintable(log());

    service->signal(SIGTERM);
    ASSERT_TRUE(service->waitForExit());
    // What the service printed besides its event log's echo (a message may span lines).
    const QStringList written =
        QString::fromUtf8(testsupport::readFile(home.file(tavrelsvc::kEventLogFileName))).split(QRegularExpression("\r?\n"));
    // The sanitizer build's own word on the stacks the service's requests
    // wait on is no noise of the service.
    const auto sanitizerNote = [](const QString& line) {
        return line.contains(QLatin1String("ASan doesn't fully support makecontext/swapcontext"));
    };
    QStringList noise;
    for (const QString& line : service->standardError().split('\n', Qt::SkipEmptyParts))
        if (!written.contains(line.trimmed()) && !written.contains(line) && !sanitizerNote(line)) noise << line;
    EXPECT_TRUE(noise.isEmpty()) << noise.size() << " lines:\n" << qPrintable(noise.join(QLatin1Char('\n')));
}


// The connection is cut as the task's first tick begins, before it has read
// its files: the tick holds and runs again once the connection is back.
TEST_F(ServicePostgresRestart, ARestartBeforeTheFirstTickHoldsTheTaskUntilTheConnectionIsBack) {
    // The first tick's look at the server waits until the server has been restarted.
    ASSERT_NO_FATAL_FAILURE(startService(R"({"faults": [{"match": "ms-geterror.exe", "hold": true, "times": 1}]})"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked("ms-geterror.exe"); }, 30000)) << qPrintable(log());
    ASSERT_TRUE(server->restart()) << qPrintable(server->said());
    ASSERT_TRUE(sim.releaseHeld());
    ASSERT_NO_FATAL_FAILURE(reconnectAfterTheRestart());
    EXPECT_EQ(results(1), 1);
    expectOneShortOutage();
    EXPECT_EQ(logged("Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("TVS10"), 0) << qPrintable(log());
    EXPECT_TRUE(rows->column(1, "status_note").isNull()) << qPrintable(rows->column(1, "status_note").toString());
}

// Started by hand while the database server is stopped: nothing would start
// it again, so it waits, says so once, and runs the task once the server is
// back, as a running service does after an outage.
TEST_F(ServicePostgresRestart, AServerDownAtTheServicesStartIsWaitedForAndSaidOnce) {
    ASSERT_NO_FATAL_FAILURE(prepare("{}"));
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
TEST_F(ServicePostgresRestart, ADatabaseTheServerRefusesEndsTheStart) {
    QString missing = db->connectionString();
    missing.replace(QRegularExpression("Initial Catalog=[^;]*"), "Initial Catalog=tavrel_no_such_database");
    ASSERT_NO_FATAL_FAILURE(prepare("{}", missing));
    ASSERT_NO_FATAL_FAILURE(launchService());
    ASSERT_TRUE(service->waitForExit(60000)) << qPrintable(log());
    EXPECT_EQ(service->exitCode(), 1);
    EXPECT_EQ(logged("Problem connecting to task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("waits for its task database"), 0) << qPrintable(log());
}

// A restart of a second while the service is at rest: nothing wakes it, no
// statement of its own is due for a while (the poll a minute away), yet it
// notices the loss and is back on its own within seconds, said once each.
TEST_F(ServicePostgresRestart, AShortRestartIsNoticedAndGotOverByItself) {
    ASSERT_NO_FATAL_FAILURE(startService("{}"));
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    ASSERT_TRUE(server->restart()) << qPrintable(server->said());
    // Well within the minute to the next poll, which alone opened it again before.
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("The connection to the task database is back") > 0; }, 40000))
        << qPrintable(log());
    expectOneShortOutage();
    rows->connection().reopen();
    // It answers a client's request again.
    addTask(2, {{"task_status", "new"}});
    rows->request(2, "Run");
    ASSERT_TRUE(hosttest::wakeService());
    ASSERT_TRUE(ends(2, "completed")) << qPrintable(log());
}

// Every connection the server allows is taken (by other programs of the
// lab) when the service is started by hand: it waits, says so once, and
// starts by itself once a connection comes free.
TEST_F(ServicePostgresRestart, AServerWithEveryConnectionTakenIsWaitedForAtTheStart) {
    // Few connections, so that the test can take them all.
    platform::AdoConnection admin;
    admin.open(server->adminConnectionString());
    admin.execute("ALTER SYSTEM SET max_connections = 12");
    admin.close();
    ASSERT_TRUE(server->restart()) << qPrintable(server->said());
    rows->connection().reopen();
    ASSERT_NO_FATAL_FAILURE(prepare("{}"));
    std::vector<std::unique_ptr<platform::AdoConnection>> taken;
    for (bool refused = false; !refused && taken.size() < 20;) {
        auto c = std::make_unique<platform::AdoConnection>();
        try {
            c->open(db->connectionString());
            taken.push_back(std::move(c));
        } catch (const platform::Error& e) {
            ASSERT_TRUE(e.description().contains("too many clients")) << qPrintable(e.description());
            refused = true;
        }
    }
    ASSERT_NO_FATAL_FAILURE(launchService());
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("The service waits for its task database") > 0; }, 30000))
        << qPrintable(log());
    // It goes on trying meanwhile, without a word more.
    const int tried = sim.requests().size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.requests().size() > tried + 1; }, 30000));
    ASSERT_TRUE(service->running()) << qPrintable(service->standardError());

    taken.clear();
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1), 1);
    EXPECT_EQ(logged("Problem connecting to task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("too many clients"), 1) << qPrintable(log());
    EXPECT_EQ(logged("The service waits for its task database"), 1) << qPrintable(log());
    EXPECT_EQ(logged("The task database answers; the service starts"), 1) << qPrintable(log());
    service->signal(SIGTERM);
    ASSERT_TRUE(service->waitForExit(30000));
}

}  // namespace
