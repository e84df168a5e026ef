// A server (or a proxy in front of it) that spoils one step of a search:
// TavrelService -debug against sorvex-sim with a fault at that step. A reply
// that never ends holds only its own task, and only within its bound; a reply
// that is not what the step asked for never passes for a result or a
// submission; once the fault clears, every task ends with its one true result.
#include "EndToEndFixture.h"

#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>

namespace {

class ServerReplies : public hosttest::ServiceFolderTest {
protected:
    // The server with its faults; every wait of the service short: `timeOut`
    // (seconds) bounds the submission's reply and the results, a short
    // document is bounded by `shortDocumentMs`, a request is named as a wait
    // after 1 s, a fault's first pause is half a second and a search is first
    // polled a second after its submission.
    void start(const QByteArray& faults, int timeOut, qint64 shortDocumentMs) {
        ASSERT_TRUE(sim.start("{\"faults\": " + faults + "}")) << qPrintable(sim.error());
        hosttest::saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
        for (const auto& [name, value] : {std::pair{"TimerTick", 1}, std::pair{"TimeOut", timeOut}})
            ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, name,
                                                      QString::number(value)));
        waits.noteAfterMs = 1000;
        waits.shortDocumentMs = shortDocumentMs;
        waits.firstRetryMs = 500;
        waits.firstPollMs = 1000;
        startService();
    }
    // Requests whose target holds `text` (the spoiled ones by their fault).
    int requests(const QString& text, const QString& fault = {}) {
        int n = 0;
        for (const QStringList& r : sim.requests())
            n += r.value(2).contains(text) && (fault.isEmpty() || r.value(8) == "fault=" + fault) ? 1 : 0;
        return n;
    }
    // The task's result rows: accession and URL.
    QList<QStringList> results(int uid) {
        QList<QStringList> out;
        QSqlQuery q = rows->connection().query(
            "SELECT accession, result_url FROM Sorvex_Tavrel_Results WHERE task_UID = ?", {uid});
        while (q.next()) out << QStringList{q.value(0).toString(), q.value(1).toString()};
        return out;
    }
    // The fault cleared: the task (resumed when it had paused) ends with the
    // one true result of its file, and nothing it did is left over.
    void endsWithItsOneResult(int uid) {
        ASSERT_TRUE(sim.reload("{}"));
        if (rows->status(uid) == "paused") ask(uid, "Resume");
        ASSERT_TRUE(ends(uid, "completed")) << qPrintable(log());
        const QList<QStringList> rowsOfTask = results(uid);
        ASSERT_EQ(rowsOfTask.size(), 1) << qPrintable(log());
        EXPECT_TRUE(rowsOfTask[0][0].startsWith('P')) << qPrintable(rowsOfTask[0][0]);
        EXPECT_TRUE(rowsOfTask[0][1].contains("master_results.pl?file=../data/F")) << qPrintable(rowsOfTask[0][1]);
        EXPECT_TRUE(rows->column(uid, "status_note").toString().isEmpty());
    }
};

// Task 1's status poll gets no answer, and the server keeps it: task 2,
// started meanwhile, is searched to its end while that one request still
// waits. The wait is named once, in the event log and beside task 1's status,
// and the name goes when the answer comes.
TEST_F(ServerReplies, ARequestThatWaitsHoldsOnlyItsOwnTask) {
    start(R"([{"match": "status&task_id=1000", "times": 1, "hold": true}])", 600, 600000);
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return requests("status&task_id=1000") == 1; }, 30000)) << qPrintable(log());

    addTask(2);
    ASSERT_TRUE(ends(2, "completed")) << qPrintable(log());
    EXPECT_EQ(results(2).size(), 1);
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(requests("status&task_id=1000"), 1) << "task 1's first poll still waits";
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return rows->column(1, "status_note").toString().startsWith("Waiting for the search server at 127.0.0.1:"); }))
        << qPrintable(rows->column(1, "status_note").toString());
    EXPECT_EQ(logged("|1|Waiting for the search server at 127.0.0.1:"), 1) << qPrintable(log());

    ASSERT_TRUE(sim.releaseHeld());
    endsWithItsOneResult(1);
    EXPECT_EQ(logged("|1|Waiting for the search server"), 1) << qPrintable(log());
    EXPECT_EQ(logged("|2|Waiting for the search server"), 0);
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
}

// The service is killed while task 1's poll waits and the user asks a pause
// meanwhile: the task comes back paused, and the note of the wait that the
// killed run left goes at the recovery (no tick of a paused task clears it).
TEST_F(ServerReplies, AWaitNoteDoesNotOutliveAKillOnATaskThatComesBackPaused) {
    start(R"([{"match": "status&task_id=1000", "times": 1, "hold": true}])", 600, 600000);
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return rows->column(1, "status_note").toString().startsWith("Waiting for the search server at "); },
        30000))
        << qPrintable(log());
    service->signal(SIGKILL);
    ASSERT_TRUE(service->waitForExit());
    ASSERT_TRUE(sim.releaseHeld());
    rows->request(1, "Pause");

    startService();
    ASSERT_TRUE(ends(1, "paused")) << qPrintable(log());
    EXPECT_TRUE(testsupport::waitUntil([&] { return rows->column(1, "status_note").isNull(); }, 10000))
        << qPrintable(rows->column(1, "status_note").toString());
}

// One step of task 1 spoiled; `paused` is the text the task pauses with (the
// fault named with the server's address), empty where the step tries again
// by itself; with `waits`, the text of the note the task waits with, running,
// while the fault lasts (a fault of the server, or results that are not
// whole). No spoiled reply ever becomes a result or a submission. A reply
// that trickles is named as a wait once, however many ticks it spoils. (Half
// a document under a Content-Length of that half is no spoiled reply: with
// nothing that shows the cut, it is read as its lines stand.)
struct SpoiledStep {
    const char* name;
    const char* faults;
    const char* paused;
    bool trickles = false;
    bool waits = false;
};

void PrintTo(const SpoiledStep& c, std::ostream* os) { *os << c.name; }

class SpoiledStepTest : public ServerReplies, public ::testing::WithParamInterface<SpoiledStep> {};

TEST_P(SpoiledStepTest, NeverPassesForWhatTheStepAskedAndEndsWellOnceItClears) {
    const SpoiledStep& c = GetParam();
    // A reply may take 3 s as a whole (2 s for a short document); a wait is
    // named after 1 s.
    start(c.faults, 3, 2000);
    addTask(1);
    const QString paused = QString::fromLatin1(c.paused);
    if (c.waits) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return rows->column(1, "status_note").toString().contains(paused); }, 60000))
            << qPrintable(rows->column(1, "status_note").toString()) << "\n" << qPrintable(log());
        EXPECT_EQ(rows->status(1), "running");
    } else if (!paused.isEmpty()) {
        ASSERT_TRUE(ends(1, "paused")) << qPrintable(log());
        EXPECT_GE(loggedFor(1, paused), 1) << qPrintable(log());
        // The reason goes beside the status once the pause is stored.
        EXPECT_TRUE(testsupport::waitUntil([&] { return rows->column(1, "status_note").toString().contains(paused); }))
            << qPrintable(rows->column(1, "status_note").toString());
    } else {
        ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    }
    EXPECT_EQ(logged("|1|Search submitted"), requests("nph-sorvex.exe", "none")) << qPrintable(log());
    if (c.trickles) {
        EXPECT_EQ(loggedFor(1, "Waiting for the search server at 127.0.0.1:"), 1) << qPrintable(log());
    } else {
        EXPECT_LE(loggedFor(1, "Waiting for the search server"), 1) << qPrintable(log());
    }
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
    if (!paused.isEmpty()) {
        EXPECT_TRUE(results(1).isEmpty()) << qPrintable(log());
    }
    if (c.waits) {
        EXPECT_EQ(logged("|1|Task paused"), 0) << qPrintable(log());
    }
    endsWithItsOneResult(1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SpoiledStepTest,
    ::testing::Values(
        // Replies that never end, at each step.
        SpoiledStep{"LoginTrickles", R"([{"match": "action=issecuritydisabled", "reply": "trickle", "times": 1}])", "",
                    true},
        SpoiledStep{"TaskIdTrickles", R"([{"match": "create_task_id", "reply": "trickle", "times": 2}])", "", true},
        SpoiledStep{"UploadReplyTrickles", R"([{"match": "taskID+1000", "reply": "trickle"}])",
                    "No response from http://127.0.0.1:", true},
        // Two polls, each asked twice, trickle: one wait of two ticks.
        SpoiledStep{"StatusTrickles", R"([{"match": "status&task_id=1000", "reply": "trickle", "times": 4}])", "",
                    true},
        SpoiledStep{"StatusEndless", R"([{"match": "status&task_id=1000", "reply": "endless", "times": 2}])", ""},
        // Results that do not come whole within their time: cut short, and
        // read again at growing pauses.
        SpoiledStep{"ResultsTrickle", R"([{"match": "results&task_id=1000", "reply": "trickle"}])",
                    "client.pl?results&task_id=1000 is cut short: it did not come whole within its time", true, true},
        // An endless reply ends at the reply's size limit or at its time,
        // whichever a machine of this speed reaches first: cut short either way.
        SpoiledStep{"ResultsEndless", R"([{"match": "results&task_id=1000", "reply": "endless"}])",
                    "client.pl?results&task_id=1000 is cut short: ", false, true},
        // Replies that are not the program's: waited out the same way.
        SpoiledStep{"ResultsHtmlPage", R"([{"match": "results&task_id=1000", "reply": "html"}])",
                    "is not a results document: it is a page in another format", false, true},
        SpoiledStep{"ResultsRandomBytes", R"([{"match": "results&task_id=1000", "reply": "random"}])",
                    "is not a results document: it is a page in another format", false, true},
        // A reply the connection cut: the server is out for a while.
        SpoiledStep{"ResultsCutShort", R"([{"match": "results&task_id=1000", "reply": "truncated"}])",
                    "Cannot reach the Sorvex server at http://127.0.0.1:", false, true},
        SpoiledStep{"UploadAnsweredByAnHtmlPage", R"([{"match": "taskID+1000", "reply": "html"}])",
                    "does not name the search"},
        SpoiledStep{"UploadAnsweredByRandomBytes", R"([{"match": "taskID+1000", "reply": "random"}])",
                    "does not name the search"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
