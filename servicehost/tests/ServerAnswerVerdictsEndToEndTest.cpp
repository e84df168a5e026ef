// Every answer of the search server gets one verdict, whatever the request:
// TavrelService -debug against sorvex-sim, the server turning the service
// away after task 1's search went out (a lab whose server, proxy or address
// changes under it), while task 2 is started. Each task waits running with
// the reason beside its status, the fault is named a few times at most, the
// server is asked no more than the growing pause allows, and once the fault
// clears both tasks end with their one result by themselves.
#include "EndToEndFixture.h"

#include <QElapsedTimer>

namespace {

// The search runs until its second poll that the server answers.
const QByteArray kSearch = R"("search": {"states": ["running", "complete"]})";

// A fault's first pause, shortened from the service's own 5 s; the fault
// lasts four of them, long enough for the pause to grow twice.
constexpr qint64 kFirstPauseMs = 2000;
constexpr qint64 kFaultMs = 4 * kFirstPauseMs;

struct Turned {
    const char* name;
    const char* faults;  // the scenario's "faults" while the server turns the service away
    const char* why;     // the tasks' notes hold it while they wait
    const char* named;   // the event log names the fault with it, a few times at most
    bool polls = true;   // task 1's polls meet the fault (else only task 2's upload does)
};

void PrintTo(const Turned& c, std::ostream* os) { *os << c.name; }

class ServerAnswerVerdicts : public hosttest::ServiceFolderTest, public ::testing::WithParamInterface<Turned> {
protected:
    // The server, and the service with a tick a second and a fault's first
    // pause of kFirstPauseMs. The first poll keeps its ten seconds: task 1's
    // search must still run when the fault comes.
    void start() {
        ASSERT_TRUE(sim.start("{" + kSearch + "}")) << qPrintable(sim.error());
        hosttest::saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
        waits.firstRetryMs = kFirstPauseMs;
        startService();
    }
    // Lines of the event log that name the fault, each read with the
    // server's port taken out: a port such as 35001 holds "500".
    int namedLines(const QString& named) const {
        const QString port = QStringLiteral("127.0.0.1:%1").arg(sim.httpPort());
        int n = 0;
        for (QString line : hosttest::eventLog(home.path()))
            n += line.replace(port, QStringLiteral("127.0.0.1:PORT")).contains(named) ? 1 : 0;
        return n;
    }
};

TEST_P(ServerAnswerVerdicts, EachTaskWaitsWithTheReasonAndGoesOnByItself) {
    const Turned& c = GetParam();
    start();
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(1, "Search submitted") == 1; }, 30000)) << qPrintable(log());
    ASSERT_TRUE(sim.reload(QByteArray("{\"faults\": ") + c.faults + ", " + kSearch + "}"));
    const int before = int(sim.requests().size());
    QElapsedTimer window;
    window.start();
    addTask(2);

    const QString why = QString::fromLatin1(c.why);
    QList<int> waiting = {2};
    if (c.polls) waiting.prepend(1);
    for (int uid : waiting) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return note(uid).contains(why); }, 60000))
            << uid << ": " << qPrintable(note(uid)) << "\n" << qPrintable(log());
        EXPECT_EQ(rows->status(uid), "running");
    }
    // The fault lasts a while: the server is asked no more often than the
    // growing pause allows (at most once a second from each task).
    testsupport::waitUntil([] { return false; }, std::max<qint64>(0, kFaultMs - window.elapsed()));
    const int asked = int(sim.requests().size()) - before;
    const qint64 seconds = window.elapsed() / 1000;
    EXPECT_LE(asked, 2 * seconds) << asked << " requests in " << seconds << " s:\n"
                              << qPrintable(sim.targets().mid(before).join('\n'));
    const QString named = QString::fromLatin1(c.named);
    EXPECT_GE(namedLines(named), 1) << qPrintable(log());
    EXPECT_LE(namedLines(named), 4) << qPrintable(log());
    EXPECT_LE(loggedFor(2, "Connected to Sorvex server at"), 1) << qPrintable(log());
    EXPECT_EQ(logged("Cannot connect to Sorvex server"), 0) << qPrintable(log());

    ASSERT_TRUE(sim.reload("{" + kSearch + "}"));
    for (int uid : {1, 2}) {
        ASSERT_TRUE(ends(uid, "completed")) << uid << "\n" << qPrintable(log());
        EXPECT_EQ(results(uid), 1) << uid;
        EXPECT_TRUE(testsupport::waitUntil([&] { return note(uid).isEmpty(); }, 10000)) << qPrintable(note(uid));
    }
    EXPECT_EQ(logged("Task resumed"), 0) << qPrintable(log());
    EXPECT_EQ(logged("|Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ServerAnswerVerdicts,
    ::testing::Values(
        // A web server that begins to ask for credentials, a server that
        // moved, a proxy that forbids: a person must answer them.
        Turned{"AsksForWebCredentials", R"([{"match": "", "status": 401}])", "web credentials", "401"},
        Turned{"MovedAway", R"([{"match": "", "status": 404}])", "HTTP status 404", "404"},
        Turned{"Forbids", R"([{"match": "", "status": 403}])", "HTTP status 403", "403"},
        // Status polls the server answers without a status.
        Turned{"StatusAnswered400", R"([{"match": "client.pl?status", "status": 400}])", "HTTP status 400", "400"},
        Turned{"StatusAnsweredWithAProblem",
               R"([{"match": "client.pl?status", "status": 200, "body": "problem=The search queue is full\n"}])",
               "The search queue is full", "The search queue is full"},
        // Its login script fails while the rest of the server answers.
        Turned{"LoginScriptAnswers500", R"([{"match": "login.pl", "status": 500}])", "HTTP status 500", "500"},
        // A front server that sends the uploads elsewhere.
        Turned{"UploadRedirected", R"([{"match": "nph-sorvex.exe", "status": 302,
                                        "headers": {"Location": "http://127.0.0.1:9/elsewhere/nph-sorvex.exe"}}])",
               "http://127.0.0.1:9/elsewhere/nph-sorvex.exe", "302", false},
        // A front server that sends the uploads on to another program of the
        // same server: the address is right, the redirect is the server's.
        Turned{"UploadRedirectedOnTheSameServer", R"([{"match": "nph-sorvex.exe", "status": 307,
                                        "headers": {"Location": "/sorvex/cgi/other/nph-sorvex.exe"}}])",
               "a redirect an upload cannot follow", "307", false},
        // Replies encoded in a way the service never asked for.
        Turned{"RepliesInGzip",
               R"([{"match": "", "status": 200, "headers": {"Content-Encoding": "gzip"}, "body": "\u001f\u0008x"}])",
               "gzip", "gzip"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
