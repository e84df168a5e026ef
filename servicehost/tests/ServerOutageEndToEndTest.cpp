// A search server that is down for a while, for real: TavrelService -debug
// against sorvex-sim answering 503 with Retry-After, or showing a certificate
// that nobody trusts. The tasks wait running, with the reason beside their
// status; the fault is said once and once when it clears; the server is asked
// again no sooner than it said; and every task goes on by itself to its one
// result, except one the user paused.
#include "EndToEndFixture.h"

#include "search/tests/SearchSimFixture.h"

#include <QElapsedTimer>
#include <QSqlQuery>

namespace {

class ServerOutage : public hosttest::ServiceFolderTest {
protected:
    // The server with `scenario` (plain HTTP, or HTTPS with the test CA
    // trusted), then the service: a tick a second, a fault's first pause 200 ms.
    void start(const QByteArray& scenario, bool https = false) {
        startServer(scenario, https);
        startService();
    }
    void startServer(const QByteArray& scenario, bool https) {
        testsupport::SorvexSim::Options options;
        options.https = https;
        ASSERT_TRUE(sim.start(scenario, options)) << qPrintable(sim.error());
        url = https ? sim.httpsUrl() : sim.baseUrl();
        hosttest::saveSettings(url, db.connectionString(), home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
    }
    void startService() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVREL_TEST_SERVER_WAITS", "30000,120000,200");
        env.insert("TAVREL_TEST_CA_FILE", testsupport::SorvexSim::caFile());
        ServiceFolderTest::startService(env);
    }
    int refused() {
        int n = 0;
        for (const QStringList& r : sim.requests()) n += r.value(7) == "status=503" ? 1 : 0;
        return n;
    }
    // Uploads the server took (each one a search it runs), and those it refused 503.
    int uploads(const QString& status = "status=200") {
        int n = 0;
        for (const QStringList& r : sim.requests()) n += r.value(1) == "POST" && r.value(7) == status ? 1 : 0;
        return n;
    }
    // Once the server answers: the task ends with its one result by itself,
    // its note gone, having said once that it waited and once that it went on.
    void goesOnByItself(int uid) {
        ASSERT_TRUE(ends(uid, "completed")) << qPrintable(log());
        EXPECT_EQ(results(uid), 1);
        EXPECT_TRUE(testsupport::waitUntil([&] { return note(uid).isEmpty(); }, 10000)) << qPrintable(note(uid));
        EXPECT_EQ(loggedFor(uid, "Task resumed"), 0) << qPrintable(log());
    }

    QString url;
};

// The service's start-up asks the server first (two requests): the server
// begins to fail after it.
const QByteArray kAnswers503 =
    R"({"faults": [{"match": "", "skip": 2, "status": 503, "headers": {"Retry-After": "3"}}]})";

// Every request is answered 503 "ask again in 3 s" while task 1 logs in and
// task 2 is started: both stay running with the reason in their note, the
// server is asked again only after the 3 s it named, and once it serves
// again both end with their results, resumed by nobody. Task 3 was paused by
// the service (an earlier run) because its server could not be reached: it
// goes on too; task 4, paused by the user, stays paused.
TEST_F(ServerOutage, AServerAnswering503IsAWaitThatHonoursRetryAfter) {
    startServer(kAnswers503, false);
    const QVariantMap paused = {{"task_status", "paused"}, {"action_response", "OK"}};
    addTask(3, paused);
    addTask(4, paused);
    // The kind stored with the note says why the service paused it, whatever its words.
    rows->connection().execute(
        "UPDATE Sorvex_Tavrel_Tasks SET status_note = ?, status_note_kind = 'paused for server' WHERE task_UID = 3",
        {"The server could not be reached at " + url});
    startService();
    ASSERT_TRUE(testsupport::waitUntil([&] { return refused() >= 1; }, 30000)) << qPrintable(log());
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    // One try is one request (task 3's first); the next waits the 3 s.
    EXPECT_FALSE(testsupport::waitUntil([&] { return refused() >= 2; }, 2500))
        << refused() << " requests within 2.5 s of the first refusal";
    ASSERT_TRUE(testsupport::waitUntil([&] { return refused() >= 2; }, 30000)) << qPrintable(log());
    EXPECT_GE(sinceFirst.elapsed(), 2700);
    EXPECT_EQ(rows->status(3), "paused");

    addTask(1);
    addTask(2);
    for (int uid : {1, 2}) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return note(uid).contains("HTTP status 503"); }, 30000))
            << uid << ": " << qPrintable(note(uid)) << "\n" << qPrintable(log());
        EXPECT_TRUE(note(uid).startsWith("Cannot reach the Sorvex server at " + url)) << qPrintable(note(uid));
    }
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(rows->status(2), "running");

    ASSERT_TRUE(sim.reload("{}"));
    goesOnByItself(1);
    goesOnByItself(2);
    ASSERT_TRUE(ends(3, "completed")) << qPrintable(log());
    EXPECT_EQ(results(3), 1);
    EXPECT_EQ(loggedFor(3, "answers again: the task paused for it goes on"), 1) << qPrintable(log());
    EXPECT_EQ(rows->status(4), "paused");
    EXPECT_EQ(results(4), 0);
    // Said once while it lasted, and once when it ended; by each task too.
    EXPECT_EQ(logged("Sorvex Server returned HTTP error status code 503"), 1) << qPrintable(log());
    EXPECT_EQ(logged("answers again (with server errors for"), 1) << qPrintable(log());
    for (int uid : {1, 2}) {
        EXPECT_EQ(loggedFor(uid, "Cannot reach the Sorvex server at"), 1) << qPrintable(log());
        EXPECT_EQ(loggedFor(uid, "answers again"), 1) << qPrintable(log());
    }
    EXPECT_EQ(logged("|Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

// The server's certificate is replaced by one no authority signed while task
// 1 must log in: it waits running with the reason, and goes on by itself
// once the trusted certificate is back.
TEST_F(ServerOutage, AnUntrustedCertificateIsAWait) {
    const QString certs = testsupport::SorvexSim::certDir();
    start("{}", true);
    ASSERT_TRUE(sim.reload(QStringLiteral(R"({"certificate": {"cert": "%1/untrusted.pem", "key": "%1/untrusted.key"}})")
                               .arg(certs)
                               .toUtf8()));
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).contains("not trusted"); }, 30000))
        << qPrintable(note(1)) << "\n" << qPrintable(log());
    EXPECT_EQ(rows->status(1), "running");

    ASSERT_TRUE(sim.reload("{}"));
    goesOnByItself(1);
    EXPECT_EQ(logged("shows a security certificate that is not trusted: until"), 1) << qPrintable(log());
    EXPECT_EQ(logged("answers again (with a certificate that is not trusted for"), 1) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

// Task 1's search runs when the server begins to answer 503: its polls (and
// the results, should the search end meanwhile) wait, the task running with
// the reason beside it, and it ends with its one result once the server
// serves again.
TEST_F(ServerOutage, AnOutageDuringASearchIsAWait) {
    const QByteArray slow = R"("search": {"states": ["running", "running", "running", "complete"]})";
    start("{" + slow + "}");
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(1, "Search submitted") == 1; }, 30000)) << qPrintable(log());
    ASSERT_TRUE(sim.reload(R"({"faults": [{"match": "", "status": 503}], )" + slow + "}"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).contains("HTTP status 503"); }, 30000))
        << qPrintable(note(1)) << "\n" << qPrintable(log());
    EXPECT_EQ(rows->status(1), "running");
    ASSERT_TRUE(sim.reload("{" + slow + "}"));
    goesOnByItself(1);
    EXPECT_EQ(loggedFor(1, "Search submitted"), 1) << qPrintable(log());
    // Said once: by the job's wait, and by the request that met it when it
    // was not a login (a login that fails is quiet).
    EXPECT_EQ(loggedFor(1, "(HTTP status 503)"), 1) << qPrintable(log());
    EXPECT_LE(logged("Sorvex Server returned HTTP error status code 503"), 1) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

// The server takes no search for a while: its upload program answers 503
// "ask again in 2 s" (the rest of the server answers). Task 1 waits running
// with the reason beside it, the upload is sent again no sooner than the
// server said, and once it is taken the task ends with its one result: one
// search run for the file, said once, resumed by nobody.
TEST_F(ServerOutage, AnUploadRefusedWith503IsAWaitAndTheSearchIsSentOnce) {
    start(R"({"faults": [{"match": "nph-sorvex.exe", "status": 503, "headers": {"Retry-After": "2"}}]})");
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploads("status=503") >= 1; }, 30000)) << qPrintable(log());
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    EXPECT_FALSE(testsupport::waitUntil([&] { return uploads("status=503") >= 2; }, 1500))
        << "the upload was sent again within 1.5 s of a refusal that asked for 2 s";
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploads("status=503") >= 2; }, 30000)) << qPrintable(log());
    EXPECT_GE(sinceFirst.elapsed(), 1700);
    ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).contains("HTTP status 503"); }, 30000))
        << qPrintable(note(1)) << "\n" << qPrintable(log());
    EXPECT_EQ(rows->status(1), "running");

    ASSERT_TRUE(sim.reload("{}"));
    goesOnByItself(1);
    EXPECT_EQ(uploads(), 1) << qPrintable(sim.targets().join('\n'));
    EXPECT_EQ(loggedFor(1, "Search submitted"), 1) << qPrintable(log());
    EXPECT_EQ(logged("Sorvex Server returned HTTP error status code 503"), 1) << qPrintable(log());
    EXPECT_EQ(logged("answers again (with server errors for"), 1) << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "Cannot reach the Sorvex server at"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

// The server stops between the task id it gave and the upload: the upload
// finds no server, and the task waits running with the reason. Started again
// (on the same address, all its searches forgotten), it takes the search once
// and the task ends with its one result by itself.
TEST_F(ServerOutage, AServerStoppedDuringTheUploadIsAWait) {
    // The task id's reply is held back long enough for the server to stop meanwhile.
    start(R"({"faults": [{"match": "create_task_id", "delayMs": 3000}]})");
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.targets().filter("create_task_id").size() >= 1; }, 30000))
        << qPrintable(log());
    ASSERT_TRUE(sim.quit());
    ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).startsWith("Cannot reach the Sorvex server at " + url); },
                                       30000))
        << qPrintable(note(1)) << "\n" << qPrintable(log());
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(uploads(), 0);
    EXPECT_GE(logged("after POST") + logged("Unable to send the search to"), 1) << qPrintable(log());

    ASSERT_TRUE(sim.restart("{}")) << qPrintable(sim.error());
    goesOnByItself(1);
    EXPECT_EQ(uploads(), 1) << qPrintable(sim.targets().join('\n'));
    EXPECT_EQ(loggedFor(1, "Search submitted"), 1) << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "Cannot reach the Sorvex server at"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

// The server's certificate is replaced by one no authority signed between
// the task id it gave and the upload: the upload's handshake fails before
// anything is sent, the task waits running with the reason, and once the
// trusted certificate is back the search is taken once and the task ends
// with its one result by itself.
TEST_F(ServerOutage, AnUntrustedCertificateAtTheUploadIsAWait) {
    const QString certs = testsupport::SorvexSim::certDir();
    start(R"({"faults": [{"match": "create_task_id", "delayMs": 3000}]})", true);
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sim.targets().filter("create_task_id").size() >= 1; }, 30000))
        << qPrintable(log());
    ASSERT_TRUE(sim.reload(QStringLiteral(R"({"certificate": {"cert": "%1/untrusted.pem", "key": "%1/untrusted.key"}})")
                               .arg(certs)
                               .toUtf8()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).contains("not trusted"); }, 30000))
        << qPrintable(note(1)) << "\n" << qPrintable(log());
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(uploads(), 0);

    ASSERT_TRUE(sim.reload("{}"));
    goesOnByItself(1);
    EXPECT_EQ(uploads(), 1) << qPrintable(sim.targets().join('\n'));
    EXPECT_EQ(loggedFor(1, "Search submitted"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

}  // namespace
