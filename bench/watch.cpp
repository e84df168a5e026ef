// A "monitor" task on a large folder tree: how much CPU the idle watch spends
// and how long until new files arriving in the tree have their rows, on the
// product's default tick, with the product's default MonitorActionDelay and
// with a 10 s one. The tree's files were recorded by an earlier run of the
// task (their rows exist, as after a restart), so the job starts by taking
// them as known.
//
//   watch [--files N] [--new M] [--per-folder K] [--idle S] [--delay D] [--rounds R] [--no-notify]
//
// N files in folders of K files (default 100,000 in folders of 1,000), M new
// files per round (default 100), S seconds of each idle round (default: one
// delay, at least 20), D one MonitorActionDelay in seconds instead of both,
// R rounds of each figure (default and least 3).
#include "BenchReport.h"

#include "clientcore/TaskDbSchema.h"
#include "common/Preferences.h"
#include "jobs/ImportStepsImpl.h"
#include "jobs/JobCollection.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "platform/testsupport/TestDatabase.h"
#include "search/JobSession.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace common::preferencevalues;

using namespace tavrelsvc;

namespace {

// The server side is not measured: login succeeds and nothing is submitted.
class NoServer : public JobSearchSteps {
public:
    bool ServerReachable() override { return true; }
    bool SorvexLogin(SearchStepTools& t) override {
        session(t.settings).setSessionID(QStringLiteral("bench"));
        return true;
    }
    bool CheckSessionPermitted(SearchStepTools&) override { return true; }
    void FindTaskUser(SearchStepTools&) override {}
    void Logout() override {}
    bool BuildSearchForm(SearchStepTools&) override { return true; }
    QString GetFormValue(const SearchStepTools&, const QString&, const QString& d) override { return d; }
    platform::Done BuildSearchTitle(SearchStepTools&, const QString&) override { return {}; }
    void FilterStopMasses(SearchStepTools&) override {}
    void SubmitSearch(SearchStepTools& t) override { t.job.PauseTask(PauseReason(QStringLiteral("bench"))); }
    void SearchRunning(SearchStepTools& t) override { t.job.PauseTask(PauseReason(QStringLiteral("bench"))); }
};

constexpr double kIdleGoalPercent = 1.0;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

long rowCount() {
    QSqlQuery q = TaskDbConnection.query(QStringLiteral("SELECT COUNT(*) FROM Sorvex_Tavrel_Files"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

int intOption(const QStringList& args, const QString& name, int fallback) {
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

struct Options {
    int files = 100000;
    int arriving = 100;
    int perFolder = 1000;
    int idleSeconds = 0;  // 0: one delay, at least 20
    bool notify = true;
    int rounds = bench::kMinRounds;
    QList<int> delays = {MonitorActionDelay, 10};  // the product's default, and a short one
};

Options readOptions(const QStringList& args) {
    Options o;
    o.files = intOption(args, QStringLiteral("--files"), o.files);
    o.arriving = intOption(args, QStringLiteral("--new"), o.arriving);
    o.perFolder = std::max(1, intOption(args, QStringLiteral("--per-folder"), o.perFolder));
    o.idleSeconds = intOption(args, QStringLiteral("--idle"), 0);
    o.notify = !args.contains(QStringLiteral("--no-notify"));
    o.rounds = std::max(bench::kMinRounds, intOption(args, QStringLiteral("--rounds"), bench::kMinRounds));
    if (args.contains(QStringLiteral("--delay"))) o.delays = {intOption(args, QStringLiteral("--delay"), 10)};
    return o;
}

// The tree's files, each with the row an earlier run of the task left.
bool makeRecordedTree(const QString& tree, const Options& o) {
    TaskDbConnection.beginTrans();
    for (int i = 0; i < o.files; ++i) {
        const QString folder = tree + QStringLiteral("/d%1").arg(i / o.perFolder);
        if (i % o.perFolder == 0) QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/f%1.raw").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("x");
        TaskDbConnection.execute(QStringLiteral("INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, "
                                                "next_action) VALUES (?, 1, ?, ?)"),
                                 {i + 1, path, QDateTime(QDate(1899, 12, 30), QTime(0, 0))});
    }
    TaskDbConnection.commitTrans();
    return true;
}

// The monitor task's row, watching `tree` with the parameter set `par`.
void addTaskRow(const QString& par) {
    QFile(par).open(QIODevice::WriteOnly);
    TaskDbConnection.execute(
        QStringLiteral("INSERT INTO Sorvex_Tavrel_Tasks (task_UID, task_label, parameter_set, import_filter, "
                       "schedule_type, start_time, task_status, computer_name) VALUES (1, 'watch', ?, "
                       "'--- None ---', 'monitor', ?, 'running', ?)"),
        {par, QDateTime::currentDateTime(), LocalComputerName});
    TasksRecordset.openTable(TaskDbConnection, QStringLiteral("Sorvex_Tavrel_Tasks"));
}

// The job of the task row, filed in JobCollection as the host files it.
clsJob* startJob(const std::shared_ptr<JobImportStepsImpl>& importSteps, const QString& tree, const QString& par) {
    auto* job = new clsJob(JobParts{std::make_unique<NoServer>(), importSteps->forAnotherJob()});
    JobCollection.Add(job, job->JobKey());
    ++NextJobIndex;
    common::TaskSettings settings;
    settings.uID = 1;
    settings.task_label = QStringLiteral("watch");
    settings.parameter_set = par;
    settings.monitor_directory = tree;
    settings.monitor_filename = QStringLiteral("*.raw");
    settings.sub_directories = clsJob::True;
    settings.import_filter = QStringLiteral("--- None ---");
    settings.schedule_type = QStringLiteral("monitor");
    job->setSettings(std::move(settings));
    job->set_Status(QStringLiteral("running"));
    job->setServerUrl(QStringLiteral("http://127.0.0.1:9/"));
    return job;
}

// First due tick: the rows are read as known items and the tree is walked.
void firstTick(clsJob& job, int delay, long rows) {
    QElapsedTimer timer;
    timer.start();
    const double cpuAtStart = cpuSeconds();
    job.Take_Action();
    bench::note(QStringLiteral("MonitorActionDelay %1 s: first tick (read %2 rows, walk the tree) %3 ms wall, %4 ms CPU")
                    .arg(delay)
                    .arg(rows)
                    .arg(timer.nsecsElapsed() / 1e6, 0, 'f', 0)
                    .arg((cpuSeconds() - cpuAtStart) * 1000, 0, 'f', 0));
    if (rowCount() != rows) bench::note(QStringLiteral("%1 rows after the first tick, %2 expected").arg(rowCount()).arg(rows));
}

// Idle rounds of one delay each (at least 20 s), so each holds the slow
// rescan that follows a delay.
void idleRounds(const Options& o, int delay) {
    const int idleSeconds = o.idleSeconds > 0 ? o.idleSeconds : std::max(20, delay);
    std::vector<double> idle;
    for (int round = 0; round < o.rounds; ++round) {
        const double idleStart = cpuSeconds();
        runEventLoop(idleSeconds * 1000);
        idle.push_back(100.0 * (cpuSeconds() - idleStart) / idleSeconds);
    }
    bench::figure(QStringLiteral("idle watch of %1 files, MonitorActionDelay %2 s").arg(o.files).arg(delay), idle,
                  bench::fixed(2, QStringLiteral("% of one core")), QStringLiteral("< %1% of one core").arg(kIdleGoalPercent),
                  bench::below(kIdleGoalPercent), QStringLiteral("rounds of %1 s").arg(idleSeconds));
}

// New files arrive in the tree: found at the latest by the slow rescan that
// follows the delay. `rows` is the count of rows before and after.
void arrivalRounds(const Options& o, const QString& tree, int run, int delay, long& rows) {
    const int limitSeconds = delay + 2 * TimerTick;
    std::vector<double> foundSeconds, missing;
    QElapsedTimer timer;
    for (int round = 0; round < o.rounds; ++round) {
        timer.start();
        for (int i = 0; i < o.arriving; ++i) {
            const QString folder = tree + QStringLiteral("/d%1").arg((i * 7 + round) % std::max(1, o.files / o.perFolder));
            QFile f(folder + QStringLiteral("/new%1-%2-%3.raw").arg(run).arg(round).arg(i));
            if (f.open(QIODevice::WriteOnly)) f.write("new data");
        }
        rows += o.arriving;
        while (rowCount() < rows && timer.elapsed() < 3 * limitSeconds * 1000) runEventLoop(20);
        foundSeconds.push_back(timer.nsecsElapsed() / 1e9);
        missing.push_back(double(rows - rowCount()));
        rows = rowCount();
    }
    const QString arrived = QStringLiteral("%1 new files, MonitorActionDelay %2 s").arg(o.arriving).arg(delay);
    bench::figure(arrived + QStringLiteral(": all have rows within"), foundSeconds, bench::fixed(1, QStringLiteral(" s")),
                  QStringLiteral("<= %1 s").arg(limitSeconds), bench::everyRound(bench::atMost(limitSeconds)));
    bench::figure(arrived + QStringLiteral(": files left without a row"), missing, bench::fixed(0), QStringLiteral("0"),
                  bench::exactly(0));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = readOptions(app.arguments());

    QTemporaryDir home;
    ProgramFolder = home.path();
    LockedOutDelay = 3600;  // rows are made, never searched, while measuring
    EventLogStream::open(home.filePath(kEventLogFileName));

    testsupport::TestDatabase db{testsupport::DbEngine::Sqlite};
    TaskDbConnection.open(db.connectionString());
    if (!tavrel::modGlobal_CreateTaskDatabase(TaskDbConnection)) return 1;
    prepareNextKeyCommands();

    const QString tree = home.filePath(QStringLiteral("inbox"));
    QElapsedTimer timer;
    timer.start();
    if (!makeRecordedTree(tree, o)) return 1;
    const QString par = home.filePath(QStringLiteral("task.par"));
    addTaskRow(par);
    bench::note(QStringLiteral("tree: %1 files in folders of %2, made in %3 s; tick %4 s; notifications %5")
                    .arg(o.files)
                    .arg(o.perFolder)
                    .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 1)
                    .arg(TimerTick)
                    .arg(o.notify ? "on" : "off"));

    const auto importSteps =
        std::make_shared<JobImportStepsImpl>(o.notify ? WatchOptions{} : WatchOptions::withoutNotifications());
    NextJobIndex = 1;
    long rows = o.files;
    for (int run = 0; run < o.delays.size(); ++run) {
        const int delay = o.delays[run];
        MonitorActionDelay = static_cast<qint16>(delay);
        clsJob* job = startJob(importSteps, tree, par);
        const QString key = job->JobKey();
        firstTick(*job, delay, rows);
        idleRounds(o, delay);
        arrivalRounds(o, tree, run, delay, rows);
        job->stopTimer();
        JobCollection.Remove(key);
        runEventLoop(100);  // the job goes with its watch
    }
    JobCollection.clear();
    TasksRecordset.close();
    TaskDbConnection.close();
    EventLogStream::close();
    return 0;
}
