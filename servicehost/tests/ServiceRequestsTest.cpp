// Requests answered by the real TavrelService program, on SQLite and on
// PostgreSQL: every answer comes through the client's wake-up, with the
// polling interval at 60 seconds.
#include "ServiceProgram.h"

#include "platform/SystemNames.h"
#include "servicehost/TaskAnswers.h"

#include <QFileInfo>

#include <csignal>

using hosttest::ServiceProgram;
using namespace tavrelsvc;

namespace {

// Each test gets a fresh ServiceHome for the engine it runs on, and a test whose home cannot be
// prepared is skipped with the reason prepare() returns.
class ServiceRequests : public ::testing::TestWithParam<testsupport::DbEngine> {
protected:
    void SetUp() override {
        const QString skip = env.prepare();
        if (!skip.isEmpty()) GTEST_SKIP() << qPrintable(skip);
        // Registration must succeed before any test body starts a service; the ASSERT ends the
        // test here otherwise.
        ASSERT_EQ(hosttest::runSwitch({"-install", "-silent"}), 0);
    }
    hosttest::TaskRows& rows() { return *env.rows; }
    // Reads the event log again on every call, so a test that needs lines written later calls it
    // again rather than reusing an earlier list.
    QStringList log() const { return hosttest::eventLog(env.home.path()); }

    // Built from GetParam() when the fixture is constructed, before SetUp runs, so every member
    // sees the engine of the current instantiation.
    hosttest::ServiceHome env{GetParam()};
};

TEST_P(ServiceRequests, RunPauseResumeCancelOfOneTask) {
    ServiceProgram service(env.home.path(), "LABPC");
    ASSERT_TRUE(service.start());
    rows().addTask(1);
    struct Step {
        const char* word;
        QString answer;
        const char* status;
    };
    // Each step gives the answer expected and the status the row must then hold; a refused word
    // leaves the status unchanged, e.g. step 4, Cancel on a running task, answers CancelNotPaused
    // and the task stays running.
    const QList<Step> steps = {
        {"Run", answer::OK, "running"},
        {"Pause", answer::OK, "paused"},
        {"Resume", answer::OK, "running"},
        {"Cancel", common::refusal(common::Refusal::CancelNotPaused), "running"},
        {"Resume", common::refusal(common::Refusal::ResumeNotPaused), "running"},
        {"Pause", answer::OK, "paused"},
        {"Pause", common::refusal(common::Refusal::PauseNotRunning), "paused"},
        {"Run", common::refusal(common::Refusal::NotNew), "paused"},
        {"Cancel", answer::OK, "cancelled"},
        {"Resume", common::refusal(common::Refusal::ResumeNotPaused), "cancelled"},
        {"Pause", common::refusal(common::Refusal::PauseNotRunning), "cancelled"},
    };
    // Numbers the steps from 1 in the trace, so a failure names the step, e.g. "step 4: Cancel".
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(QString("step %1: %2").arg(++n).arg(s.word).toStdString());
        env.ask(1, s.word);
        EXPECT_EQ(rows().response(1), s.answer);
        EXPECT_EQ(rows().status(1), s.status);
        // The request column is empty again after every answer, accepted or refused.
        EXPECT_TRUE(rows().requestWord(1).isNull());
    }
    // Only accepted words are logged: Run once, Pause at steps 2 and 6, Resume at step 3 and
    // Cancel at step 9; the seven refusals add no "Error|" line.
    const QStringList lines = log();
    EXPECT_EQ(hosttest::countContaining(lines, "|1|Starting new task"), 1);
    EXPECT_EQ(hosttest::countContaining(lines, "|1|Task paused"), 2);
    EXPECT_EQ(hosttest::countContaining(lines, "|1|Task resumed by user"), 1);
    EXPECT_EQ(hosttest::countContaining(lines, "|1|Task cancelled by user"), 1);
    EXPECT_EQ(hosttest::countContaining(lines, "Error|"), 0) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(service.running());
}

// One "Run" refusal case: a trace name, the columns that differ from a default task row, and the
// exact answer expected.
struct Refusal {
    const char* name;
    QVariantMap row;
    QString answer;
};

// Every refusal of a "Run" this machine can reach; the vendor components are
// not installed here, so their probes refuse tasks that need them.
TEST_P(ServiceRequests, RunRefusalsAnsweredInOnePoll) {
    ServiceProgram service(env.home.path(), "LABPC");
    ASSERT_TRUE(service.start());
    // Tasks 100 (running) and 101 (paused) are the followers that the fu_task values "100 Task
    // 100" and "101 Task 101" point to.
    rows().addTask(100, {{"task_status", "running"}});
    rows().addTask(101, {{"task_status", "paused"}});
    const QVariantMap fu = {{"follow_up", 1}, {"fu_move", 1}};
    // Takes base by value and overwrites it with each key of more, so the shared fu map is never
    // changed.
    const auto with = [](QVariantMap base, const QVariantMap& more) {
        for (auto it = more.begin(); it != more.end(); ++it) base[it.key()] = it.value();
        return base;
    };
    const QList<Refusal> cases = {
        {"status completed", {{"task_status", "completed"}}, common::refusal(common::Refusal::NotNew)},
        {"follower missing", with(fu, {{"fu_task", "555 gone"}}), common::refusal(common::Refusal::FollowerMissing)},
        {"follower paused", with(fu, {{"fu_task", "101 Task 101"}}), common::refusal(common::Refusal::FollowerNotRunning)},
        {"fu_task Null", with(fu, {{"fu_task", QVariant()}}), common::refusal(common::Refusal::FollowerUndefined)},
        {"batch without files", {{"schedule_type", "now"}}, common::refusal(common::Refusal::NoDataFiles)},
        {"no parameter file", {{"parameter_set", "/nonexistent/x.par"}}, common::refusal(common::Refusal::NoParameterFile)},
        {"no LCQ program", {{"import_filter", "ThermoFinnigan LCQ / DECA RAW file"}}, common::refusal(common::Refusal::NoLcqProgram)},
        {"WIFF library not installed", {{"import_filter", "AB | MDS Sciex Analyst .WIFF file"}}, common::refusal(common::Refusal::NoAnalystLibrary)},
        {"Data Explorer not installed", {{"import_filter", "Data Explorer (Voyager) MS data"}}, common::refusal(common::Refusal::NoDataExplorer)},
        {"underscore in label", {{"task_label", "a_b"}}, common::refusal(common::Refusal::CommaOrUnderscoreInLabel)},
        {"Quellmark not installed", {{"import_filter", "Sorvex Quellmark"}}, common::refusal(common::Refusal::NoQuellmark)},
        {"label leaving the root", {{"task_label", "../x"}}, common::refusal(common::Refusal::NoPeakListCacheFolder)},
        {"TS2Sorvex not installed", {{"import_filter", "AB 4000 Series TS2Sorvex"}}, common::refusal(common::Refusal::NoTS2Sorvex)},
    };
    // The 13 cases take uids 200 to 212; after the loop uid is 213, which is the one accepted row.
    const int first = 200;
    int uid = first;
    for (const Refusal& c : cases) rows().addTask(uid++, c.row);
    rows().addTask(uid, with(fu, {{"fu_task", "100 Task 100"}}));  // accepted
    // The bound is inclusive so the accepted row at uid is asked too; all 14 requests are in place
    // before the single wake-up.
    for (int u = first; u <= uid; ++u) rows().request(u, "Run");
    // With polling at 60 seconds, this one wake-up must answer every row.
    ASSERT_TRUE(hosttest::wakeService());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(rows().response(first + i), cases[i].answer);
        EXPECT_TRUE(rows().requestWord(first + i).isNull());
        EXPECT_NE(rows().status(first + i), "running");
    }
    EXPECT_EQ(rows().response(uid), answer::OK);
    // Only the accepted follow-up of running task 100 starts a task.
    EXPECT_EQ(hosttest::countContaining(log(), "Starting new task"), 1);
}

// A row that is refused and also holds a value its column cannot hold gets
// the refusal; the follow-up columns the checks look at report their value
// at once, before the checks after them; any other such value is reported
// after every check has passed (the first in the row's column order), once
// the peak-list folder is made. Only SQLite keeps a value its column's type
// cannot hold, so these rows exist on SQLite alone.
class RunChecksOnStoredValues : public ServiceRequests {};

TEST_P(RunChecksOnStoredValues, RefusalsComeBeforeAnUnreadableValue) {
    ServiceProgram service(env.home.path(), "LABPC");
    ASSERT_TRUE(service.start());
    rows().addTask(100, {{"task_status", "running"}});
    const QVariantMap fu = {{"follow_up", 1}, {"fu_move", 1}, {"fu_task", "100 Task 100"}};
    // Used as the one unreadable value throughout; on its own it yields the overflowed answer
    // ("unreadable" case).
    const QVariantMap overflow = {{"search_priority", 70000}};
    const auto with = [](QVariantMap base, const QVariantMap& more) {
        // QVariantMap::insert(map) overwrites keys already in base, so later maps win, e.g.
        // fu_task "555 gone" replaces fu's "100 Task 100".
        base.insert(more);
        return base;
    };
    const QString overflowed = "Error 6: Overflow";
    const QString mismatch = "Error 13: Type mismatch";
    struct Case {
        const char* name;
        QVariantMap row;
        QString answer;
        // Whether the folder qpl/"<uid> <label>" exists after the poll; true only where every
        // check was passed.
        bool folderMade;
    };
    const QList<Case> cases = {
        {"good row", {}, answer::OK, true},
        {"good follow-up", fu, answer::OK, true},
        {"unreadable", overflow, overflowed, true},
        {"no number", {{"fu_score", "many"}}, mismatch, true},
        {"first unreadable column", with(overflow, {{"fu_score", "many"}}), mismatch, true},
        {"not new and unreadable", with(overflow, {{"task_status", "completed"}}), common::refusal(common::Refusal::NotNew), false},
        {"comma and unreadable", with(overflow, {{"task_label", "a,b"}}), common::refusal(common::Refusal::CommaOrUnderscoreInLabel), false},
        {"follower missing and unreadable", with(with(fu, overflow), {{"fu_task", "555 gone"}}), common::refusal(common::Refusal::FollowerMissing), false},
        {"no files and unreadable", with(overflow, {{"schedule_type", "now"}}), common::refusal(common::Refusal::NoDataFiles), false},
        {"no parameter file and unreadable", with(overflow, {{"parameter_set", "/nonexistent/x.par"}}), common::refusal(common::Refusal::NoParameterFile), false},
        {"no Quellmark and unreadable", with(overflow, {{"import_filter", "Sorvex Quellmark"}}), common::refusal(common::Refusal::NoQuellmark), false},
        {"label leaving the root and unreadable", with(overflow, {{"task_label", "../x"}}), common::refusal(common::Refusal::NoPeakListCacheFolder), false},
        {"follow_up overflows before the file check", {{"follow_up", 70000}, {"schedule_type", "now"}}, overflowed, false},
        {"follow_up no number before the file check", {{"follow_up", "often"}, {"schedule_type", "now"}}, mismatch, false},
        {"follow_up before an earlier unreadable column", {{"follow_up", 70000}, {"start_time", "someday"}}, overflowed, false},
        {"fu_move of a follow-up", {{"follow_up", 1}, {"fu_move", 70000}, {"schedule_type", "now"}}, overflowed, false},
        {"fu_move without a follow-up", {{"follow_up", 0}, {"fu_move", 70000}, {"schedule_type", "now"}}, common::refusal(common::Refusal::NoDataFiles), false},
        {"fu_move without a follow-up, after the checks", {{"follow_up", 0}, {"fu_move", 70000}}, overflowed, true},
    };
    const int first = 200;
    // The 18 cases take uids 200 to 217; all are requested before one wake-up.
    for (int i = 0; i < cases.size(); ++i) rows().addTask(first + i, cases[i].row);
    for (int i = 0; i < cases.size(); ++i) rows().request(first + i, "Run");
    ASSERT_TRUE(hosttest::wakeService());
    int errors = 0;
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int uid = first + i;
        EXPECT_EQ(rows().response(uid).toStdString(), cases[i].answer.toStdString());
        EXPECT_TRUE(rows().requestWord(uid).isNull());
        const QVariantMap& row = cases[i].row;
        // An accepted row must be running; any other keeps its stored task_status, "new" where the
        // case sets none.
        EXPECT_EQ(rows().status(uid), cases[i].answer == answer::OK ? "running" : row.value("task_status", "new").toString());
        // The label defaults to "Task <uid>", so the good row at uid 200 is expected at qpl/200
        // Task 200, and "label leaving the root" looks for qpl/211 ../x.
        const QString label = row.value("task_label", QString("Task %1").arg(uid)).toString();
        EXPECT_EQ(QFileInfo(env.home.file(QString("qpl/%1 %2").arg(uid).arg(label))).isDir(), cases[i].folderMade);
        // Counts each expected answer that begins "Error " but not "Error 9"; here the overflow
        // and type-mismatch cases at indexes 2, 3, 4, 12, 13, 14, 15 and 17, so 8, and each must
        // leave one TVS1004 line.
        errors += cases[i].answer.startsWith("Error ") && !cases[i].answer.startsWith("Error 9") ? 1 : 0;
    }
    const QStringList lines = log();
    // Only the good row and the good follow-up are accepted, so exactly two tasks start.
    EXPECT_EQ(hosttest::countContaining(lines, "Starting new task"), 2);
    EXPECT_EQ(hosttest::countContaining(lines, "(TVS1004) "), errors) << qPrintable(lines.join('\n'));
}

// Only SQLite keeps the unreadable values these rows need, so this suite is instantiated for it
// alone.
INSTANTIATE_TEST_SUITE_P(Engines, RunChecksOnStoredValues, ::testing::Values(testsupport::DbEngine::Sqlite),
                         [](const auto& info) { return testsupport::engineName(info.param); });

// SIGKILL leaves a running task, a paused one and one paused on request;
// the next start makes each a job again and answers nothing twice.
TEST_P(ServiceRequests, KilledWhileTasksRunThenStartedAgain) {
    // All three rows exist before the first service starts; task 2 is paused without this service
    // ever having run it.
    rows().addTask(1);
    rows().addTask(2, {{"task_status", "paused"}});
    rows().addTask(3);
    {
        ServiceProgram service(env.home.path(), "LABPC");
        ASSERT_TRUE(service.start());
        env.ask(1, "Run");
        env.ask(3, "Run");
        env.ask(3, "Pause");
        ASSERT_EQ(rows().status(3), "paused");
        // SIGKILL gives the service no shutdown: its jobs and its lock are left as they were.
        service.signal(SIGKILL);
        ASSERT_TRUE(service.waitForExit());
    }
    ServiceProgram again(env.home.path(), "LABPC");
    ASSERT_TRUE(again.start());  // the killed service's lock is taken over
    QStringList lines = log();
    // Task 1, running when killed, is resumed once at start.
    EXPECT_EQ(hosttest::countContaining(lines, "|1|Resuming running task"), 1);
    // Still only the two starts from before the kill (tasks 1 and 3): the restart starts nothing
    // new, and task 1's answer is the OK it already had.
    EXPECT_EQ(hosttest::countContaining(lines, "Starting new task"), 2);
    EXPECT_EQ(rows().response(1), answer::OK);

    // Each task has its job again: the requests reach the job, not the "no job" answer.
    struct Ask {
        int uid;
        const char* word;
        const char* status;
    };
    for (const Ask& a : {Ask{1, "Pause", "paused"}, Ask{2, "Resume", "running"}, Ask{3, "Cancel", "cancelled"}}) {
        SCOPED_TRACE(a.word);
        env.ask(a.uid, a.word);
        EXPECT_EQ(rows().response(a.uid), answer::OK);
        EXPECT_EQ(rows().status(a.uid), a.status);
    }
    lines = log();
    EXPECT_EQ(hosttest::countContaining(lines, "Starting new task"), 2);
    // No TVS1003 line appears while the restarted service answers these requests.
    EXPECT_EQ(hosttest::countContaining(lines, "(TVS1003)"), 0) << qPrintable(lines.join('\n'));
}

// Two services of one computer name on one task database (two machines of
// one name, or two program folders) would take the same tasks: the second
// says so and stops, until the first is gone.
TEST_P(ServiceRequests, OneServicePerComputerNameWorksADatabase) {
    // The first service holds computer name LABPC on this task database.
    ServiceProgram first(env.home.path(), "LABPC");
    ASSERT_TRUE(first.start());

    testsupport::TempHome other;  // a second program folder on the same database
    QDir().mkpath(other.file("qpl"));
    hosttest::saveSettings(env.sim.baseUrl(), env.db.connectionString(), other.file("qpl"), 60);
    const QByteArray previousComputer = qgetenv("COMPUTERNAME");
    qputenv("COMPUTERNAME", "labpc");  // names compare without letter case
    QString err;
    // The environment is put back right after the run, whatever its outcome, so later tests see
    // the computer name they started with.
    const int status = hosttest::runSwitch({"-debug"}, &err);
    qputenv("COMPUTERNAME", previousComputer);
    EXPECT_NE(status, 0);
    // The refusal names the user and the process id of the service already working, with the name
    // in upper case as the first one holds it.
    const QString refusal = QStringLiteral("Another Sorvex Tavrel Service (%1 (process %2, TavrelService)) works on this "
                                           "task database for computer LABPC; this one stops")
                                .arg(platform::userName())
                                .arg(first.pid());
    EXPECT_TRUE(err.contains(refusal)) << qPrintable(err);
    // The refused run writes its refusal into its own folder's event log once and never logs a
    // connection notice.
    EXPECT_EQ(hosttest::countContaining(hosttest::eventLog(other.path()), refusal), 1);
    EXPECT_EQ(hosttest::countContaining(hosttest::eventLog(other.path()), "Connected to "), 0);

    // Another computer's service works beside it ...
    {
        // Same database, another computer name: it starts and ends normally beside the first.
        ServiceProgram otherComputer(other.path(), "OTHERPC");
        EXPECT_TRUE(otherComputer.start());
        otherComputer.signal(SIGTERM);
        EXPECT_TRUE(otherComputer.waitForExit());
    }
    // ... and the lock goes with the service that held it, however it ended.
    first.signal(SIGKILL);
    ASSERT_TRUE(first.waitForExit());
    ServiceProgram second(other.path(), "LABPC");
    EXPECT_TRUE(second.start());
    EXPECT_TRUE(second.running());
}

// Instantiates ServiceRequests for the engines the macro names.
TAVREL_ON_BOTH_ENGINES(ServiceRequests);

}  // namespace
