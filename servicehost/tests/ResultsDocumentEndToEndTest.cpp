// Every shape of a results reply a real server may send, and the faults
// that spoil one: TavrelService -debug against sorvex-sim, one row a shape.
// A whole reply is read as it stands, whatever optional line it lacks or
// holds, and stored; a reply the server ended with an error, or that names
// no result file, is an <error> row with the server's words; a reply cut
// short (by the connection, or without its count of hits where the search
// is complete) or naming another search's result file is waited out at
// growing pauses and, when it stays so, becomes an <error> row that says
// what it lacks. Status polls the server answers without a status are
// polled on until the search ends. No row pauses its task, and every task
// ends "completed" by itself.
#include "EndToEndFixture.h"

#include "common/ServerReplies.h"
#include "tools/sorvex-sim/SearchOracle.h"

namespace {

// What the row's last file gets: the top hit the search found, the values a
// search starts with (no accession, score and mass 0) with the hit's
// description, or an <error> row.
enum class Row { TopHit, StartingValues, Error };

// What happens while the task runs, beside the scenario.
enum class During {
    Nothing,
    // The scenario is switched on once the first file's result is stored
    // (the second file's search meets it).
    SpoilSecondSearch,
    // The server is started anew while the second file's search runs: it
    // forgets the search, and hands out the first search's id again.
    RestartWhileSecondRuns,
};

struct Shape {
    const char* name;
    const char* scenario;  // sorvex-sim's scenario members (JSON without the braces)
    Row row;
    // The title of the last file's row ("{hit}": its top hit's accession);
    // an <error> row's title holds it, any other is it.
    const char* title;
    int files = 1;
    During during = During::Nothing;
    // A line the event log holds exactly once for the task, "" none.
    const char* saidOnce = "";
};

void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }

class ResultShapes : public hosttest::ServiceFolderTest, public ::testing::WithParamInterface<Shape> {
protected:
    // The server with the row's scenario, and the service with a tick a
    // second and its waits short: the first poll after 1 s, a pause after
    // an answer that is not the document from 200 ms, and the hour a reply
    // may stay cut short 2 s.
    void start(const QByteArray& scenario) {
        ASSERT_TRUE(sim.start(scenario)) << qPrintable(sim.error());
        hosttest::saveSettings(sim.baseUrl(), db.connectionString(), home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVREL_TEST_SERVER_WAITS", "30000,60000,200,2000,1000");
        startService(env);
    }
    // The task's result rows in order: accession (Null read as "<null>"),
    // score, title, URL.
    QList<QStringList> resultRows(int uid) {
        QList<QStringList> out;
        QSqlQuery q = rows->connection().query("SELECT accession, hit_score, title_text, result_url FROM "
                                               "Sorvex_Tavrel_Results WHERE task_UID = ? ORDER BY result_number",
                                               {uid});
        while (q.next())
            out << QStringList{q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString(),
                               q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
        return out;
    }
    // The top hit sorvex-sim finds in the task's file `n` (from 1).
    sorvexsim::TopHit hitOf(int uid, int n) {
        const QByteArray list = testsupport::readFile(home.file(QStringLiteral("data/task%1-%2.qpl").arg(uid).arg(n)));
        return sorvexsim::topHitFor(searchtest::oracleHash(list), int(list.count("BEGIN IONS")));
    }
};

TEST_P(ResultShapes, EachIsReadAsItStandsAndTheTaskEndsByItself) {
    const Shape& c = GetParam();
    const QByteArray scenario = QByteArray("{") + c.scenario + "}";
    start(c.during == During::SpoilSecondSearch ? QByteArray("{}") : scenario);
    addTask(1, {}, c.files);
    if (c.during == During::SpoilSecondSearch) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return results(1) == 1; }, 60000)) << qPrintable(log());
        ASSERT_TRUE(sim.reload(scenario));
    } else if (c.during == During::RestartWhileSecondRuns) {
        // Once the service has the second search's id from the reply to its upload.
        ASSERT_TRUE(testsupport::waitUntil([&] { return loggedFor(1, "Search submitted") == 2; }, 60000))
            << qPrintable(log());
        ASSERT_TRUE(sim.restart(scenario)) << qPrintable(sim.error());
    }

    ASSERT_TRUE(ends(1, "completed", 90000)) << qPrintable(log());
    const QList<QStringList> stored = resultRows(1);
    ASSERT_EQ(stored.size(), c.files) << qPrintable(log());
    for (int n = 1; n < c.files; ++n) EXPECT_EQ(stored[n - 1][0], hitOf(1, n).accession) << "file " << n;
    const QStringList& last = stored.last();
    const sorvexsim::TopHit hit = hitOf(1, c.files);
    const QString title = QString::fromUtf8(c.title).replace("{hit}", hit.accession);
    const QString resultFile = c.during == During::RestartWhileSecondRuns ? QStringLiteral("../data/F1000.dat")
                                                                          : QStringLiteral("../data/F%1.dat").arg(999 + c.files);
    switch (c.row) {
    case Row::TopHit:
        EXPECT_EQ(last[0], hit.accession);
        EXPECT_EQ(last[1].toInt(), *common::roundToInt32(hit.score.toDouble()));
        EXPECT_EQ(last[2], title);
        EXPECT_TRUE(last[3].endsWith("master_results.pl?file=" + resultFile)) << qPrintable(last[3]);
        break;
    case Row::StartingValues:
        EXPECT_EQ(last[0], "<null>");
        EXPECT_EQ(last[1], "0");
        EXPECT_EQ(last[2], title);
        EXPECT_TRUE(last[3].endsWith("master_results.pl?file=" + resultFile)) << qPrintable(last[3]);
        break;
    case Row::Error:
        EXPECT_EQ(last[0], "<error>");
        EXPECT_EQ(last[1], "0");
        EXPECT_TRUE(last[2].contains(title)) << qPrintable(last[2]);
        EXPECT_TRUE(last[3].isEmpty()) << qPrintable(last[3]);
        break;
    }
    // No control byte of a reply reaches the row (the server's text for an
    // error number is stored as it sent it, its line end too).
    for (const QChar ch : last[2].trimmed()) EXPECT_FALSE(ch.category() == QChar::Other_Control) << qPrintable(last[2]);
    EXPECT_TRUE(testsupport::waitUntil([&] { return note(1).isEmpty(); }, 10000)) << qPrintable(note(1));
    EXPECT_EQ(loggedFor(1, "Task paused"), 0) << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "Abandoning search"), 0) << qPrintable(log());
    EXPECT_EQ(loggedFor(1, "Search did not return any matches"), 0) << qPrintable(log());
    EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
    if (*c.saidOnce) {
        EXPECT_EQ(loggedFor(1, QString::fromUtf8(c.saidOnce)), 1) << qPrintable(log());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ResultShapes,
    ::testing::Values(
        // Whole replies: what a results document may lack or hold besides.
        // The closing line is read only from the last line with "=", and a
        // document without it reads 0.
        Shape{"NoClosingLine", R"("search": {"results": "noselect"})", Row::TopHit, "Simulated protein {hit}"},
        // Hits without a top hit's line, or one of fewer than four fields,
        // keep the values the search started with; the description is read.
        Shape{"HitsWithoutTopHit", R"("search": {"results": "noh1"})", Row::StartingValues,
              "Simulated protein {hit}"},
        Shape{"ThreeFieldTopHit", R"("search": {"results": "h1three"})", Row::StartingValues,
              "Simulated protein {hit}"},
        Shape{"FourFieldTopHit", R"("search": {"results": "normal"})", Row::TopHit, "Simulated protein {hit}"},
        Shape{"CrLfLineEnds", R"("lineEnd": "\r\n")", Row::TopHit, "Simulated protein {hit}"},
        Shape{"LinesInAnotherOrder", R"("search": {"results": "reordered"})", Row::TopHit,
              "Simulated protein {hit}"},
        // A key that is none of the results' (also one in capitals) and a
        // line without "=" are passed over.
        Shape{"UnknownKeys", R"("search": {"results": "unknownkey"})", Row::TopHit, "Simulated protein {hit}"},
        // Control bytes in the description are shown as a mark.
        Shape{"ControlBytesInTheDescription", R"("search": {"results": "controlbyte"})", Row::TopHit,
              "Simulated protein {hit}\uFFFDsp|{hit}|merged title\uFFFD\uFFFDend"},
        // A reply with none of the results keys names no result file.
        Shape{"ProblemInPlaceOfResults",
              R"("search": {"resultsReply": "problem=Results file not found\n"})", Row::Error,
              "Unable to locate result file"},
        // A search the server ended with an error number: the server's text
        // for the number, whatever the reply holds.
        Shape{"ErrorWithPartialResults",
              R"("search": {"states": ["running", "error=5"], "results": "cut"},
                 "errorMessages": {"5": "The peak list holds no queries"})",
              Row::Error, "The peak list holds no queries"},
        // Refused shapes. The connection cut the reply before its length
        // (the document is not all there is to read): waited out at the
        // growing pause, read once it comes whole, an <error> row that says
        // so when it never does.
        Shape{"CutByTheConnectionThenWhole",
              R"("faults": [{"match": "client.pl?results", "reply": "truncated", "times": 2}])", Row::TopHit,
              "Simulated protein {hit}"},
        Shape{"CutByTheConnectionForGood", R"("faults": [{"match": "client.pl?results", "reply": "truncated"}])",
              Row::Error, "cut short"},
        // No count of hits where the search is complete: read as it stands,
        // a count below 1 would mean "no result" for a search that may hold
        // hits.
        Shape{"NoCountOfHitsForGood", R"("search": {"results": "cut"})", Row::Error,
              "holds no count of hits (\"num_hits=\")"},
        // Polls answered without a status are polled on without limit.
        Shape{"ProblemPollsThenComplete",
              R"("search": {"states": ["running", "problem=The search queue is full", "problem=The search queue is full",
                 "problem=The search queue is full", "problem=The search queue is full",
                 "problem=The search queue is full", "complete"]})",
              Row::TopHit, "Simulated protein {hit}", 1, During::Nothing,
              "gives no status of search 1000: The search queue is full"},
        // A server started anew hands out the first search's id, and with it
        // its result file, again: the result is the search's own.
        Shape{"IdHandedOutAgainAfterARestart",
              R"("search": {"perUpload": [["running", "complete"], ["running"]]})", Row::TopHit,
              "Simulated protein {hit}", 2, During::RestartWhileSecondRuns, "handed out search id 1000 again"},
        // Another search's result file under another id is a mix-up: read as
        // it stands, it would record that search's result page for this one.
        // Waited out, then an <error> row naming it.
        Shape{"AnotherSearchsResultFile", R"("search": {"results": "otherfile"})", Row::Error,
              "recorded for another of its searches", 2, During::SpoilSecondSearch}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
