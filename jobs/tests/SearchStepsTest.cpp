// Whole jobs with the real search steps against sorvex-sim, ticked by hand on
// the injected clock: follow-up searches and server faults.
#include "JobTestFixture.h"

#include "common/UncName.h"
#include "jobs/SearchStepsImpl.h"
#include "platform/testsupport/SorvexSim.h"
#include "search/tests/SearchSimFixture.h"
#include "servicecore/ServiceHttpGet.h"
#include "tools/sorvex-sim/SearchOracle.h"

#include <QDir>
#include <QSqlQuery>

#include <cmath>

using namespace common::preferencevalues;

namespace tavrelsvc::jobtest {

namespace {

using searchtest::ionBlock;

// One stored result. The fields are in a different order from the SELECT in results(), which maps
// them by column index.
struct ResultRow {
    QString accession, url, title;
    qint32 score = 0, mass = 0;
};

// Drives whole jobs through the real search steps against the simulator; the shared connection
// globals are reset around each test.
class SearchStepsTest : public JobEngineTest {
protected:
    void SetUp() override {
        // Skipped before the base SetUp, which is why TearDown must not run the base teardown for
        // a skipped test.
        if (!testsupport::SorvexSim::available()) GTEST_SKIP() << "sorvex-sim is not built";
        JobEngineTest::SetUp();
        // Each job gets the real search steps instead of the fixture's default ones.
        searchSteps = [] { return makeSearchSteps(); };
        // Connection globals persist between tests, so they are reset here; an empty
        // SorvexUserName means no login unless a test sets one.
        InternetHandle.reset();
        AccessType = 1;
        TimeOut = 10;
        SorvexUserName.clear();
        // A zero LockedOutDelay keeps the tests that do not set their own delay from waiting on
        // it.
        LockedOutDelay = 0;
    }
    void TearDown() override {
        if (IsSkipped()) return;
        JobEngineTest::TearDown();
        InternetHandle.reset();
    }
    void startSim(const QByteArray& members = {}) {
        bodies = home.file(QStringLiteral("bodies"));
        // The scenario is a JSON object whose "bodies" member names the folder where the simulator
        // leaves each upload; extra members such as faults or users are spliced in after it.
        QByteArray scenario = "{\"bodies\": \"" + bodies.toUtf8() + "\"";
        if (!members.isEmpty()) scenario += ", " + members;
        ASSERT_TRUE(sim.start(scenario + "}")) << qPrintable(sim.error());
    }
    QByteArray body(int n) const {
        // Upload n is read back from that folder as upload-n.body.
        return testsupport::readFile(QDir(bodies).filePath(QStringLiteral("upload-%1.body").arg(n)));
    }
    // Counts the stored upload bodies, i.e. how many searches were sent.
    int uploads() const { return QDir(bodies).entryList({QStringLiteral("upload-*.body")}, QDir::Files).size(); }

    // Task 1 with one due peak list, its job on the simulator.
    clsJob* oneFileTask(const QByteArray& peaks = ionBlock(1, 500.5) + ionBlock(2, 612.25)) {
        addTask(1, QStringLiteral("now"));
        dataFile = home.file(QStringLiteral("data/a.qpl"));
        testsupport::writeFile(dataFile, peaks);
        // The peak list is file 1 of task 1 and is due a minute ago, so the first tick takes it.
        addFile(1, 1, dataFile, now.addSecs(-60));
        clsJob* job = startJob(1, QStringLiteral("now"));
        job->setServerUrl(sim.baseUrl());
        // A cache folder under the test's home, so each test's peak lists stay apart.
        job->set_Peak_list_cache(home.file(QStringLiteral("cache")));
        return job;
    }
    // The same task repeating its search `minutes` after a search whose
    // score is below `fuScore` ends (by default every score is).
    clsJob* repeatingTask(qint32 fuScore = 1000, qint32 minutes = 5) {
        clsJob* job = oneFileTask();
        // follow_up 1 with fu_repeat resubmits the same file fu_number interval units after a
        // result scoring below fu_score; the unit is set to minutes next.
        changeSettings(*job, [&](common::TaskSettings& s) {
            s.follow_up = 1;
            s.fu_score = fuScore;
            s.fu_repeat = clsJob::True;
            s.fu_number = minutes;
        });
        job->set_fu_interval(QStringLiteral("minutes"));
        return job;
    }
    // Ticks 11 s apart (a poll waits 10 s after the submission) until `done`.
    void tickUntil(clsJob* job, const std::function<bool()>& done, int ticks = 12) {
        const QString key = job->JobKey();
        // Also stops once the job is gone from JobCollection, so a finished job is not ticked
        // again. Each pass moves the clock 11 s, past the 10 s a poll waits; 12 ticks cover about
        // two minutes.
        for (int i = 0; i < ticks && !done() && JobCollection.Item(key); ++i) {
            job->Take_Action();
            now = now.addSecs(11);
        }
    }
    QList<ResultRow> results() {
        QList<ResultRow> out;
        QSqlQuery q = TaskDbConnection.query(QStringLiteral(
            "SELECT accession, hit_score, hit_mass, result_url, title_text FROM Sorvex_Tavrel_Results ORDER BY result_number"));
        while (q.next())
            out << ResultRow{q.value(0).toString(), q.value(3).toString(), q.value(4).toString(), q.value(1).toInt(),
                             q.value(2).toInt()};
        return out;
    }
    QVariant fileColumn(int fileNumber, const QString& column) {
        // The column name is formatted into the SQL text; the tests pass only fixed names.
        QSqlQuery q = TaskDbConnection.query(
            QStringLiteral("SELECT %1 FROM Sorvex_Tavrel_Files WHERE file_number = ?").arg(column), {fileNumber});
        // An invalid QVariant when no file has that number.
        return q.next() ? q.value(0) : QVariant();
    }

    testsupport::SorvexSim sim;
    QString bodies, dataFile;
};

TEST_F(SearchStepsTest, OneFileSearchedGivesTheOraclesTopHitAndCompletes) {
    startSim();
    const QByteArray peaks = ionBlock(1, 500.5) + ionBlock(2, 612.25);
    clsJob* job = oneFileTask(peaks);
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) == u"completed"; });

    // The simulator's oracle gives the expected top hit from a hash of the exact peaks sent.
    const sorvexsim::TopHit hit = sorvexsim::topHitFor(searchtest::oracleHash(peaks), 2);
    const QList<ResultRow> rows = results();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].accession, hit.accession);
    // The results table keeps whole numbers, so the oracle's score and mass are rounded to the
    // nearest integer before comparing.
    EXPECT_EQ(rows[0].score, qint32(std::nearbyint(hit.score.toDouble())));
    EXPECT_EQ(rows[0].mass, qint32(std::nearbyint(hit.mass.toDouble())));
    EXPECT_TRUE(rows[0].url.startsWith(sim.baseUrl() + QStringLiteral("master_results.pl?file=../data/F")));
    EXPECT_TRUE(body(1).contains(peaks));
    // SEARCH=MIS comes from the parameter file, which shows it went with the upload.
    EXPECT_TRUE(body(1).contains("name=\"SEARCH\"\r\n\r\nMIS\r\n"));  // the .par went with it
    // The server's task id is cleared once the result is stored.
    EXPECT_TRUE(fileColumn(1, QStringLiteral("sorvex_task_id")).isNull());
}

// The "PostSearch" command runs once per search, given the result the
// server named.
TEST_F(SearchStepsTest, PostSearchRunsOnceWithTheSearchsResult) {
    startSim();
    clsJob* job = oneFileTask();
    changeSettings(*job, [&](common::TaskSettings& s) {
        common::TaskStage& postSearch = s.stage(common::TaskStageId::PostSearch);
        postSearch.command = logCommand(QStringLiteral("postsearch"), QStringLiteral("<resultfilename> <resulturl>"));
        postSearch.wait = clsJob::True;
    });
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) == u"completed"; });

    const QList<ResultRow> rows = results();
    ASSERT_EQ(rows.size(), 1) << qPrintable(eventLog());
    ASSERT_EQ(commands().size(), 1);
    const QStringList args = commands()[0].args;
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], QStringLiteral("postsearch"));
    // The result file name is F…dat, without the path; the URL argument equals the stored result
    // URL.
    EXPECT_TRUE(args[1].startsWith(QStringLiteral("F")) && args[1].endsWith(QStringLiteral(".dat"))) << qPrintable(args[1]);
    EXPECT_EQ(args[2], rows[0].url);
}

// A server with its security on: the job logs in as the stored user, fetches
// the user list and sends the search as the task's owner.
TEST_F(SearchStepsTest, OnASecuredServerTheSearchGoesOutAsTheTasksUser) {
    // Security is on. alice is the stored login; bob (id 4) owns the task, and the form
    // placeholders must be filled with bob's details, not the login's.
    startSim(R"("security": true, "users": [
        {"name": "alice", "password": "pw", "id": 3, "fullName": "Alice A", "email": "alice@example.org"},
        {"name": "bob", "password": "pb", "id": 4, "fullName": "Bob B", "email": "bob@example.org"}])");
    SorvexUserName = QStringLiteral("alice");
    // The global password is swapped in for this test and put back after the ticks.
    const QString savedPassword = std::exchange(SorvexPassword, QStringLiteral("pw"));
    testsupport::writeFile(parFile, "SEARCH=MIS\r\nFORMAT=Sorvex generic\r\nUSERNAME=<sorvex_user_name>\r\n"
                                    "USEREMAIL=<sorvex_user_email>\r\nCOM=for <sorvex_user_full_name>\r\n");
    clsJob* job = oneFileTask();
    changeSettings(*job, [&](common::TaskSettings& s) {
        s.sorvex_user_id = 4;  // the task belongs to bob
        common::TaskStage& postTask = s.stage(common::TaskStageId::PostTask);
        postTask.command = logCommand(QStringLiteral("posttask"), QStringLiteral("<sorvex_user_id> <sorvex_user_name>"));
        postTask.wait = clsJob::True;
    });
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) == u"completed"; });
    SorvexPassword = savedPassword;

    ASSERT_EQ(uploads(), 1) << qPrintable(eventLog());
    const QByteArray sent = body(1);
    EXPECT_TRUE(sent.contains("name=\"USERID\"\r\n\r\n4\r\n")) << sent.left(800).constData();
    EXPECT_TRUE(sent.contains("name=\"USERNAME\"\r\n\r\nbob\r\n"));
    EXPECT_TRUE(sent.contains("name=\"USEREMAIL\"\r\n\r\nbob@example.org\r\n"));
    EXPECT_TRUE(sent.contains("name=\"COM\"\r\n\r\nfor Bob B\r\n"));
    // The user list is fetched once, to look up the task owner's name, email and full name.
    EXPECT_EQ(sim.targets().filter(QStringLiteral("Show=MS_USERS")).size(), 1);
    ASSERT_EQ(commands().size(), 1);
    // PostTask placeholders are filled with the owner's id and name.
    EXPECT_EQ(commands()[0].args, (QStringList{QStringLiteral("posttask"), QStringLiteral("4"), QStringLiteral("bob")}));
}

// A session the server lets lapse while the search runs is renewed by the
// poll; the job goes on with the new one, and its completion ends that one.
TEST_F(SearchStepsTest, ASessionThatLapsesMidSearchIsRenewedAndTheNewOneEnded) {
    startSim(R"("security": true, "users": [{"name": "alice", "password": "pw", "id": 3}])");
    SorvexUserName = QStringLiteral("alice");
    // Restores the global password in its destructor, so an ASSERT that returns early still puts
    // it back.
    struct RestorePassword {
        QString saved = std::exchange(SorvexPassword, QStringLiteral("pw"));
        ~RestorePassword() { SorvexPassword = saved; }
    } restorePassword;
    clsJob* job = oneFileTask();
    tickUntil(job, [&] { return uploads() == 1; });
    ASSERT_EQ(uploads(), 1) << qPrintable(eventLog());
    const std::optional<QString> first = job->Session().sessionID();
    ASSERT_TRUE(first && !first->isEmpty());
    // The logs are cleared after the expiry, so the checks below see only requests sent after the
    // session lapsed.
    ASSERT_TRUE(sim.expireSessions());
    sim.clearLog();

    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) == u"completed"; });
    ASSERT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed") << qPrintable(eventLog());
    // The logout is awaited rather than expected at once, since it need not have arrived when the
    // task is marked completed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sim.targets().filter(QStringLiteral("action=logout")).isEmpty(); }));
    const QStringList sent = sim.targets();
    // One login after the expiry is the renewal; the logout's session id must be the renewed one.
    EXPECT_EQ(sent.filter(QStringLiteral("action=login&")).size(), 1) << qPrintable(sent.join('\n'));
    const QStringList logouts = sent.filter(QStringLiteral("action=logout"));
    ASSERT_EQ(logouts.size(), 1);
    const QString renewed = logouts[0].section(QStringLiteral("sessionID="), 1);
    EXPECT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, *first);
    EXPECT_TRUE(sent.filter(QStringLiteral("sessionID=") + *first).filter(QStringLiteral("task_id=")).isEmpty())
        << "no request after the renewal carries the lapsed session";
}

TEST_F(SearchStepsTest, RepeatFollowUpResubmitsAfterItsInterval) {
    startSim();
    clsJob* job = repeatingTask();
    tickUntil(job, [&] { return results().size() == 1; });
    ASSERT_EQ(results().size(), 1);
    const QDateTime due = fileColumn(1, QStringLiteral("next_action")).toDateTime();
    // The repeat is due about 300 s after the result, so more than 200 s ahead shows it is
    // scheduled and not run yet.
    EXPECT_GT(due, now.addSecs(200));  // 5 minutes after the result, not done

    // Not before its time ...
    for (int i = 0; i < 3; ++i, now = now.addSecs(20)) job->Take_Action();
    EXPECT_EQ(uploads(), 1);
    // ... then the same file again.
    now = due.addSecs(1);
    tickUntil(job, [&] { return results().size() == 2; });
    EXPECT_EQ(uploads(), 2);
    EXPECT_EQ(results().size(), 2);
    // A repeating task keeps its file, so it stays running after the second result.
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"running");
}

// The wall clock is stepped while the job works, the steady clock goes on as
// time passes: put back an hour mid-poll, the search is still polled; put
// back again once its result is stored, its repeat comes five minutes after
// the result, and its row says so; put forward two hours, the repeat still
// waits its five minutes.
TEST_F(SearchStepsTest, AStepOfTheWallClockMovesNeitherPollsNorRepeats) {
    qint64 steadyMs = 0;
    // An injected steady clock: `pass` moves both clocks together, `step` moves only the wall
    // clock and tells the job the step size in ms.
    const JobSteadyClock previous = setJobSteadyClock([&] { return steadyMs; });
    const auto pass = [&](qint64 seconds) {
        now = now.addSecs(seconds);
        steadyMs += seconds * 1000;
    };
    // As the service's timers tell the job when they see the step.
    const auto step = [&](clsJob* job, qint64 seconds) {
        now = now.addSecs(seconds);
        job->clockStepped(seconds * 1000);
    };
    // The search reports running twice before complete, so a status poll can be seen before the
    // result arrives.
    startSim(R"("search": {"states": ["running", "running", "complete"]})");
    clsJob* job = repeatingTask();
    for (int i = 0; i < 4 && sim.targets().filter(QStringLiteral("status&task_id")).isEmpty(); ++i, pass(11))
        job->Take_Action();
    ASSERT_EQ(uploads(), 1);
    ASSERT_FALSE(sim.targets().filter(QStringLiteral("status&task_id")).isEmpty());

    // The wall clock goes back an hour between polls; polling must still go on every 11 s of
    // steady time.
    step(job, -3600);
    for (int i = 0; i < 4 && results().isEmpty(); ++i, pass(11)) job->Take_Action();
    ASSERT_EQ(results().size(), 1) << "polled again only an hour later";
    // The result came on the last tick, before the final 11 s pass.
    const QDateTime resultAt = now.addSecs(-11);

    step(job, -3600);
    job->Take_Action();
    const QDateTime due = fileColumn(1, QStringLiteral("next_action")).toDateTime();
    // The due time is shown in wall time, which went back another hour. Example: a result at
    // 12:00:00 then a step of -3600 gives a due time of 11:05:00, within 15 s.
    EXPECT_LE(std::llabs(due.secsTo(resultAt.addSecs(300 - 3600))), 15) << qPrintable(due.toString(Qt::ISODate));

    // Two hours forward on the wall clock would make the repeat due at once if it were timed by
    // the wall; 20 ticks of 11 s give only 220 of the 300 s.
    step(job, 7200);
    for (int i = 0; i < 20; ++i, pass(11)) job->Take_Action();  // 220 s of the five minutes
    EXPECT_EQ(uploads(), 1) << "the repeat came before its five minutes";
    // Up to 220 s more carries it past 300 s of steady time, when the repeat must be uploaded.
    for (int i = 0; i < 20 && uploads() < 2; ++i, pass(11)) job->Take_Action();
    EXPECT_EQ(uploads(), 2);
    // Restored only on this path; an ASSERT failing above returns before this line.
    setJobSteadyClock(previous);
}

TEST_F(SearchStepsTest, ScoreBasedMoveHandsTheFileToTheFollowerTask) {
    startSim();
    addTask(2, QStringLiteral("follower"), QStringLiteral("Follower"));
    clsJob* job = oneFileTask();
    changeSettings(*job, [&](common::TaskSettings& s) {
        s.follow_up = 1;
        s.fu_score = 1000;
        s.fu_move = clsJob::True;
        // fu_task names the follower as "number name"; a score below 1000 moves the file to task 2
        // once its search ends.
        s.fu_task = QStringLiteral("2 Follower");
    });
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) == u"completed"; });
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");

    QSqlQuery q = TaskDbConnection.query(
        QStringLiteral("SELECT file_name, file_number FROM Sorvex_Tavrel_Files WHERE task_UID = 2"));
    ASSERT_TRUE(q.next());
    // The moved row stores the path in UNC form; converted back it must be the same data file.
    EXPECT_EQ(common::modUncName_GetLocalPathFromUnc(q.value(0).toString()), dataFile);
    EXPECT_EQ(results().size(), 1);  // the first search's result is kept

    // The follower task searches it in turn.
    clsJob* follower = startJob(2, QStringLiteral("follower"));
    follower->setServerUrl(sim.baseUrl());
    tickUntil(follower, [&] { return results().size() == 2; });
    EXPECT_EQ(uploads(), 2);
    EXPECT_TRUE(body(2).contains(ionBlock(1, 500.5)));
}

TEST_F(SearchStepsTest, PerQueryFollowUpSendsOnlyTheFailedQueries) {
    // Two queries whose scores the simulator reports; with fu_score 30 only query 1 (score 10)
    // fails and must be sent again.
    startSim("\"search\": {\"selectPeptides\": true, \"queryScores\": [[\"10\", \"25\"], [\"40\", \"25\"]]}");
    // A one-minute repeat, reached within the 20 ticks (220 s) allowed below.
    clsJob* job = repeatingTask(30, 1);
    tickUntil(job, [&] { return uploads() == 2; }, 20);
    ASSERT_EQ(uploads(), 2);

    const QString intermediate = fileColumn(1, QStringLiteral("intermediate")).toString();
    EXPECT_TRUE(intermediate.endsWith(QStringLiteral("1.intermediate"))) << qPrintable(intermediate);
    const QByteArray followUp = body(2);
    // The follow-up sends the stored intermediate result in place of peaks, so no BEGIN IONS
    // block.
    EXPECT_TRUE(followUp.contains("name=\"INTERMEDIATE\"\r\n\r\n../data/F"));
    EXPECT_TRUE(followUp.contains("query=1"));   // score 10 < 30: searched again
    EXPECT_FALSE(followUp.contains("query=2"));  // score 40 passed
    EXPECT_FALSE(followUp.contains("BEGIN IONS"));
    EXPECT_TRUE(sim.targets().filter(QStringLiteral("nph-sorvex.exe?4+--taskID+")).size() == 1);
}

// Server faults: the task pauses with the message, no result is invented,
// the file is not retired.
struct FaultCase {
    // Used for the test-name suffix and by PrintTo.
    const char* name;
    QByteArray scenario;
    QString message;
};

// Printing only the name keeps gtest from dumping the scenario bytes in its messages.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SearchFaultTest : public SearchStepsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SearchFaultTest, EndsPausedWithTheMessage) {
    startSim(GetParam().scenario);
    clsJob* job = oneFileTask();
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) != u"running"; });
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    EXPECT_TRUE(eventLog().contains(GetParam().message)) << qPrintable(eventLog());
    EXPECT_TRUE(results().isEmpty());
    // A next_action later than the Jet zero date means the file is not retired and can be searched
    // again.
    EXPECT_GT(fileColumn(1, QStringLiteral("next_action")).toDateTime(), jetZeroDate());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SearchFaultTest,
    ::testing::Values(
        FaultCase{"Upload500", R"("faults": [{"match": "nph-sorvex.exe", "status": 500}])",
                  QStringLiteral("Sorvex Server returned HTTP error status code 500")},
        FaultCase{"UploadDropped", R"("faults": [{"match": "nph-sorvex.exe", "reply": "drop"}])",
                  QStringLiteral("Unable to send the search to ")},
        FaultCase{"EmptyResults", R"("search": {"results": "empty"})", QStringLiteral("Search completed")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchStepsTest, EmptyResultsKeepTheSearchAndAResumePollsItAgain) {
    startSim(R"("search": {"results": "empty"})");
    clsJob* job = oneFileTask();
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) == u"paused"; });
    ASSERT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    // The server task id is kept while paused, so a resume can poll the same search.
    const QString taskId = fileColumn(1, QStringLiteral("sorvex_task_id")).toString();
    EXPECT_FALSE(taskId.isEmpty());
    EXPECT_EQ(uploads(), 1);

    // A fresh scenario without the empty-results setting; the resume must poll and not upload
    // again.
    ASSERT_TRUE(sim.reload("{\"bodies\": \"" + bodies.toUtf8() + "\"}"));
    job->ResumeTask();
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) == u"completed"; });
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
    EXPECT_EQ(uploads(), 1);  // the same search, read again
    ASSERT_EQ(results().size(), 1);
    // The result URL ends with F, the kept task id and .dat.
    EXPECT_TRUE(results()[0].url.endsWith(QStringLiteral("F") + taskId + QStringLiteral(".dat")));
}

// Searches that fail at the server end in an error result row: the file is
// done and the failure is on record, not lost.
struct ErrorResultCase {
    const char* name;
    QByteArray scenario;
    QString title;    // of the "<error>" row
    QString message;  // in the event log
};

void PrintTo(const ErrorResultCase& c, std::ostream* os) { *os << c.name; }

class SearchErrorResultTest : public SearchStepsTest, public ::testing::WithParamInterface<ErrorResultCase> {};

TEST_P(SearchErrorResultTest, IsRecordedAsAnErrorRow) {
    startSim(GetParam().scenario);
    clsJob* job = oneFileTask();
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) != u"running"; });
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(results()[0].accession, u"<error>");
    EXPECT_TRUE(results()[0].title.contains(GetParam().title)) << qPrintable(results()[0].title);
    // An error row has no result URL.
    EXPECT_TRUE(results()[0].url.isEmpty());
    EXPECT_TRUE(eventLog().contains(GetParam().message)) << qPrintable(eventLog());
}

INSTANTIATE_TEST_SUITE_P(
    ServerErrors, SearchErrorResultTest,
    ::testing::Values(ErrorResultCase{"Killed", R"("search": {"states": ["running", "error=-2"]})",
                                      QStringLiteral("Search killed"), QStringLiteral("Search completed (with error)")},
                      ErrorResultCase{"ErrorWithoutResultFile",
                                      R"("search": {"states": ["error=7"], "results": "nofile"},
                                         "errorMessages": {"7": "Database not found"})",
                                      QStringLiteral("Database not found"),
                                      QStringLiteral("Search completed (with error)")},
                      ErrorResultCase{"MalformedResults", R"("search": {"results": "malformed"})",
                                      QStringLiteral("num_hits=several"),
                                      QStringLiteral("Failed to parse response from ms-searchcontrol.exe")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchStepsTest, ParameterLineWithoutEqualsStopsTheTaskBeforeAnySearch) {
    startSim();
    // The second line has no '=', so the task pauses with code TVS1015 before any task id is
    // created or any upload is sent.
    testsupport::writeFile(parFile, "SEARCH=MIS\r\nDB SwissProt\r\n");
    clsJob* job = oneFileTask();
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) != u"running"; });
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"paused");
    EXPECT_TRUE(eventLog().contains(u"(TVS1015)")) << qPrintable(eventLog());
    EXPECT_EQ(uploads(), 0);
    EXPECT_TRUE(sim.targets().filter(QStringLiteral("create_task_id")).isEmpty());
}

TEST_F(SearchStepsTest, TooManySearchesSubmitsTheSameFileAgain) {
    // The first upload's search ends with error 51, read as too many searches; the same file is
    // sent once more and the second search completes.
    startSim(R"("search": {"perUpload": [["error=51"], ["complete"]]})");
    clsJob* job = oneFileTask();
    tickUntil(job, [&] { return taskColumn(1, QStringLiteral("task_status")) != u"running"; });
    EXPECT_EQ(taskColumn(1, QStringLiteral("task_status")), u"completed");
    EXPECT_EQ(uploads(), 2);
    // Byte-identical bodies show that the same peak list went out unchanged.
    EXPECT_EQ(body(1), body(2));  // the same file, both times
    ASSERT_EQ(results().size(), 1);
    EXPECT_NE(results()[0].accession, u"<error>");
    EXPECT_TRUE(eventLog().contains(u"Server reports too many searches running, trying once more"));
}

}  // namespace

}  // namespace tavrelsvc::jobtest
