// A search ends as the server says it ended, for real: TavrelService -debug
// against sorvex-sim. A search the server ended with an error number leaves
// its error result and the file is done; an upload the server refused is a
// failed submission whatever id its refusal names; no session id reaches the
// event log or a task's note, and a paused task holds no session.
#include "EndToEndFixture.h"

#include "search/tests/SearchSimFixture.h"
#include "servicecore/EventLog.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

class SearchOutcome : public hosttest::EndToEndTest {
protected:
    // The service with every wait short: a request is named as a wait after 1 s.
    void startService() {
        waits.noteAfterMs = 1000;
        waits.shortDocumentMs = 60000;
        EndToEndTest::startService();
    }
    // The task's result rows: accession, title, database, URL.
    QList<QStringList> results(int uid) {
        QList<QStringList> out;
        QSqlQuery q = rows->connection().query(
            "SELECT accession, title_text, seq_database, result_url FROM Sorvex_Tavrel_Results WHERE task_UID = ?",
            {uid});
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()};
        return out;
    }
    // Every session id the server handed out, as its requests carried them.
    QStringList sessionIds() {
        QStringList ids;
        static const QRegularExpression id(QStringLiteral("sessionID[=+]([A-Za-z0-9_]+)"));
        for (const QStringList& r : sim.requests())
            for (auto m = id.globalMatch(r.value(2)); m.hasNext();) {
                const QString found = m.next().captured(1);
                if (!ids.contains(found)) ids << found;
            }
        return ids;
    }
};

// The server ends task 1's search with error 50 and its results reply holds
// only its word on it: the file gets the error row with the server's text
// for 50 and the task completes. Task 2's search, reported complete, gets
// the same reply: it names no result file, and the file gets the error row
// that says so; the task completes too.
TEST_F(SearchOutcome, ASearchTheServerEndedWithAnErrorLeavesItsErrorRow) {
    ASSERT_TRUE(sim.reload(R"({"search": {"perUpload": [["running", "error=50"], ["running", "complete"]],
                                          "resultsReply": "problem=The search ended with error 50\n"},
                               "errorMessages": {"50": "No peaks found in the peak list"}})"));
    startService();
    addTask(1);
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    const QList<QStringList> row = results(1);
    ASSERT_EQ(row.size(), 1) << qPrintable(log());
    EXPECT_EQ(row[0][0], "<error>");
    EXPECT_EQ(row[0][1].trimmed(), "No peaks found in the peak list");
    EXPECT_EQ(row[0][2], " ");
    EXPECT_TRUE(row[0][3].isEmpty()) << qPrintable(row[0][3]);
    EXPECT_TRUE(note(1).isEmpty()) << qPrintable(note(1));

    addTask(2);
    ASSERT_TRUE(ends(2, "completed")) << qPrintable(log());
    const QList<QStringList> second = results(2);
    ASSERT_EQ(second.size(), 1) << qPrintable(log());
    EXPECT_EQ(second[0][0], "<error>");
    EXPECT_EQ(second[0][1], "Unable to locate result file");
    EXPECT_TRUE(second[0][3].isEmpty()) << qPrintable(second[0][3]);
}

// The server hands out task id 777 twice: task 2's upload is refused with a
// text that names 777. Its submission failed: the task pauses with the
// server's text and never takes task 1's search for its own; once the
// server hands out fresh ids, the resumed task gets its own result.
TEST_F(SearchOutcome, AnUploadTheServerRefusedIsNoSubmissionWhateverIdItNames) {
    ASSERT_TRUE(sim.reload(R"({"createTaskId": {"taskid": "777"}})"));
    startService();
    addTask(1);
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    const QList<QStringList> first = results(1);
    ASSERT_EQ(first.size(), 1);

    addTask(2);
    ASSERT_TRUE(ends(2, "paused")) << qPrintable(log());
    EXPECT_TRUE(results(2).isEmpty()) << qPrintable(log());
    EXPECT_EQ(loggedFor(2, "Search submitted"), 0) << qPrintable(log());
    EXPECT_EQ(loggedFor(2, "Unknown or already used task ID 777"), 1) << qPrintable(log());
    EXPECT_TRUE(testsupport::waitUntil([&] { return note(2).contains("Unknown or already used task ID 777"); }))
        << qPrintable(note(2));

    ASSERT_TRUE(sim.reload("{}"));
    ask(2, "Resume");
    ASSERT_TRUE(ends(2, "completed")) << qPrintable(log());
    const QList<QStringList> second = results(2);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second[0][0], first[0][0]) << "task 2's own peak list, not task 1's search";
    EXPECT_TRUE(second[0][3].contains("file=../data/F1000.dat")) << qPrintable(second[0][3]);
    EXPECT_EQ(results(1), first);
}

// Task 1's status poll waits (its note names the request), then its results
// reply is empty: the task pauses with the address in its note.
// No session id the server handed out is in the event log or a note, and
// the paused task's session is logged out; the resumed task logs in anew.
TEST_F(SearchOutcome, NoSessionIdIsWrittenAndAPausedTaskHoldsNoSession) {
    ASSERT_TRUE(sim.reload(R"({"faults": [{"match": "status&task_id=1000", "times": 1, "delayMs": 3000},
                                          {"match": "results&task_id=1000", "reply": "empty"}]})"));
    startService();
    addTask(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).startsWith("Waiting for the search server at "); }, 30000))
        << qPrintable(log());
    const QString waitNote = note(1);
    ASSERT_TRUE(ends(1, "paused")) << qPrintable(log());
    ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).contains("client.pl?results&task_id=1000"); }))
        << qPrintable(note(1));
    // The session the task's results request carried is the one logged out.
    const QStringList asked = sim.targets().filter("results&task_id=1000");
    ASSERT_FALSE(asked.isEmpty());
    const QString session = asked.last().section("sessionID=", 1).section('&', 0, 0);
    ASSERT_FALSE(session.isEmpty()) << qPrintable(asked.last());
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return sim.targets().filter("action=logout&sessionID=" + session).size() == 1; }, 10000))
        << qPrintable(sim.targets().join('\n'));

    const QStringList ids = sessionIds();
    ASSERT_TRUE(ids.contains(session));
    const QByteArray logFile = testsupport::readFile(home.file(tavrelsvc::kEventLogFileName));
    for (const QString& id : ids) {
        EXPECT_FALSE(logFile.contains(id.toLatin1())) << qPrintable(id) << "\n" << logFile.constData();
        EXPECT_FALSE(waitNote.contains(id)) << qPrintable(waitNote);
        EXPECT_FALSE(note(1).contains(id)) << qPrintable(note(1));
    }
    EXPECT_TRUE(note(1).contains("sessionID=***")) << qPrintable(note(1));

    ASSERT_TRUE(sim.reload("{}"));
    ask(1, "Resume");
    ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
    EXPECT_EQ(results(1).size(), 1);
    EXPECT_GT(sessionIds().size(), ids.size()) << "the resumed task logged in anew";
}

}  // namespace
