#include "jobs/FollowUpChange.h"
#include "jobs/JobFiles.h"
#include "search/SearchSubmit.h"

#include "search/tests/SearchSimFixture.h"
#include "common/ServerCodes.h"
#include "common/TaskDbCreate.h"
#include "common/TaskDbTables.h"
#include "common/UncName.h"
#include "platform/AdoRecordset.h"
#include "platform/AdoErrors.h"
#include "platform/testsupport/DamagedPage.h"
#include "platform/testsupport/TestDatabase.h"
#include "servicecore/TaskDbFaults.h"
#include "servicecore/TaskDb.h"

#include <QSqlQuery>

using namespace common::preferencevalues;

using namespace tavrelsvc;
using searchtest::ionBlock;

namespace {

class FollowUpSim : public searchtest::SearchSim {
protected:
    void SetUp() override {
        searchtest::SearchSim::SetUp();
        if (IsSkipped()) return;
        db = std::make_unique<testsupport::TestDatabase>(engine());
        if (!db->available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        {
            platform::AdoConnection setup;
            setup.open(db->connectionString());
            ASSERT_NO_THROW(common::createTaskDatabase(setup));
        }
        TaskDbConnection.open(db->connectionString());
        prepareNextKeyCommands();
        LockedOutDelay = 0;
    }
    virtual testsupport::DbEngine engine() const { return testsupport::DbEngine::Sqlite; }
    void TearDown() override {
        files.reset();
        TaskDbConnection.close();
        searchtest::SearchSim::TearDown();
    }
    // Submits the peak list for Files row 1 of task 5 and prepares the input.
    // With `fresh` false the earlier rows stay and Files row `fileNumber` is added.
    FollowUpInput submitted(const QByteArray& peaks, const QString& method = "?1", int fileNumber = 1,
                            bool fresh = true) {
        if (fresh) {
            TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files");
            TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Results");
        }
        TaskDbConnection.execute("INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, next_action) "
                                 "VALUES (?, 5, 'a.qpl', ?)",
                                 {fileNumber, now});
        files = std::make_unique<JobFiles>();
        files->open(5);
        EXPECT_TRUE(files->chooseFile(fileNumber));
        SubmissionInput in;
        in.SearchFormPrefix = searchFormPart("FORMVER", "1.01") + searchFormPart("COM", comValue) + "--" +
                              SearchFormBoundary + "\r\nContent-Disposition: form-data; name=\"FILE\"; filename=\"a\"\r\n\r\n";
        in.PeakListText = peaks;
        in.CurrentMethodCode = method;
        in.task_sorvex_url = url;
        in.Search_title = "Run";
        const SubmitResult r = submitSearch(*session, in, job);
        EXPECT_EQ(r.outcome, SubmitOutcome::Submitted);
        EXPECT_TRUE(files->storeSubmission(r.sorvex_task_id, in.Search_title));
        FollowUpInput f;
        f.task_sorvex_url = url;
        f.sorvex_task_id = r.sorvex_task_id;
        f.Peak_list_cache = home.path();
        f.file_number = fileNumber;
        f.row.uID = 5;
        f.row.Data_path = "/data/a.qpl";
        f.row.Search_title = "Run";
        f.row.Job_submitted = now;
        f.row.now = now;
        f.row.sorvex_task_id = r.sorvex_task_id;
        return f;
    }
    // The search's end read and followed up as the job does it, with its
    // "PostSearch" command (recorded) and its wait (none) between.
    FollowUpResult followUp(qint16 code, const FollowUpInput& in) {
        SearchEnd end = readSearchEnd(*session, code, in, job);
        if (const FollowUpResult* unread = std::get_if<FollowUpResult>(&end)) return *unread;
        SearchRead& read = std::get<SearchRead>(end);
        if (read.postSearch) postSearch = read.record.file + " " + read.record.resultUrl;
        return carryOutFollowUp(*files, *session, code, in, std::move(read), job);
    }
    QVariant filesValue(const QString& column, int fileNumber = 1) {
        platform::AdoRecordset rs;
        rs.openQuery(TaskDbConnection, "select * FROM Sorvex_Tavrel_Files WHERE file_number = ?", {fileNumber});
        return rs.eof() ? QVariant() : rs.value(column);
    }
    QList<QVariantList> results() {
        platform::AdoRecordset rs;
        rs.openQuery(TaskDbConnection,
                     "select accession, hit_score, hit_mass, result_url, title_text FROM Sorvex_Tavrel_Results");
        QList<QVariantList> rows;
        for (; !rs.eof(); rs.moveNext())
            rows.append({rs.value(0), rs.value(1), rs.value(2), rs.value(3), rs.value(4)});
        return rows;
    }

    std::unique_ptr<testsupport::TestDatabase> db;
    std::unique_ptr<JobFiles> files;
    QString postSearch;  // the result file and page the last "PostSearch" command was given
    QString comValue = "Run";  // the search's title, as the server keeps it
    QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
};

}  // namespace

TEST_F(FollowUpSim, CompletedSearchWritesItsResultAndReleasesTheFile) {
    start();
    const QByteArray peaks = ionBlock(1, 500) + ionBlock(2, 600);
    FollowUpInput in = submitted(peaks);
    EXPECT_EQ(filesValue("sorvex_task_id").toString(), in.sorvex_task_id);
    qint16 code = 0;
    const FollowUpResult r = followUp(code, in);
    ASSERT_EQ(r.outcome, FollowUpOutcome::Done) << qPrintable(messages().join("\n"));
    const sorvexsim::TopHit hit = sorvexsim::topHitFor(searchtest::oracleHash(peaks), 2);
    const QString resultUrl = url + "master_results.pl?file=../data/F" + in.sorvex_task_id + ".dat";
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(results()[0], (QVariantList{hit.accession, qRound(hit.score.toDouble()), int(hit.mass.toDouble()),
                                          resultUrl, "Simulated protein " + hit.accession}));
    EXPECT_EQ(postSearch, "../data/F" + in.sorvex_task_id + ".dat " + resultUrl);
    EXPECT_EQ(filesValue("next_action").toDateTime(), common::jetZeroDate());
    EXPECT_TRUE(filesValue("sorvex_task_id").isNull());

    // The same search's reply read again while its file still names it (rows
    // written before the end of a search became one change): one result row stays.
    TaskDbConnection.execute("UPDATE Sorvex_Tavrel_Files SET sorvex_task_id = ?, next_action = ? WHERE file_number = 1",
                             {in.sorvex_task_id, now});
    files->requery();
    code = 0;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    EXPECT_EQ(results().size(), 1);
    EXPECT_TRUE(filesValue("sorvex_task_id").isNull());
}

TEST_F(FollowUpSim, RepeatMoveAndDiscard) {
    start();
    // Always selected (score below 1000): repeated two weeks later.
    FollowUpInput in = submitted(ionBlock(1, 500));
    in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
    in.settings.fu_score = 1000;
    in.settings.fu_repeat = common::kFlagSet;
    in.settings.fu_number = 2;
    in.fu_interval = common::FollowUpInterval::Weeks;
    qint16 code = 0;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    EXPECT_EQ(filesValue("next_action").toDateTime(), now.addDays(14));
    EXPECT_EQ(results().size(), 1);

    // Moved to the follower task 12 as a new due row.
    in = submitted(ionBlock(1, 500));
    in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
    in.settings.fu_score = 1000;
    in.settings.fu_move = common::kFlagSet;
    in.settings.fu_task = "12 Follower";
    in.PeakListFile = "/cache/a.qpl";
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    platform::AdoRecordset moved;
    moved.openQuery(TaskDbConnection, "select * FROM Sorvex_Tavrel_Files WHERE task_UID = 12");
    ASSERT_FALSE(moved.eof());
    EXPECT_EQ(moved.value("file_name").toString(), common::modUncName_GetUncPath("/data/a.qpl"));
    EXPECT_EQ(moved.value("peak_list").toString(), common::modUncName_GetUncPath("/cache/a.qpl"));
    EXPECT_EQ(moved.value("next_action").toDateTime(), now);

    // Wrong follower settings: the error, still the result row, and the file
    // handed to no task (a number beyond 32 bits names none either).
    struct Wrong {
        const char* task;
        const char* message;
    };
    for (const Wrong& c : {Wrong{"--- None ---", "Follow-up task not specified"},
                           Wrong{"x 12", "Follow-up task not specified"}, Wrong{"12", "Follow-up task not specified"},
                           Wrong{"0 Label", "Follow-up task (0 Label) does not exist"},
                           Wrong{"12abc Label", "Follow-up task (12abc Label) does not exist"},
                           Wrong{"4294967308 Label", "Follow-up task (4294967308 Label) does not exist"}}) {
        SCOPED_TRACE(c.task);
        in = submitted(ionBlock(1, 500));
        in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
        in.settings.fu_score = 1000;
        in.settings.fu_move = common::kFlagSet;
        in.settings.fu_task = c.task;
        ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
        EXPECT_EQ(messages().last(), c.message);
        EXPECT_EQ(results().size(), 1);
        QSqlQuery handed = TaskDbConnection.query("SELECT COUNT(*) FROM Sorvex_Tavrel_Files WHERE task_UID <> 5");
        ASSERT_TRUE(handed.next());
        EXPECT_EQ(handed.value(0).toInt(), 0);
    }

    // A killed search that selects a follow-up is discarded when asked.
    in = submitted(ionBlock(1, 500));
    in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
    in.settings.fu_score = 10;
    in.settings.fu_discard = common::kFlagSet;
    code = common::searchcode::Killed;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    EXPECT_EQ(messages().last(), "Search results discarded (score of 0 less than specified threshold)");
    EXPECT_TRUE(results().isEmpty());
}

TEST_F(FollowUpSim, PerQueryFollowUpSendsTheSelectedQueries) {
    start(R"("search": {"selectPeptides": true, "queryScores": [[40, 25], [29.9, 25], [0, 25]]})");
    FollowUpInput in = submitted(ionBlock(1, 500) + ionBlock(2, 600) + ionBlock(3, 700));
    in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
    in.settings.fu_score = 30;
    in.settings.fu_repeat = common::kFlagSet;
    in.settings.fu_number = 1;
    in.fu_interval = common::FollowUpInterval::Minutes;
    qint16 code = 0;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done)
        << qPrintable(messages().join("\n"));
    const QString intermediate = intermediateFilePath(home.path(), 1);
    EXPECT_EQ(filesValue("intermediate").toString(), common::modUncName_GetUncPath(intermediate));
    EXPECT_EQ(filesValue("next_action").toDateTime(), now.addSecs(60));
    const QByteArray written = testsupport::readFile(intermediate);
    EXPECT_TRUE(written.startsWith("--" + SearchFormBoundary + "\r\nContent-Disposition: form-data; name=\"INTERMEDIATE\"\r\n\r\n../data/F"));
    EXPECT_TRUE(written.contains("COM=Run"));  // the user_params reply
    EXPECT_FALSE(written.contains("query=1,"));
    EXPECT_TRUE(written.contains("query=2,title=spectrum 2"));
    EXPECT_TRUE(written.contains("query=3,title=spectrum 3"));

    // The next submission of the file sends the intermediate file.
    SubmissionInput next;
    next.SearchFormPrefix = searchFormPart("COM", "Run") + "--" + SearchFormBoundary +
                            "\r\nContent-Disposition: form-data; name=\"FILE\"\r\n\r\n/data/a.qpl\r\n";
    next.PeakListFile = intermediate;
    next.CurrentMethodCode = "?4";
    next.task_sorvex_url = url;
    const SubmitResult r = submitSearch(*session, next, job);
    ASSERT_EQ(r.outcome, SubmitOutcome::Submitted);
    EXPECT_TRUE(sim.targets().last().contains("?4+--taskID+" + r.sorvex_task_id));
    EXPECT_EQ(body(2), next.SearchFormPrefix + written + SearchFormClosing);
    EXPECT_TRUE(session->GetHttpDocWithLogin(url, "client.pl?results&task_id=" + r.sorvex_task_id).contains("queries=2"));
}

// What the server hands back goes into the follow-up's body: a reply that
// holds the form's boundary is refused, and nothing is written for it.
TEST_F(FollowUpSim, AReplyHoldingTheBoundaryMakesNoFollowUp) {
    start(R"("search": {"selectPeptides": true, "queryScores": [[10, 25]]})");
    comValue = "Run --" + QString::fromLatin1(SearchFormBoundary) + " kept by the server";
    FollowUpInput in = submitted(ionBlock(1, 500));
    in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
    in.settings.fu_score = 30;
    in.settings.fu_repeat = common::kFlagSet;
    in.fu_interval = common::FollowUpInterval::Minutes;
    qint16 code = 0;
    EXPECT_EQ(followUp(code, in).outcome, FollowUpOutcome::Pause);
    EXPECT_TRUE(messages().last().contains("holds the search form's boundary")) << qPrintable(messages().last());
    EXPECT_FALSE(QFileInfo::exists(intermediateFilePath(home.path(), 1)));
    EXPECT_TRUE(results().isEmpty());
    EXPECT_EQ(filesValue("sorvex_task_id").toString(), in.sorvex_task_id);
}

TEST_F(FollowUpSim, BusyServerAndEmptyResultsChangeNothing) {
    start(R"("search": {"results": "empty"})");
    FollowUpInput in = submitted(ionBlock(1, 500));
    qint16 code = common::searchcode::TooManySearches;
    const FollowUpResult busy = followUp(code, in);
    EXPECT_EQ(busy.outcome, FollowUpOutcome::EndFileSearch);
    EXPECT_EQ(busy.waitSeconds, 0);
    EXPECT_EQ(messages().last(), "Server reports too many searches running, trying once more");

    code = 0;
    EXPECT_EQ(followUp(code, in).outcome, FollowUpOutcome::Pause);
    EXPECT_TRUE(results().isEmpty());
    EXPECT_EQ(filesValue("sorvex_task_id").toString(), in.sorvex_task_id);
    EXPECT_EQ(filesValue("next_action").toDateTime(), now);

    // A server error without a result file is an error result with the server's text.
    ASSERT_TRUE(sim.reload(R"({"search": {"results": "nofile"}})"));
    code = 4;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    ASSERT_EQ(results().size(), 1);
    EXPECT_EQ(results()[0][0].toString(), "<error>");
    EXPECT_TRUE(results()[0][3].isNull());
    EXPECT_EQ(results()[0][4].toString().trimmed(), "Database not found");
}

class FollowUpOnBothEngines : public FollowUpSim, public ::testing::WithParamInterface<testsupport::DbEngine> {
protected:
    testsupport::DbEngine engine() const override { return GetParam(); }
};

// A results reply naming the result page another search of the task
// recorded (a caching proxy, a confused server) is none of this search's:
// it is not read, and the job waits it out; no second row points at the
// one page. Under the id the earlier search had, it is a server started
// anew that hands its ids (and with them its result files) out again: the
// result is this search's, said once. The same search read again is
// recorded once.
TEST_P(FollowUpOnBothEngines, OneResultPageIsRecordedForTwoSearchesOnlyUnderOneId) {
    struct Case {
        const char* name;
        const char* dataPath;
        bool sameId;
    };
    for (const Case& c : {Case{"another data file", "/data/b.qpl", false},
                          Case{"the same data file again", "/data/a.qpl", false},
                          Case{"another data file under the same id", "/data/b.qpl", true}}) {
        SCOPED_TRACE(c.name);
        start(R"("search": {"resultsReply": "file=../data/F1.dat\nrelease=SwissProt\nqueries=1\nnum_hits=1\n)"
              R"(h1=P12345,50.5,0.00,500.25\nh1_text=Reused\nsigscoreprot=45\nselectpeptides=0\n"})");
        FollowUpInput first = submitted(ionBlock(1, 500));
        qint16 code = 0;
        ASSERT_EQ(followUp(code, first).outcome, FollowUpOutcome::Done);
        sim.clearLog();
        ASSERT_EQ(followUp(code, first).outcome, FollowUpOutcome::Done) << "the same search read again";

        FollowUpInput second = submitted(ionBlock(2, 600), "?1", 2, false);
        if (c.sameId) second.row.sorvex_task_id = first.sorvex_task_id;
        second.row.Data_path = c.dataPath;
        second.row.Job_submitted = now.addSecs(600);
        second.row.now = now.addSecs(900);
        sim.clearLog();
        const int warnings = int(messages().filter("handed out search id").size());
        const FollowUpResult r = followUp(code, second);
        EXPECT_EQ(sim.targets().filter("client.pl?results").size(), 1) << "asked once";
        if (c.sameId) {
            EXPECT_EQ(r.outcome, FollowUpOutcome::Done);
            EXPECT_EQ(results().size(), 2);
            EXPECT_EQ(messages().filter("handed out search id " + first.sorvex_task_id + " again").size(),
                      warnings + 1);
            continue;
        }
        EXPECT_EQ(r.outcome, FollowUpOutcome::NotWhole);
        EXPECT_TRUE(r.failure.contains("names the result file ../data/F1.dat, which this task recorded for another "
                                       "of its searches"))
            << qPrintable(r.failure);
        EXPECT_EQ(results().size(), 1);
    }
}

// The follower's row, the result row and the searched file's row are written
// together or not at all: a failure of the last leaves no result and no
// follower row behind, and the search is read again later, once.
TEST_P(FollowUpOnBothEngines, AFailureAtTheEndOfASearchLeavesNothingHalfWritten) {
    start();
    FollowUpInput in = submitted(ionBlock(1, 500));
    in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
    in.settings.fu_score = 1000;
    in.settings.fu_move = common::kFlagSet;
    in.settings.fu_task = "12 Follower";
    const bool postgres = GetParam() == testsupport::DbEngine::Postgres;
    if (postgres) {
        TaskDbConnection.execute("CREATE FUNCTION refuse_update() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$");
        TaskDbConnection.execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON Sorvex_Tavrel_Files "
                                 "FOR EACH ROW EXECUTE FUNCTION refuse_update()");
    } else {
        TaskDbConnection.execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON Sorvex_Tavrel_Files "
                                 "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    }
    const auto followerRows = [] {
        QSqlQuery q = TaskDbConnection.query("SELECT COUNT(*) FROM Sorvex_Tavrel_Files WHERE task_UID = 12");
        return q.next() ? q.value(0).toInt() : -1;
    };
    qint16 code = 0;
    EXPECT_EQ(followUp(code, in).outcome, FollowUpOutcome::Pause);
    EXPECT_TRUE(results().isEmpty());
    EXPECT_EQ(followerRows(), 0);
    EXPECT_EQ(filesValue("sorvex_task_id").toString(), in.sorvex_task_id);
    EXPECT_TRUE(files->standingValue("file_number")) << "the list stays on the current row";

    TaskDbConnection.execute("DROP TRIGGER refuse_update" + QString(postgres ? " ON Sorvex_Tavrel_Files" : ""));
    code = 0;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    EXPECT_EQ(results().size(), 1);
    EXPECT_EQ(followerRows(), 1);
    EXPECT_TRUE(filesValue("sorvex_task_id").isNull());
}

// The follow-up's rows are written only when their change commits: a commit
// the database refuses leaves the database's refusal as it was (nothing was
// written, so its pause goes on), the search stays the file's, and the
// follow-up read again once the commit goes through says the write then.
TEST_P(FollowUpOnBothEngines, ACommitThatFailsWritesNothing) {
    start();
    FollowUpInput in = submitted(ionBlock(1, 500));
    const bool postgres = GetParam() == testsupport::DbEngine::Postgres;
    if (postgres) {
        TaskDbConnection.execute("CREATE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$ BEGIN RAISE EXCEPTION 'refused at the commit by the test'; END $$");
        TaskDbConnection.execute("CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT ON Sorvex_Tavrel_Results "
                                 "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_commit()");
    } else {
        // A foreign key checked at the commit, broken by every result row.
        TaskDbConnection.execute("PRAGMA foreign_keys = ON");
        TaskDbConnection.execute("CREATE TABLE refuse_parent (id INTEGER PRIMARY KEY)");
        TaskDbConnection.execute("CREATE TABLE refuse_child (p INTEGER REFERENCES refuse_parent(id) "
                                 "DEFERRABLE INITIALLY DEFERRED)");
        TaskDbConnection.execute("CREATE TRIGGER refuse_commit AFTER INSERT ON Sorvex_Tavrel_Results "
                                 "BEGIN INSERT INTO refuse_child VALUES (1); END");
    }
    // The database refused a write a moment ago: its pause holds until a
    // write goes through.
    const OutageLog::Clock previous = setTaskDbFaultClock([] { return qint64(1000); });
    noteTaskDatabaseFault(platform::Error(platform::adoerr::Timeout, "database is locked"));
    ASSERT_EQ(taskDatabaseRefusalTurn(), RefusalTurn::Pausing);

    qint16 code = 0;
    EXPECT_EQ(followUp(code, in).outcome, FollowUpOutcome::WaitForDatabase);
    EXPECT_EQ(taskDatabaseRefusalTurn(), RefusalTurn::Pausing) << "a refused commit was taken for a write";
    EXPECT_TRUE(results().isEmpty());
    EXPECT_EQ(filesValue("sorvex_task_id").toString(), in.sorvex_task_id);

    TaskDbConnection.execute("DROP TRIGGER refuse_commit" + QString(postgres ? " ON Sorvex_Tavrel_Results" : ""));
    code = 0;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    EXPECT_EQ(results().size(), 1);
    EXPECT_EQ(taskDatabaseRefusalTurn(), RefusalTurn::None) << "the committed follow-up is a write";
    setTaskDbFaultClock(previous);
}

// A task database that cannot say whose result page a reply names is a
// fault of the database, waited out like any other: the search's end is
// not taken as read, so another search's page is never recorded meanwhile.
TEST_F(FollowUpSim, ADatabaseFaultWhileCheckingTheResultPageIsWaitedOut) {
    start(R"("search": {"resultsReply": "file=../data/F1.dat\nrelease=SwissProt\nqueries=1\nnum_hits=1\n)"
          R"(h1=P12345,50.5,0.00,500.25\nh1_text=Reused\nsigscoreprot=45\nselectpeptides=0\n"})");
    FollowUpInput first = submitted(ionBlock(1, 500));
    qint16 code = 0;
    ASSERT_EQ(followUp(code, first).outcome, FollowUpOutcome::Done);
    FollowUpInput second = submitted(ionBlock(2, 600), "?1", 2, false);
    second.row.Data_path = "/data/b.qpl";
    second.row.Job_submitted = now.addSecs(600);
    second.row.now = now.addSecs(900);

    platform::AdoConnection other;
    other.open(db->connectionString());
    {
        testsupport::DamagedPage page(other, db->file(), "Sorvex_Tavrel_Results");
        ASSERT_TRUE(page.damaged());
        testsupport::touchDatabase(other);
        const SearchEnd end = readSearchEnd(*session, code, second, job);
        ASSERT_TRUE(std::holds_alternative<FollowUpResult>(end)) << "a page no one could check was taken as read";
        EXPECT_EQ(std::get<FollowUpResult>(end).outcome, FollowUpOutcome::Pause);
        EXPECT_TRUE(messages().join('\n').contains("The task database is damaged")) << qPrintable(messages().join('\n'));
    }
    testsupport::touchDatabase(other);
    forgetTaskDatabaseDamage();
    EXPECT_EQ(followUp(code, second).outcome, FollowUpOutcome::NotWhole);
    EXPECT_EQ(results().size(), 1);
}

// A long history of other tasks' files and results, some naming the same
// data file, submission and result page: the follow-up and the "already
// recorded" check see the searched task's rows alone, as on an empty history.
TEST_P(FollowUpOnBothEngines, FollowUpsAndRepeatedRepliesOnALongHistory) {
    constexpr int kHistory = 10000;
    constexpr int kFile = kHistory + 1;
    start();
    TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Files");
    TaskDbConnection.execute("DELETE FROM Sorvex_Tavrel_Results");
    const QByteArray peaks = ionBlock(1, 500);
    FollowUpInput in = submitted(peaks, "?1", kFile, false);
    const QString resultUrl = url + "master_results.pl?file=../data/F" + in.sorvex_task_id + ".dat";
    const QVariant submittedAt = TaskDbConnection.toDatabase(in.row.Job_submitted);
    const QString dataFile = common::modUncName_GetUncPath(in.row.Data_path);
    TaskDbConnection.beginTrans();
    for (int i = 1; i <= kHistory; ++i) {
        const int task = 1000 + i % 500;  // 12, the follower, has its older rows too
        TaskDbConnection.executePrepared("INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, next_action) "
                                         "VALUES (?, ?, ?, ?)",
                                         {i, i % 100 ? task : 12, dataFile, submittedAt});
        TaskDbConnection.executePrepared("INSERT INTO Sorvex_Tavrel_Results (result_number, task_UID, accession, "
                                         "input_data_file, result_url, submitted, returned, auto_print) "
                                         "VALUES (?, ?, 'P00001', ?, ?, ?, ?, 0)",
                                         {i, task, dataFile, resultUrl, submittedAt, submittedAt});
    }
    TaskDbConnection.commitTrans();
    const auto count = [](const QString& table, int task) {
        QSqlQuery q = TaskDbConnection.query("SELECT COUNT(*) FROM " + table + " WHERE task_UID = ?", {task});
        return q.next() ? q.value(0).toInt() : -1;
    };
    const int followerBefore = count("Sorvex_Tavrel_Files", 12);
    ASSERT_EQ(followerBefore, kHistory / 100);

    in.settings.follow_up = stored(common::FollowUpCondition::ScoreBelow);
    in.settings.fu_score = 1000;
    in.settings.fu_move = common::kFlagSet;
    in.settings.fu_task = "12 Follower";
    qint16 code = 0;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done)
        << qPrintable(messages().join("\n"));
    const sorvexsim::TopHit hit = sorvexsim::topHitFor(searchtest::oracleHash(peaks), 1);
    platform::AdoRecordset mine;
    mine.openQuery(TaskDbConnection, "select * FROM Sorvex_Tavrel_Results WHERE task_UID = 5");
    ASSERT_FALSE(mine.eof());
    EXPECT_EQ(mine.value("accession").toString(), hit.accession);
    EXPECT_EQ(mine.value("result_url").toString(), resultUrl);
    EXPECT_FALSE(messages().join('\n').contains("already recorded"));
    EXPECT_EQ(count("Sorvex_Tavrel_Files", 12), followerBefore + 1);
    EXPECT_EQ(filesValue("next_action", kFile).toDateTime(), common::jetZeroDate());

    // The same reply read again: one row stays, and the history is as it was.
    TaskDbConnection.execute("UPDATE Sorvex_Tavrel_Files SET sorvex_task_id = ?, next_action = ? WHERE file_number = ?",
                             {in.sorvex_task_id, now, kFile});
    files->requery();
    in.settings.follow_up = stored(common::FollowUpCondition::None);
    code = 0;
    ASSERT_EQ(followUp(code, in).outcome, FollowUpOutcome::Done);
    EXPECT_EQ(count("Sorvex_Tavrel_Results", 5), 1);
    EXPECT_EQ(messages().filter("Result already recorded: " + resultUrl).size(), 1);
    QSqlQuery all = TaskDbConnection.query("SELECT COUNT(*) FROM Sorvex_Tavrel_Results");
    ASSERT_TRUE(all.next());
    EXPECT_EQ(all.value(0).toInt(), kHistory + 1);
}

TAVREL_ON_BOTH_ENGINES(FollowUpOnBothEngines);
