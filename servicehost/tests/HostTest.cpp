// The host window in this process on SQLite: start-up, the request poll, the
// task start's checks and the start-up recovery.
#include "HostWindowFixture.h"

#include "jobs/JobCollection.h"
#include "jobs/clsJob.h"
#include "platform/WindowMessages.h"
#include "search/JobSession.h"
#include "servicecore/ServiceGlobals.h"
#include "common/Preferences.h"
#include "servicecore/Probes.h"
#include "servicehost/JobFiling.h"
#include "servicehost/TaskAnswers.h"
#include "servicehost/frmMain.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskStatusWriter.h"

#include <QFileInfo>
#include <QMenu>
#include <QSqlQuery>

#include <memory>

using namespace common::preferencevalues;
using namespace tavrelsvc;
using hosttest::Host;
using hosttest::HostOnBothEngines;
using hosttest::TaskRows;

namespace {

// The row nulls fu_interval, monitor_filename and fu_number, so the job must fall back to "days",
// "*.*" and 1. A pre_task_wait of 1 must arrive as clsJob::True.
TEST_F(Host, RunStartsJobT1WithTheRowsValues) {
    rows->addTask(7, {{"fu_interval", QVariant()}, {"monitor_filename", QVariant()}, {"fu_number", QVariant()},
                      {"pre_task_command", "echo hi"}, {"pre_task_wait", 1}});
    load();
    const QStringList before = log();
    // Event log lines read kind|uid|text. The start-up banner has an empty uid field and 53 dashes
    // on each side of its title.
    EXPECT_EQ(before.first(), "Event||" + QString(53, '-') + " Sorvex Tavrel Service Start Up " + QString(53, '-'));
    EXPECT_TRUE(before.value(1).endsWith("Sorvex Tavrel Service version " TAVREL_PROJECT_VERSION));  // the build's
    // The real poll fires once a minute, so every test calls tmrRefresh_Timer itself instead of
    // waiting for the timer.
    EXPECT_EQ(window->tmrRefresh().interval(), 60000);

    run(7);
    EXPECT_EQ(rows->response(7), "OK");
    EXPECT_EQ(rows->status(7), "running");
    // The request word is cleared once answered, so the next poll does not answer the same request
    // again.
    EXPECT_TRUE(rows->requestWord(7).isNull());
    clsJob* job = JobCollection.Item("T1");
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->settings.uID, 7);
    EXPECT_EQ(job->settings.task_label, "Task 7");
    EXPECT_EQ(job->Status(), "running");
    EXPECT_EQ(job->schedule_type(), "monitor");
    EXPECT_EQ(job->fu_interval(), "days");
    EXPECT_EQ(job->settings.monitor_filename, "*.*");
    EXPECT_EQ(job->settings.fu_number, 1);
    EXPECT_EQ(job->settings.stage(common::TaskStageId::PreTask).command, "echo hi");
    EXPECT_EQ(job->settings.stage(common::TaskStageId::PreTask).wait, clsJob::True);
    EXPECT_EQ(job->serverUrl(), sim.baseUrl());
    EXPECT_EQ(job->Session().sessionText(), "X X X");
    // The cache folder is named "<uid> <label>" under the root, here root + "/7 Task 7", and the
    // start creates it.
    EXPECT_EQ(job->Peak_list_cache().toString(), root + "/7 Task 7");
    EXPECT_TRUE(QFileInfo(root + "/7 Task 7").isDir());
    EXPECT_TRUE(job->tmrJob().isActive());
    EXPECT_EQ(hosttest::countContaining(log(), "Starting new task"), 1);

    // A second Run of the running task is refused; the next job is T2.
    run(7);
    // The task is now running, so the second Run fails the start's first check: the task must be
    // new.
    EXPECT_EQ(rows->response(7), common::refusal(common::Refusal::NotNew));
    rows->addTask(8);
    run(8);
    // The first job took T1, so the next key handed out is T2.
    EXPECT_NE(JobCollection.Item("T2"), nullptr);
}

// One refused Run: name labels the trace, row holds the columns that differ from a default task,
// and expected is the exact action_response.
struct Refusal {
    const char* name;
    QVariantMap row;
    QString expected;
};

TEST_F(Host, RunRefusalsAnswerTheirErrorAndMakeNoJob) {
    rows->addTask(100, {{"task_status", "running"}});  // a follower that runs
    rows->addTask(101, {{"task_status", "paused"}});   // one that does not
    const QVariantMap followUp = {{"follow_up", 1}, {"fu_move", 1}};
    // base is taken by value, so followUp itself is never changed; keys in more override those in
    // base.
    const auto with = [](QVariantMap base, const QVariantMap& more) {
        for (auto it = more.begin(); it != more.end(); ++it) base[it.key()] = it.value();
        return base;
    };
    // Each case gets the uid 200 plus its index, in list order, so the check loop below finds case
    // i at 200 + i. Reordering is fine, but inserting a row anywhere else would shift every uid.
    const QList<Refusal> cases = {
        {"not new", {{"task_status", "completed"}}, common::refusal(common::Refusal::NotNew)},
        {"comma", {{"task_label", "a,b"}}, common::refusal(common::Refusal::CommaOrUnderscoreInLabel)},
        {"underscore", {{"task_label", "a_b"}}, common::refusal(common::Refusal::CommaOrUnderscoreInLabel)},
        {"fu_task Null", with(followUp, {{"fu_task", QVariant()}}), common::refusal(common::Refusal::FollowerUndefined)},
        {"fu_task none", with(followUp, {{"fu_task", "--- None ---"}}), common::refusal(common::Refusal::FollowerUndefined)},
        {"fu_task not a number", with(followUp, {{"fu_task", "12abc x"}}), common::refusal(common::Refusal::FollowerUndefined)},
        {"fu_task too big", with(followUp, {{"fu_task", "99999999999 x"}}), common::refusal(common::Refusal::FollowerUndefined)},
        {"follower missing", with(followUp, {{"fu_task", "555 gone"}}), common::refusal(common::Refusal::FollowerMissing)},
        {"follower paused", with(followUp, {{"fu_task", "101 Task 101"}}), common::refusal(common::Refusal::FollowerNotRunning)},
        {"now without files", {{"schedule_type", "now"}}, common::refusal(common::Refusal::NoDataFiles)},
        {"timed without files", {{"schedule_type", "timed"}}, common::refusal(common::Refusal::NoDataFiles)},
        {"no parameter file", {{"parameter_set", "/nonexistent/x.par"}}, common::refusal(common::Refusal::NoParameterFile)},
        {"no LCQ program", {{"import_filter", "ThermoFinnigan LCQ / DECA RAW file"}}, common::refusal(common::Refusal::NoLcqProgram)},
        {"no WIFF library", {{"import_filter", "AB | MDS Sciex Analyst .WIFF file"}}, common::refusal(common::Refusal::NoAnalystLibrary)},
        {"no Data Explorer", {{"import_filter", "Data Explorer (Voyager) MS data"}}, common::refusal(common::Refusal::NoDataExplorer)},
        {"no Quellmark", {{"import_filter", "Sorvex Quellmark"}}, common::refusal(common::Refusal::NoQuellmark)},
        {"no TS2Sorvex", {{"import_filter", "AB 4000 Series TS2Sorvex"}}, common::refusal(common::Refusal::NoTS2Sorvex)},
        {"label with slash", {{"task_label", "x/../../escape"}}, common::refusal(common::Refusal::NoPeakListCacheFolder)},
        {"label with backslash", {{"task_label", "x\\y"}}, common::refusal(common::Refusal::NoPeakListCacheFolder)},
        {"label dot dot", {{"task_label", ".."}}, common::refusal(common::Refusal::NoPeakListCacheFolder)},
        {"overflowing column", {{"search_priority", 70000}}, "Error 6: Overflow"},
    };
    // After the loop, uid is one past the last case and becomes the uid of the single accepted
    // task.
    int uid = 200;
    for (const Refusal& c : cases) rows->addTask(uid++, c.row);
    // Accepted: follower running, monitor task without files, Masslynx (no component check).
    rows->addTask(uid, with(followUp, {{"fu_task", "100 Task 100"}, {"import_filter", "Masslynx sample list"}}));
    load();
    // All requests are written before a single poll, so a refusal must not stop the poll from
    // answering the rows after it.
    for (int u = 200; u <= uid; ++u) rows->request(u, "Run");
    window->tmrRefresh_Timer();  // one poll answers them all

    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rows->response(200 + i), cases[i].expected);
        EXPECT_TRUE(rows->requestWord(200 + i).isNull());
        // No refused task may end up running, whatever its starting status.
        EXPECT_NE(rows->status(200 + i), "running");
    }
    EXPECT_EQ(rows->response(uid), "OK");
    // Tasks 100 and 101 are this computer's running and paused rows, so the recovery at load gave
    // each a job. The accepted Run makes the third.
    EXPECT_EQ(JobCollection.Count(), 3);  // the accepted one and the two recovered followers
    // Without the refusal, the label "x/../../escape" would give root + "/2xx x/../../escape".
    // That resolves to home + "/escape", because root is home + "/qpl".
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/escape"));
    EXPECT_FALSE(QFileInfo::exists(root + "/x"));
}

TEST_F(Host, MissingPeakListRootIsRefused) {
    rows->addTask(1);
    load();
    // The root is changed after load, so the root check happens at each Run rather than once at
    // start-up.
    PeakListRoot = home.file("no-such-root");
    run(1);
    EXPECT_EQ(rows->response(1), common::refusal(common::Refusal::NoPeakListCacheFolder));
}

TEST_F(Host, PauseResumeCancelAnswers) {
    rows->addTask(1);                                // new
    rows->addTask(2, {{"task_status", "paused"}});   // paused, job made by recovery
    rows->addTask(3);                                // will run and search
    rows->addTask(4, {{"task_status", "completed"}});
    load();
    // The recovery at load gave paused task 2 the key T1, so this Run makes T2 for task 3.
    run(3);
    ASSERT_EQ(rows->response(3), "OK");

    struct Ask {
        int uid;
        const char* word;
        QString expected;
    };
    // Pause requires a running task, while Resume and Cancel require a paused one. Tasks 1 (new),
    // 3 (running) and 4 (completed) each miss that status.
    const QList<Ask> asks = {
        {1, "Pause", common::refusal(common::Refusal::PauseNotRunning)},
        {4, "Pause", common::refusal(common::Refusal::PauseNotRunning)},
        {1, "Resume", common::refusal(common::Refusal::ResumeNotPaused)},
        {3, "Resume", common::refusal(common::Refusal::ResumeNotPaused)},
        {3, "Cancel", common::refusal(common::Refusal::CancelNotPaused)},
        {1, "Cancel", common::refusal(common::Refusal::CancelNotPaused)},
    };
    // Tasks 1 and 3 are asked several times, so each request gets its own poll and is answered
    // before the next one overwrites its word.
    for (const Ask& a : asks) {
        SCOPED_TRACE(QString("%1 %2").arg(a.uid).arg(a.word).toStdString());
        rows->request(a.uid, a.word);
        window->tmrRefresh_Timer();
        EXPECT_EQ(rows->response(a.uid), a.expected);
        EXPECT_TRUE(rows->requestWord(a.uid).isNull());
    }

    // A busy job: "Pending", the job pauses itself later.
    clsJob* running = JobCollection.Item("T2");
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->settings.uID, 3);
    // While the job is searching, a Pause cannot take effect at once. It answers Pending and
    // leaves pauseRequested set for the job to act on later.
    running->setJob_searching(true);
    rows->request(3, "Pause");
    window->tmrRefresh_Timer();
    EXPECT_EQ(rows->response(3), answer::Pending);
    EXPECT_TRUE(running->pauseRequested());
    // The pending pause is logged as an Event under the task's uid 3.
    EXPECT_EQ(hosttest::countContaining(log(), "Event|3|Pause pending"), 1);
}

// Task 1 belonged to OTHER at load, so no job was made. Moving it to this computer afterwards
// yields a paused row with no job. Its Resume gets an error answer, and tasks 5 and 6 are still
// answered in the same poll.
TEST_F(Host, RequestWithoutJobIsAnsweredAndThePollGoesOn) {
    rows->addTask(1, {{"task_status", "paused"}, {"computer_name", "OTHER"}});
    rows->addTask(5);
    rows->addTask(6);
    load();
    // A paused task of this computer whose job is gone (not made by this run).
    rows->set(1, "computer_name", "labpc");
    rows->request(1, "Resume");
    rows->request(5, "Run");
    rows->request(6, "Run");
    window->tmrRefresh_Timer();
    EXPECT_TRUE(rows->response(1).startsWith("Error 5: No job is running for task 1")) << qPrintable(rows->response(1));
    EXPECT_TRUE(rows->requestWord(1).isNull());
    EXPECT_EQ(rows->response(5), "OK");
    EXPECT_EQ(rows->response(6), "OK");
    // Exactly one logged entry carries that tag and uid, for task 1 only.
    EXPECT_EQ(hosttest::countContaining(log(), "(TVS1003) 5:"), 1);
}

// The request of another computer's row stays in place for that computer. The lowercase "run" is
// not a request word, so that row keeps no answer either.
TEST_F(Host, OtherComputersAndOtherWordsAreNotAnswered) {
    rows->addTask(1, {{"computer_name", "OTHER"}});
    rows->addTask(2);
    load();
    rows->request(1, "Run");
    rows->request(2, "run");
    window->tmrRefresh_Timer();
    EXPECT_TRUE(rows->column(1, "action_response").isNull());
    EXPECT_EQ(rows->requestWord(1).toString(), "Run");
    EXPECT_TRUE(rows->column(2, "action_response").isNull());
    EXPECT_EQ(JobCollection.Count(), 0);
}

TEST_F(Host, ShutDownStopsPollingAndWritesTheBanner) {
    rows->addTask(1);
    load();
    // After Form_Unload a poll call answers nothing; the request word stays as written.
    window->Form_Unload();
    rows->request(1, "Run");
    window->tmrRefresh_Timer();
    EXPECT_EQ(rows->requestWord(1).toString(), "Run");
    EXPECT_TRUE(log().last().endsWith(" Sorvex Tavrel Service Shut Down " + QString(53, '-')));
}

// Expected results by task: 1 and 8 become T1 and T4; 3 (paused) becomes T2; 5 becomes T3 and is
// paused by its pending request. Task 2 cannot be read; 6 has a label with a slash and is
// cancelled; 4 belongs to OTHER; 7 is new. None of those four get a job, so four jobs are made and
// NextJobIndex ends at 5.
TEST_F(Host, RecoveryMakesJobsForRunningAndPausedTasksOfThisComputer) {
    rows->addTask(1, {{"task_status", "running"}});
    rows->addTask(2, {{"task_status", "running"}, {"search_priority", 70000}});  // a row that cannot be read
    rows->addTask(3, {{"task_status", "paused"}});
    rows->addTask(4, {{"task_status", "running"}, {"computer_name", "OTHER"}, {"action_response", "Pending"}});
    rows->addTask(5, {{"task_status", "running"}, {"action_request", "Pause"}, {"action_response", "Pending"}});
    rows->addTask(6, {{"task_status", "running"}, {"task_label", "a/b"}});
    rows->addTask(7, {{"task_status", "new"}});
    rows->addTask(8, {{"task_status", "running"}});
    load();

    ASSERT_EQ(JobCollection.Count(), 4);
    const QList<int> expected = {1, 3, 5, 8};
    for (int i = 0; i < expected.size(); ++i) {
        clsJob* job = JobCollection.Item(QString("T%1").arg(i + 1));
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->settings.uID, expected[i]);
    }
    EXPECT_EQ(NextJobIndex, 5);
    EXPECT_TRUE(JobCollection.Item("T1")->tmrJob().isActive());
    EXPECT_FALSE(JobCollection.Item("T2")->tmrJob().isActive());  // paused
    EXPECT_FALSE(JobCollection.Item("T3")->tmrJob().isActive());  // Pause requested
    EXPECT_EQ(rows->response(4), "");                              // cleared, whatever the computer
    EXPECT_EQ(rows->response(5), "OK");                            // the job's pause answered it
    EXPECT_EQ(rows->status(5), "paused");
    EXPECT_EQ(rows->status(6), "cancelled");
    const QStringList lines = log();
    // Three resumes: tasks 1, 5 and 8, the running rows of this computer that got a job.
    EXPECT_EQ(hosttest::countContaining(lines, "Resuming running task"), 3);
    EXPECT_EQ(hosttest::countContaining(lines, "Cleared action_response of Pending"), 1);
    EXPECT_EQ(hosttest::countContaining(lines, "Error|6|Unable to create peak list cache folder"), 1);
    EXPECT_EQ(hosttest::countContaining(lines, "Error|2|(TVS1007) 6: Overflow"), 1);
}

// The client tells a cleared answer (the empty text) from no answer (Null).
TEST_P(HostOnBothEngines, RecoveryClearsALeftOverPendingToTheEmptyText) {
    // One row is paused here and the other completed on OTHER. Both are cleared, so the clearing
    // depends on neither status nor computer.
    rows->addTask(1, {{"task_status", "paused"}, {"action_response", "Pending"}});
    rows->addTask(2, {{"task_status", "completed"}, {"computer_name", "OTHER"}, {"action_response", "Pending"}});
    load();
    EXPECT_EQ(hosttest::countContaining(log(), "Cleared action_response of Pending"), 2);
    QSqlQuery q = rows->connection().query(
        "SELECT COUNT(*) FROM Sorvex_Tavrel_Tasks WHERE action_response IS NOT NULL AND action_response = ''");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
}

// Only a label that could lead out of PeakListRoot is refused: one holding
// a separator or NUL, or one that is "." or ".." itself.
TEST_P(HostOnBothEngines, LabelsWithDotsButNoWayOutGetTheirFolder) {
    struct Label {
        const char* text;
        bool accepted;
    };
    // Dots inside a label are allowed. Refused labels are "." and ".." themselves and any label
    // holding a separator.
    const QList<Label> labels = {{"Run 1..3", true}, {"..hidden", true}, {"end..", true}, {"a.b", true},
                                 {"..", false},      {".", false},       {"../up", false}, {"x/y", false}};
    int uid = 1;
    for (const Label& l : labels) rows->addTask(uid++, {{"task_label", l.text}});
    load();
    for (int u = 1; u < uid; ++u) rows->request(u, "Run");
    window->tmrRefresh_Timer();
    uid = 1;
    for (const Label& l : labels) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(rows->response(uid), l.accepted ? answer::OK : common::refusal(common::Refusal::NoPeakListCacheFolder));
        // An accepted label gets the folder "<uid> <label>", for example root + "/1 Run 1..3".
        EXPECT_EQ(QFileInfo(root + QStringLiteral("/%1 ").arg(uid) + l.text).isDir(), l.accepted);
        ++uid;
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/up"));
}

// Of two writers that both saw the request, only one takes it.
TEST_P(HostOnBothEngines, ARunRequestIsTakenByOneWriterOnly) {
    rows->addTask(1);
    rows->request(1, "Run");
    // A second connection to the same database plays another service that also saw the Run
    // request.
    platform::AdoConnection otherService;
    otherService.open(db.connectionString());
    load();
    // The first taker sets the row to running and answers OK. The second finds the request already
    // gone and gets false.
    EXPECT_TRUE(TaskStatusWriter::takeRunRequest(otherService, 1));
    EXPECT_FALSE(TaskStatusWriter::takeRunRequest(TaskDbConnection, 1));
    EXPECT_EQ(rows->status(1), "running");
    EXPECT_EQ(rows->response(1), "OK");
    // The row now says running but has no request, and this window never ran it, so the poll makes
    // no job for it.
    window->tmrRefresh_Timer();
    EXPECT_EQ(JobCollection.Count(), 0);  // nothing left to take
}

// The periodic look takes up a task it ran whose row says running again with
// no job (a backup put back), never a running row it did not run (another
// writer's, or one the next start takes up), nor one a request waits in.
TEST_P(HostOnBothEngines, ThePeriodicLookTakesUpOnlyTasksItRan) {
    rows->addTask(1);
    rows->request(1, "Run");
    load();
    window->tmrRefresh_Timer();
    ASSERT_NE(findJobOfTask(1), nullptr);
    // Task 1 was run by this window. Dropping its job leaves a running row that the periodic look
    // must take up again.
    discardJob(findJobOfTask(1));  // its job ended; the row says running again
    // Task 2 is running but was never run by this window, so the periodic look must leave it
    // alone.
    rows->addTask(2, {{"task_status", "running"}});
    // An interval of 1 ms lets the real timer fire repeatedly. waitUntil gives it up to 10000 ms
    // to remake the job of task 1.
    window->tmrRefresh().setInterval(1);
    window->tmrRefresh().start();
    EXPECT_TRUE(testsupport::waitUntil([&] { return findJobOfTask(1) != nullptr; }, 10000));
    window->tmrRefresh().stop();
    EXPECT_EQ(findJobOfTask(2), nullptr);
    EXPECT_EQ(hosttest::countContaining(log(), "|1|Resuming running task"), 1);
    // The only "Resuming running task" entry is that of task 1.
    EXPECT_EQ(hosttest::countContaining(log(), "Resuming running task"), 1);
}

TAVREL_ON_BOTH_ENGINES(HostOnBothEngines);

// Keys run from T1 to T32767. Here T1 is made first; then the counter at 32767 gives T32767 and
// wraps to 1. T1 is in use, so the wrapped job gets T2 and the counter ends at 3.
TEST_F(Host, JobCounterWrapsAndSkipsKeysInUse) {
    load();
    NextJobIndex = 1;
    clsJob* first = fileNewJob();
    NextJobIndex = 32767;
    clsJob* last = fileNewJob();
    clsJob* wrapped = fileNewJob();
    EXPECT_EQ(first->JobKey(), "T1");
    EXPECT_EQ(last->JobKey(), "T32767");
    EXPECT_EQ(wrapped->JobKey(), "T2");
    EXPECT_EQ(NextJobIndex, 3);
}

// In tray mode the window exists under its class and title. Sending the registered private message
// runs a poll before SendMessage returns, which is why task 1 is already answered when the call
// comes back.
TEST_F(Host, TrayWindowWakesThePollAndOffersExit) {
    rows->addTask(1);
    load(RunMode::SysTray);
    rows->request(1, "Run");
    const platform::HWND hwnd = platform::FindWindow(ServiceWindowClass, ServiceWindowTitle);
    ASSERT_NE(hwnd, 0u);
    long error = 0;
    const qintptr answered =
        platform::SendMessage(hwnd, platform::RegisterWindowMessage(PrivateMessageName), 0, 0, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(answered, -1);
    EXPECT_EQ(rows->response(1), "OK");  // polled before the message was answered

    ASSERT_NE(window->mnuPopUp(), nullptr);
    EXPECT_EQ(window->modSysTray_WindowProc(TrayCallbackMessage, 0, 513), 0);  // left button: nothing
    EXPECT_FALSE(window->mnuPopUp()->isVisible());
    // Only the right-button value opens the pop-up menu; it returns -1 where the ignored click
    // returned 0.
    EXPECT_EQ(window->modSysTray_WindowProc(TrayCallbackMessage, 0, TrayRightButtonDown), -1);
    EXPECT_TRUE(window->mnuPopUp()->isVisible());
    const QList<QAction*> items = window->mnuPopUp()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "Exit");
    // Triggering Exit unloads the window asynchronously, hence the wait of up to 2000 ms.
    items[0]->trigger();
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->unloaded(); }, 2000));
}

TEST_F(Host, SecondInstanceEndsAtOnce) {
    load();
    frmMain second(frmMain::Options{RunMode::Debug, true, false});
    const qint64 logSize = QFileInfo(home.file(kEventLogFileName)).size();
    EXPECT_FALSE(second.Form_Load());
    // The event log keeps its size, so a second instance writes nothing before it ends, not even
    // the start-up banner.
    EXPECT_EQ(QFileInfo(home.file(kEventLogFileName)).size(), logSize);
}

TEST_F(Host, DatabaseWithoutTablesIsRefusedWithItsMessage) {
    // This database has no tables. The saved settings are pointed at it, replacing those SetUp
    // wrote.
    testsupport::TestDatabase empty(testsupport::DbEngine::Sqlite);
    hosttest::saveSettings(sim.baseUrl(), empty.connectionString(), root);
    window = std::make_unique<frmMain>(frmMain::Options{RunMode::Debug, true, false});
    EXPECT_FALSE(window->Form_Load());
    const QStringList lines = log();
    EXPECT_EQ(hosttest::countContaining(lines, "Cannot retrieve data from current task database. Modify the connection "
                                               "settings or create a new database. Error number 80040E37"),
              1);
    // Even a refused start ends with the shut-down banner as the last log line.
    EXPECT_TRUE(lines.last().contains("Sorvex Tavrel Service Shut Down"));
}

}  // namespace
