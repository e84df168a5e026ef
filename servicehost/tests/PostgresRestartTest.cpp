// The real service on a PostgreSQL server that its administrator restarts
// while a search's results are on their way: the outage is said once, and
// once when it is over; what the service had kept prepared goes without a
// word; the search is stored when the connection is back, once, with no
// Error line of its own.
#include "ServiceProgram.h"

#include "platform/testsupport/PrivatePostgres.h"
#include "search/tests/SearchSimFixture.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

TEST(ServicePostgresRestart, ASearchCaughtByARestartIsStoredOnceAndTheOutageSaidOnce) {
    if (qEnvironmentVariableIsEmpty("TAVREL_TEST_PG")) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
    if (!testsupport::SorvexSim::available() || !QFileInfo::exists(testsupport::binPath("TavrelService")))
        GTEST_SKIP() << "sorvex-sim or TavrelService is not built";
    testsupport::PrivatePostgres server;
    if (!server.problem().isEmpty()) GTEST_SKIP() << qPrintable(server.problem());
    testsupport::EnvGuard admin("TAVREL_TEST_PG", server.adminConnectionString().toUtf8());
    testsupport::TempHome home;
    testsupport::TestDatabase db(testsupport::DbEngine::Postgres);
    ASSERT_TRUE(db.available());
    hosttest::TaskRows rows(db.connectionString());
    rows.createTables();
    rows.parameterFile = home.file("search.par");
    testsupport::writeFile(rows.parameterFile, "DB=SwissProt\r\nSEARCH=MIS\r\nCOM=Run <taskname>\r\n");
    // The first results reply waits until the server has been restarted.
    testsupport::SorvexSim sim;
    ASSERT_TRUE(sim.start(R"({"faults": [{"match": "client.pl?results", "hold": true, "times": 1}]})"))
        << qPrintable(sim.error());
    QDir().mkpath(home.file("qpl"));
    // Only the job's ticks touch the database until the test wakes the service.
    hosttest::saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
    ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
    ASSERT_EQ(hosttest::runSwitch({"-install", "-silent"}), 0);
    tavrel::CommandLineArgs.clear();

    // One search: each waits ten seconds before its first poll.
    const QList<QByteArray> lists = {searchtest::ionBlock(1, 500.5)};
    rows.addDueTask(1);
    for (int i = 0; i < lists.size(); ++i) {
        const QString path = home.file(QStringLiteral("data/run%1.qpl").arg(i + 1));
        testsupport::writeFile(path, lists[i]);
        rows.addDueFile(i + 1, 1, path);
    }
    rows.request(1, "Run");
    hosttest::ServiceProgram service(home.path(), "LABPC");
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(tavrel::modGlobal_NotifyService(true));

    const auto asked = [&] {
        for (const QStringList& r : sim.requests())
            if (r.value(2).contains("client.pl?results")) return true;
        return false;
    };
    ASSERT_TRUE(testsupport::waitUntil(asked, 30000)) << qPrintable(hosttest::eventLog(home.path()).join('\n'));
    ASSERT_TRUE(server.restart()) << qPrintable(server.said());
    ASSERT_TRUE(sim.releaseHeld());

    // The service learns of the outage from its own job; a wake-up (a
    // client's Run, say) lets its poll connect again at once.
    const auto lost = [&] {
        return hosttest::countContaining(hosttest::eventLog(home.path()), "The connection to the task database is lost (") > 0;
    };
    ASSERT_TRUE(testsupport::waitUntil(lost, 30000)) << qPrintable(hosttest::eventLog(home.path()).join('\n'));
    rows.connection().reopen();
    ASSERT_TRUE(tavrel::modGlobal_NotifyService(true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows.status(1) == "completed"; }, 60000))
        << qPrintable(hosttest::eventLog(home.path()).join('\n'));

    QSqlQuery q = rows.connection().query(
        "SELECT input_data_file, COUNT(*) FROM Sorvex_Tavrel_Results WHERE task_UID = 1 GROUP BY input_data_file "
        "ORDER BY input_data_file");
    for (int i = 0; i < lists.size(); ++i) {
        ASSERT_TRUE(q.next()) << "no result row for run" << i + 1;
        EXPECT_TRUE(q.value(0).toString().endsWith(QStringLiteral("run%1.qpl").arg(i + 1)));
        EXPECT_EQ(q.value(1).toInt(), 1) << "results of run" << i + 1 << " stored more than once";
    }
    EXPECT_FALSE(q.next());

    const QStringList log = hosttest::eventLog(home.path());
    EXPECT_EQ(hosttest::countContaining(log, "The connection to the task database is lost ("), 1) << qPrintable(log.join('\n'));
    EXPECT_EQ(hosttest::countContaining(log, "The connection to the task database is back"), 1) << qPrintable(log.join('\n'));
    // The outage is the one Error: the search it caught was only put off.
    EXPECT_EQ(hosttest::countContaining(log, "Error|"), 1) << qPrintable(log.join('\n'));
    EXPECT_EQ(hosttest::countContaining(log, "Warning|1|Search results not stored yet: the connection to the task "
                                             "database is lost; they are read again once it is back"),
              1)
        << qPrintable(log.join('\n'));

    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForExit());
    // What the service printed besides its event log's echo (a message may span lines).
    const QStringList logged =
        QString::fromUtf8(testsupport::readFile(home.file(tavrelsvc::kEventLogFileName))).split(QRegularExpression("\r?\n"));
    // The sanitizer build's own word on the stacks the service's requests
    // wait on is no noise of the service.
    const auto sanitizerNote = [](const QString& line) {
        return line.contains(QLatin1String("ASan doesn't fully support makecontext/swapcontext"));
    };
    QStringList noise;
    for (const QString& line : service.standardError().split('\n', Qt::SkipEmptyParts))
        if (!logged.contains(line.trimmed()) && !logged.contains(line) && !sanitizerNote(line)) noise << line;
    EXPECT_TRUE(noise.isEmpty()) << noise.size() << " lines:\n" << qPrintable(noise.join(QLatin1Char('\n')));
}

}  // namespace
