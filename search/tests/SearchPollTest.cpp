/*
 * Tests that submit a search to the simulator, poll its state, and parse its results. Poll extends
 * SearchSim: submit() posts one search and returns the poll input the job would hold, and
 * pollAfter() polls as if the given seconds had passed since then. start() must run before
 * submit(), because it creates the session and URL both use. Each check reads the poll's outcome,
 * the simulator's request log, and the event log.
 */
#include "search/SearchPoll.h"
#include "search/SearchResults.h"
#include "search/SearchSubmit.h"

#include "SearchSimFixture.h"
#include "platform/Error.h"

using namespace tavrelsvc;
using searchtest::ionBlock;

namespace {

class Poll : public searchtest::SearchSim {
protected:
    // Submits one search; the poll input as the job holds it afterwards.
    SearchPollInput submit(const QByteArray& peaks) {
        // The prefix ends with the FILE part header, so the peak text follows as the file's
        // content.
        SubmissionInput in;
        in.SearchFormPrefix = searchFormPart("FORMVER", "1.01") + searchFormPart("COM", "t") + "--" +
                              SearchFormBoundary + "\r\nContent-Disposition: form-data; name=\"FILE\"; filename=\"a\"\r\n\r\n";
        in.PeakListText = peaks;
        in.CurrentMethodCode = "?1";
        in.task_sorvex_url = url;
        const SubmitResult r = submitSearch(*session, in, job);
        EXPECT_EQ(r.outcome, SubmitOutcome::Submitted);
        SearchPollInput poll;
        poll.task_sorvex_url = url;
        poll.sorvex_task_id = r.sorvex_task_id;
        // A positive nice value is sent once to the server and then comes back as -1, as the
        // timing test shows.
        poll.PendingNiceValue = 5;
        return poll;
    }
    // The poll `seconds` after the submission.
    PollResult pollAfter(SearchPollInput in, qint64 seconds) {
        in.sinceSubmittedMs = seconds * 1000;
        return pollSearch(*session, in, job);
    }
};

}  // namespace

TEST_F(Poll, StateSequencesDecideTheNextStep) {
    struct Row {
        const char* states;
        PollOutcome outcome;  // of the last poll
        qint16 code;
        const char* lastEvent;  // "" none
    } rows[] = {
        {R"(["queued", "running", "complete"])", PollOutcome::FollowUp, 0, "Search completed"},
        {R"(["RUNNING", "error=51"])", PollOutcome::FollowUp, 51, "Search completed (with error)"},
        {R"(["error=-2"])", PollOutcome::FollowUp, -2, "Search completed (with error)"},
        {R"(["error=abc"])", PollOutcome::RearmTimer, 0, "(TVS1016) 13: "},
        // No status: the job says so once for the search, not the poll at each time.
        {R"(["problem=disk full"])", PollOutcome::NoStatus, 0, ""},
        // The job says what it does of it: submits the search again, or abandons it.
        {R"(["unknown_id"])", PollOutcome::AbandonSearch, 0, ""},
        {R"(["searchcontrol-error=oops=1"])", PollOutcome::NoStatus, 0, ""},
        {R"(["running"])", PollOutcome::RearmTimer, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.states);
        // Each row restarts the simulator with its own state sequence.
        start("\"search\": {\"states\": " + QByteArray(row.states) + "}");
        // The log is emptied before the submission and again after it, so only the polls' events
        // remain.
        testsupport::writeFile(logPath, {});
        SearchPollInput in = submit(ionBlock(1, 500));
        testsupport::writeFile(logPath, {});
        PollResult r;
        // The states are counted by their commas, giving one poll per state, one second apart from
        // 11 seconds on. "error=oops=1" has no comma, so it takes one poll.
        const int polls = int(QByteArray(row.states).count(','));
        for (int i = 0; i <= polls; ++i) {
            r = pollAfter(in, 11 + i);
            // The nice value is carried forward as the job would keep it between polls.
            in.PendingNiceValue = r.PendingNiceValue;
        }
        EXPECT_EQ(r.outcome, row.outcome);
        EXPECT_EQ(r.completionCode, row.code);
        const QStringList events = messages();
        // An empty expected event means the polls logged nothing.
        if (*row.lastEvent) {
            ASSERT_FALSE(events.isEmpty());
            EXPECT_TRUE(events.last().startsWith(row.lastEvent)) << qPrintable(events.join("\n"));
        } else {
            EXPECT_TRUE(events.isEmpty()) << qPrintable(events.join("\n"));
        }
    }
}

TEST_F(Poll, NiceOnceTimingAndPause) {
    start(R"("search": {"states": ["running"]})");
    SearchPollInput in = submit(ionBlock(1, 500));
    sim.clearLog();
    // Nine seconds after the submission nothing is asked.
    EXPECT_EQ(pollAfter(in, 9).outcome, PollOutcome::RearmTimer);
    EXPECT_TRUE(sim.targets().isEmpty());
    // Polls at 20 and 21 seconds send nice_job once, then report -1 so it is not sent again.
    for (int i = 0; i < 2; ++i) {
        const PollResult r = pollAfter(in, 20 + i);
        in.PendingNiceValue = r.PendingNiceValue;
        EXPECT_EQ(r.PendingNiceValue, -1);
    }
    EXPECT_EQ(sim.targets().filter("nice_job").size(), 1);
    EXPECT_TRUE(sim.targets().filter("nice_job").value(0).contains("&nice_value=5"));

    // Never queued within an hour: the file's search ends.
    start();
    in = submit(ionBlock(1, 500));
    ASSERT_TRUE(sim.reload(R"({"search": {"states": ["running"]}, "createTaskIdReply": "taskid=424242\nactionstring=nph-sorvex.exe\n"})"));
    session->GetHttpDocWithLogin(url, "client.pl?create_task_id");  // issued, never uploaded: "id_assigned"
    in.sorvex_task_id = "424242";
    // At exactly 3600 seconds the poll still rearms; one second later the file's search ends with
    // the logged reason.
    EXPECT_EQ(pollAfter(in, 3600).outcome, PollOutcome::RearmTimer);
    EXPECT_EQ(pollAfter(in, 3601).outcome, PollOutcome::EndFileSearch);
    EXPECT_EQ(messages().last(), "Failed to reach queued or running status after 1 hour");

    // A pending pause stops the poll before any request.
    in.PleasePause = true;
    sim.clearLog();
    EXPECT_EQ(pollAfter(in, 20).outcome, PollOutcome::Pause);
    EXPECT_TRUE(sim.targets().isEmpty());
}

// A status poll the server refuses is asked once, not again at once: no
// status of the search, in the server's words.
TEST_F(Poll, ARefusedStatusPollIsNoStatusAndAskedOnce) {
    start(R"("search": {"states": ["running"]})");
    SearchPollInput in = submit(ionBlock(1, 500));
    struct Row {
        const char* faults;
        PollOutcome outcome;
        const char* words;
    } rows[] = {
        {R"([{"match": "client.pl?status", "status": 400}])", PollOutcome::NoStatus, "HTTP status 400"},
        {R"([{"match": "client.pl?status", "status": 200, "body": "problem=The queue is full\n"}])",
         PollOutcome::NoStatus, "The queue is full"},
    };
    // Each row reloads the simulator with a fault on the status request only.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.faults);
        ASSERT_TRUE(sim.reload("{\"faults\": " + QByteArray(row.faults) + ", \"search\": {\"states\": [\"running\"]}}"));
        sim.clearLog();
        testsupport::writeFile(logPath, {});
        const PollResult r = pollAfter(in, 20);
        EXPECT_EQ(r.outcome, row.outcome);
        // The server's words come back in the result rather than in the log: the HTTP status text
        // for a 400, or the problem= text.
        EXPECT_EQ(r.serverWords, row.words);
        EXPECT_FALSE(r.hasStatus);
        // Exactly one status request means the refused poll is not retried at once.
        EXPECT_EQ(sim.targets().filter("client.pl?status").size(), 1) << qPrintable(sim.targets().join("\n"));
        EXPECT_TRUE(messages().isEmpty()) << qPrintable(messages().join("\n"));
    }
}

TEST_F(Poll, ResultsOfTheSimulatedSearch) {
    // Two queries with set scores and selectPeptides make the simulated result deterministic.
    start(R"("search": {"selectPeptides": true, "queryScores": [[40, 25], [0, 25]]})");
    const QByteArray peaks = ionBlock(1, 500) + ionBlock(2, 600);
    const SearchPollInput in = submit(peaks);
    SearchResultOutputs out;
    SearchResultsRecord record;
    ASSERT_EQ(parseResult(*session, url, in.sorvex_task_id, 0, out, record, job), ParseOutcome::Parsed);
    // The expected top hit is derived from the same content hash the simulator computes for the
    // two ion blocks.
    const sorvexsim::TopHit hit = sorvexsim::topHitFor(searchtest::oracleHash(peaks), 2);
    EXPECT_EQ(out.accession, hit.accession);
    EXPECT_EQ(out.score, qRound(hit.score.toDouble()));
    EXPECT_EQ(out.mass, int(hit.mass.toDouble()));  // ".25" rounds down
    EXPECT_EQ(out.title, "Simulated protein " + hit.accession);
    EXPECT_EQ(out.database, "SwissProt_2024_01.fasta");
    // The result file and result URL are both built from the task id.
    EXPECT_EQ(out.resultFile, "../data/F" + in.sorvex_task_id + ".dat");
    EXPECT_EQ(record.resultUrl, url + "master_results.pl?file=../data/F" + in.sorvex_task_id + ".dat");
    EXPECT_EQ(record.queries, 2);
    EXPECT_EQ(record.selectpeptides, 1);
    // The result page is there.
    EXPECT_TRUE(session->GetHttpDocWithLogin(url, record.resultUrl.mid(url.size())).contains(hit.accession.toLatin1()));

    // An empty reply changes nothing; a malformed one is an error result.
    ASSERT_TRUE(sim.reload(R"({"search": {"results": "empty"}})"));
    // A preset accession shows whether parsing wrote anything.
    SearchResultOutputs kept;
    kept.accession = "unchanged";
    SearchResultsRecord r2;
    EXPECT_EQ(parseResult(*session, url, in.sorvex_task_id, 0, kept, r2, job), ParseOutcome::EmptyReply);
    EXPECT_EQ(kept.accession, "unchanged");
    ASSERT_TRUE(sim.reload(R"({"search": {"results": "malformed"}})"));
    EXPECT_EQ(parseResult(*session, url, in.sorvex_task_id, 0, kept, r2, job), ParseOutcome::ParseError);
    // A malformed reply marks the accession "<error>" and puts the reply's tail in the title,
    // which here holds "num_hits=several".
    EXPECT_EQ(kept.accession, "<error>");
    EXPECT_TRUE(kept.title.contains("num_hits=several"));
    EXPECT_EQ(messages().last(),
              "Failed to parse response from ms-searchcontrol.exe: last 250 characters are in result description field");
}

TEST(ResultsReply, KeysAndEdgeCases) {
    struct Row {
        const char* reply;
        const char* accession;
        int score, mass;
        const char* title;
        const char* url;  // after the server URL
        int selectpeptides;
    } rows[] = {
        {"file=F1.dat\nnum_hits=2\nh1=P12345,87.6,x,1234.5\nh1_text=Alpha\n", "P12345", 88, 1234, "Alpha",
         "master_results.pl?file=F1.dat", 0},
        {"file=F1.dat\nnum_hits=0\n", "<no result>", 0, 0, "Search did not return any matches",
         "master_results.pl?file=F1.dat", 0},
        {"FILE=F1.dat\nnum_hits=1\nh1=A,1\n", "caller", 7, 8, "", "", 0},
        {"file=F&1\r\nresultsperlscript=cgi/../cgi/master_results.pl\r\nnum_hits=1\r\nh1=Q,2.5,0,3.5\r\n", "Q", 2, 4,
         "", "cgi/master_results.pl?file=F&1", 0},
        {"file=F\nnum_hits=1\nh1=A,1,0,1\nselectpeptides=1\nionquery1=x\nqscore1=1\n", "A", 1, 1, "",
         "master_results.pl?file=F", 0},
        {"file=F\nnum_hits=1\nh1=A,1,0,1\nionquery1=x\nselectpeptides=1\n", "A", 1, 1, "", "master_results.pl?file=F", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reply);
        // The outputs start from caller values so untouched fields can be checked.
        SearchResultOutputs out{"caller", 8, 7, "", "", ""};
        SearchResultsRecord record;
        parseSearchResultsReply(row.reply, "http://h/sorvex/cgi/", out, record);
        EXPECT_EQ(out.accession, row.accession);
        EXPECT_EQ(out.score, row.score);
        EXPECT_EQ(out.mass, row.mass);
        EXPECT_EQ(out.title, row.title);
        EXPECT_EQ(record.resultUrl.toStdString(), (*row.url ? "http://h/sorvex/cgi/" + QString(row.url) : QString()).toStdString());
        EXPECT_EQ(record.selectpeptides, row.selectpeptides);
    }
    SearchResultOutputs out;
    SearchResultsRecord record;
    // A score of 1e12 throws rather than being stored.
    EXPECT_THROW(parseSearchResultsReply("num_hits=1\nh1=A,1e12,0,1\n", "u/", out, record), platform::Error);
}
