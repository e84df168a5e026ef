// The service with many running "monitor" tasks, each watching an empty folder
// of its own, on the product's default tick and delays, and with many "now"
// tasks searched on sorvex-sim:
//   service_poll [TASKS [SEARCHES [MANY]]] [--baseline BIN] [--without-indexes]
// TASKS monitor tasks (default 1,000), SEARCHES "now" tasks (default 3,000),
// MANY "now" tasks more (on SQLite; 0 leaves them out; by default 10,000, or
// as many times SEARCHES as 10,000 is 3,000 when SEARCHES is given, so a
// small run is small throughout);
// BIN is the bin folder of another build (the release to keep up with), whose
// service is measured on the same searches in the same run, its rounds taken
// in turn with ours, on a task database without the indexes beyond the
// primary keys, as that code made it. --without-indexes makes every database
// so (a run of the bench from the other build's tree measures that code
// throughout). Prints, on SQLite
// and (when TAVREL_TEST_PG is set) on PostgreSQL: the start-up with recovery
// of TASKS running tasks to the first Run answered after it, and its ratio
// to the start-up with fewer tasks (1,000, or a tenth of TASKS at 1,000 and
// below); a Run request from the client's wake-up to its "OK" while the jobs
// are at rest (and its ratio to the same at fewer tasks), while they tick
// and with 100,000 tasks in the table; the CPU of the idle service; and the
// searches finished per minute with the CPU of the service and of the server
// per search, with and without 100,000 older file and result rows, each round
// a whole run of the SEARCHES tasks, and the statements the service ran on its
// task database per search (counted from outside it by libbench_statements.so,
// loaded into ours and the baseline's alike; printed, not judged); and the
// searches finished per minute of MANY tasks. The CPU per search of the
// service and of the server may be at most 1.1 times the baseline's highest. The searches a minute are held against the baseline's in the
// same run (at least its slowest round: the same build on both sides stays
// within its rounds' spread; a service with more tasks degrades, never
// collapses, and MANY tasks make no fewer a minute than the baseline makes of
// SEARCHES), or without --baseline against twice the figure the code before
// the scale work measured (1,219 a minute at 3,000 tasks on the same kind of
// machine, over a stretch of its run: --baseline compares like with like).
// The goals are set for the default sizes (1,000 monitor tasks, 100,000
// tasks in the table, 3,000 searches over 100,000 older rows): a smaller run
// makes its table and its history smaller in the same measure (a hundred
// table rows and about 33 older tasks for each task or search; TASKS and
// SEARCHES are at least 1) and prints those figures "not judged" with the
// size it ran (a run with --baseline judges its searches against the
// baseline's at the same size). A figure that was not measured (a service or
// baseline that did not start, a round that did not finish, a baseline that
// measured nothing) is an error of the run: its line is never "met", the
// reasons are listed at the end and the exit status is 1. A run that
// measured every figure exits 3 when one of them is MISSED (they are listed
// at the end), 0 when every one is met or not judged at the size it ran; a
// command line or a baseline folder it cannot use exits 2 before anything is
// measured. A baseline's start is given no longer than three times the
// slowest start of ours at the same size (at least 30 s); every process
// the bench starts, with its children, is stopped when the bench ends.
// BENCH_SKIP_MONITOR or BENCH_SKIP_SEARCH set leaves out the monitor tasks'
// or the searches' figures; BENCH_KEEP keeps the bench's program folder.
// Run from the build tree (needs bin/TavrelService and bin/sorvex-sim; BIN
// needs its TavrelService, which runs against this tree's sorvex-sim).
#include "ServiceBench.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr int kDefaultTasks = 1000;
constexpr int kDefaultSearches = 3000;
constexpr int kDefaultManySearches = 10000;
constexpr int kRestRequests = 20;
constexpr int kStartRounds = bench::kMinRounds;
constexpr double kAnswerGoalMs = 100;
constexpr double kRecoveryGoalMs = 5000;
constexpr double kRecoveryRatioGoal = 12;  // for ten times the tasks: linear, with room
constexpr double kRunRatioGoal = 2;        // ten times the tasks: flat
constexpr int kTableTasks = 100000;        // the long history a Run is timed on
constexpr double kIdleGoalPercent = 0.5;
constexpr double kSettledPercent = 5;  // of one core: the service has done what it had to
constexpr int kHistoryTasks = 10000;       // each with ten files and ten results
constexpr int kHistoryRowsPerTask = 10;
constexpr double kHistoryCostGoal = 1.5;
constexpr double kSearchGainGoal = 2;       // over the code before the scale work
constexpr double kBaselineGoal = 1;         // over the release given by --baseline
constexpr double kSimCostGoal = 1.1;       // the server's cost per search may not grow
constexpr double kServiceCostGoal = 1.1;   // nor the service's, by more than a tenth
// The searching tasks tick every second, so that they always have more to
// do than the service gets through: the figure is what the service can do.
constexpr int kSearchTickSeconds = 1;
// The first ticks of all the tasks may come before any search ends.
constexpr int kStalledMs = 300000;
// What the code before this bench's goals measured on its first machine at
// 3,000 searches (searches a minute; CPU milliseconds of the server per
// search), for a run without --baseline.
constexpr double kRecordedSearchesPerMinute = 1219;
constexpr double kRecordedSimMsPerSearch = 3.0;

using bench::ServiceBench;

// Every figure goes through here, so that one that was not measured is
// remembered as an error of the run, with its reason, whatever its line says.
struct Run {
    QStringList errors;
    QStringList missed;  // measured, and its goal not met

    void figure(const QString& what, const std::vector<double>& rounds, const std::function<QString(double)>& show,
                const QString& goalText, const bench::Goal& goal, const QString& detail = QString(),
                const QString& failure = QString()) {
        const bool met = bench::figure(what, rounds, show, goalText, goal, detail, failure);
        if (const QString e = bench::runError(rounds, goal, failure); !e.isEmpty()) error(what, e);
        else if (!met) missed << what.simplified();
    }
    void error(const QString& what, const QString& reason) { errors << what.simplified() + QStringLiteral(": ") + reason; }
};

std::vector<double> answered(const std::vector<double>& ms) {
    std::vector<double> out;
    std::copy_if(ms.begin(), ms.end(), std::back_inserter(out), [](double v) { return v >= 0; });
    return out;
}

QString lost(const std::vector<double>& ms, const QString& what) {
    return std::any_of(ms.begin(), ms.end(), [](double v) { return v < 0; }) ? what : QString();
}

QString thousands(int n) { return QLocale(QLocale::English).toString(n); }

// What the monitor tasks' goals were set for, and what a run had.
const QString kMonitorGoalSize = QStringLiteral("%1 monitor tasks or more").arg(thousands(kDefaultTasks));
QString monitorSize(int tasks) { return QStringLiteral("%1 monitor tasks").arg(thousands(tasks)); }

// The goal is on the slowest request: every one must meet it.
void answerFigure(Run& run, const QString& what, const std::vector<double>& ms, bool atSize, const QString& ranSize,
                  const QString& goalSize = kMonitorGoalSize) {
    run.figure(what, answered(ms), bench::fixed(1, QStringLiteral(" ms")), QStringLiteral("max < %1 ms").arg(kAnswerGoalMs),
               bench::judgedAtSize(bench::everyRound(bench::below(kAnswerGoalMs)), atSize, goalSize, ranSize),
               QStringLiteral("each request a round"), lost(ms, QStringLiteral("a request got no \"OK\" in 60 s")));
}

void ratioFigure(Run& run, const QString& what, double ratio, double goal, const QString& detail, int tasks,
                 const QString& failure) {
    run.figure(what, {ratio, ratio, ratio}, bench::fixed(2), QStringLiteral("< %1").arg(goal),
               bench::judgedAtSize(bench::below(goal), tasks >= kDefaultTasks, kMonitorGoalSize, monitorSize(tasks)),
               detail, failure);
}

std::vector<double> runRequests(ServiceBench& b, int count) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        ms.push_back(b.runRequest());
        QThread::msleep(50);
    }
    return ms;
}

// The jobs that run beside the asked monitor tasks: those the bench's own
// Run requests started.
QString jobsLabel(int jobs, int tasks) {
    return QStringLiteral("%1 jobs (%2 and %3 the bench's Run requests started)")
        .arg(thousands(jobs), monitorSize(tasks))
        .arg(jobs - tasks);
}

// Idle: once a whole tick costs about what the one before it cost, and
// little (the first ticks and the started tasks' work are over), over one
// MonitorActionDelay each round, so the slow rescans are in it too.
void idleFigure(Run& run, const QString& engine, ServiceBench& b, int tasks) {
    const qint64 pid = b.servicePid();
    double previous = -1;
    bool settled = false;
    QElapsedTimer settleClock;
    settleClock.start();
    while (!settled && settleClock.elapsed() < 600000) {
        const double before = bench::cpuSecondsOf(pid);
        QThread::msleep(bench::kTimerTickSeconds * 1000);
        const double spent = bench::cpuSecondsOf(pid) - before;
        settled = previous >= 0 && std::abs(spent - previous) <= std::max(0.25 * previous, 0.02) &&
                  spent * 100 < kSettledPercent * bench::kTimerTickSeconds;
        previous = spent;
    }
    std::vector<double> idle;
    for (int round = 0; round < bench::kMinRounds; ++round) {
        const double before = bench::cpuSecondsOf(pid);
        QThread::sleep(bench::kMonitorDelaySeconds);
        idle.push_back((bench::cpuSecondsOf(pid) - before) * 100.0 / bench::kMonitorDelaySeconds);
    }
    run.figure(QStringLiteral("%1 idle service, %2").arg(engine, jobsLabel(b.running(), tasks)), idle,
               bench::fixed(2, QStringLiteral("% of one core")), QStringLiteral("< %1% of one core").arg(kIdleGoalPercent),
               bench::judgedAtSize(bench::below(kIdleGoalPercent), tasks >= kDefaultTasks, kMonitorGoalSize,
                                   monitorSize(tasks)),
               QStringLiteral("rounds of %1 s").arg(bench::kMonitorDelaySeconds),
               b.servicePid() == 0 ? QStringLiteral("the service ended") : settled ? QString() : QStringLiteral("never settled"));
}

// The smaller table the costs at `tasks` are held against: the default
// count, or a tenth of it for a run at the default itself or below.
int fewerTasks(int tasks) { return tasks > kDefaultTasks ? kDefaultTasks : std::max(1, tasks / 10); }

// A run smaller than the goals' own has a table and a history as much smaller.
int tableTasks(int tasks) { return tasks >= kDefaultTasks ? kTableTasks : tasks * (kTableTasks / kDefaultTasks); }
int historyTasks(int searches) {
    return searches >= kDefaultSearches ? kHistoryTasks : std::max(1, kHistoryTasks * searches / kDefaultSearches);
}

// Start-up, requests and the idle service over `tasks` running monitor tasks.
void monitorTasks(Run& run, testsupport::DbEngine engine, const QString& bin, int tasks, bool indexes) {
    const QString name = QString::fromStdString(testsupport::engineName(engine));
    const bool atSize = tasks >= kDefaultTasks;
    ServiceBench b(engine, bin, bin, indexes);
    if (!b.ready()) {
        run.error(name + QStringLiteral(" monitor tasks"), QStringLiteral("the bench could not be set up"));
        return;
    }
    // Recovery and a Run at fewer tasks and at all of them: linear means
    // ten times the tasks take ten times as long, flat that a Run costs
    // what it cost. Each start recovers the monitor tasks alone: the tasks
    // the bench's Run requests started before it are done by then.
    const int few = fewerTasks(tasks);
    b.addMonitorTasks(few, QStringLiteral("running"));
    std::vector<double> small, large;
    for (int round = 0; round < kStartRounds; ++round) small.push_back(b.startService());
    QThread::msleep(2000);
    const std::vector<double> fewRest = runRequests(b, kRestRequests);
    b.addMonitorTasks(tasks - few, QStringLiteral("running"));
    for (int round = 0; round < kStartRounds; ++round) large.push_back(b.startService());
    const QString noStart = lost(small, QStringLiteral("a start at %1 tasks answered no Run").arg(few)) +
                            lost(large, QStringLiteral("a start answered no Run"));
    run.figure(QStringLiteral("%1 start-up with recovery of %2 tasks -> first Run \"OK\"").arg(name, thousands(tasks)),
               answered(large), bench::fixed(0, QStringLiteral(" ms")), QStringLiteral("< %1 ms").arg(kRecoveryGoalMs),
               bench::judgedAtSize(bench::below(kRecoveryGoalMs), atSize, kMonitorGoalSize, monitorSize(tasks)),
               QStringLiteral("each start a round"), noStart);
    const double linearGoal = kRecoveryRatioGoal * tasks / (10.0 * few);
    ratioFigure(run, QStringLiteral("%1 start-up, %2 tasks / %3 tasks").arg(name, thousands(tasks), thousands(few)),
                bench::median(answered(large)) / std::max(1.0, bench::median(answered(small))), linearGoal,
                QStringLiteral("%1 ms at %2 tasks; linear, with a fifth of room")
                    .arg(bench::median(answered(small)), 0, 'f', 0)
                    .arg(few),
                tasks, noStart);
    if (b.servicePid() == 0) {
        run.error(name + QStringLiteral(" monitor tasks"), QStringLiteral("the service did not start"));
        return;
    }
    bench::note(QStringLiteral("%1: %2 running monitor tasks, each on an empty folder; tick %3 s, MonitorActionDelay %4 s")
                    .arg(name, thousands(tasks))
                    .arg(bench::kTimerTickSeconds)
                    .arg(bench::kMonitorDelaySeconds));
    QElapsedTimer upClock;
    upClock.start();

    // At rest: the recovered jobs take their first tick one TimerTick after
    // they were made; these requests come well before it.
    QThread::msleep(2000);
    const std::vector<double> rest = runRequests(b, kRestRequests);
    answerFigure(run, QStringLiteral("%1 Run + wake-up -> \"OK\", %2 at rest").arg(name, monitorSize(tasks)), rest,
                 atSize, monitorSize(tasks));
    ratioFigure(run, QStringLiteral("%1 Run, %2 running tasks / %3").arg(name, thousands(tasks), thousands(few)),
                bench::median(answered(rest)) / std::max(0.001, bench::median(answered(fewRest))), kRunRatioGoal,
                QStringLiteral("medians; %1 ms at %2 tasks").arg(bench::median(answered(fewRest)), 0, 'f', 1).arg(few),
                tasks, lost(fewRest, QStringLiteral("a request at %1 tasks got no \"OK\" in 60 s").arg(few)) + lost(rest, QStringLiteral("a request got no \"OK\" in 60 s")));

    // While the jobs tick: requests one after another through three ticks,
    // so some of them meet every tick the jobs take at once, wherever it falls.
    const qint64 tickMs = bench::kTimerTickSeconds * 1000;
    const int jobsTicking = b.running();
    std::vector<double> ticking;
    while (upClock.elapsed() < tickMs - 2000) QThread::msleep(10);
    while (upClock.elapsed() < 3 * tickMs + 3000) {
        ticking.push_back(b.runRequest());
        if (ticking.back() < 0) break;
        QThread::msleep(200);
    }
    answerFigure(run, QStringLiteral("%1 Run + wake-up -> \"OK\", while %2 tick").arg(name, jobsLabel(jobsTicking, tasks)),
                 ticking, atSize, monitorSize(tasks));

    idleFigure(run, name, b, tasks);

    // A long history in the table, the other tasks long done: a Run still
    // answers within its goal. The service starts again, so that its jobs are at
    // rest again as they were for the first requests.
    b.addHistory(std::max(0, tableTasks(tasks) - b.tasks()), 0, 0);
    const QString table = QStringLiteral("%1 tasks in the table").arg(thousands(b.tasks()));
    if (b.startService() < 0) {
        run.error(name + QStringLiteral(" Run with ") + table, QStringLiteral("the service did not start"));
        return;
    }
    QThread::msleep(2000);
    const std::vector<double> grown = runRequests(b, kRestRequests);
    answerFigure(run, QStringLiteral("%1 Run + wake-up -> \"OK\", %2").arg(name, table), grown, b.tasks() >= kTableTasks,
                 table, QStringLiteral("%1 tasks in the table").arg(thousands(kTableTasks)));
}

struct Searching {
    std::vector<double> perMinute, serviceMs, simMs;
    // The statements the service ran on the task database, per search (none
    // when they could not be counted).
    std::vector<double> statements;
    std::vector<double> startMs;  // each round's start to its first Run answered
    // To the last result row alone, and how many tasks had ended by then.
    std::vector<double> toLastResultPerMinute, endedAtLastResult;
    QString failure;

    // One more round's figures, or its failure (which ends the series).
    void add(const Searching& round) {
        if (!failure.isEmpty()) return;
        failure = round.failure;
        startMs.insert(startMs.end(), round.startMs.begin(), round.startMs.end());
        for (auto [to, from] : {std::pair{&perMinute, &round.perMinute}, std::pair{&serviceMs, &round.serviceMs},
                                std::pair{&simMs, &round.simMs}, std::pair{&statements, &round.statements},
                                std::pair{&toLastResultPerMinute, &round.toLastResultPerMinute},
                                std::pair{&endedAtLastResult, &round.endedAtLastResult}})
            to->insert(to->end(), from->begin(), from->end());
    }
};

// One round of `searches` "now" tasks left running by an earlier run, one
// peak list each, over `historyTasks` older tasks with their rows, on a tick
// of a second. A round is a whole run on a database of its own, from the
// service's start to the last search finished: a task's login, submission,
// polls, result and logout come in bursts between the other tasks' steps, so
// a stretch of the run would hold more of one kind than another and say
// little of the rate. A round ends when every task has ended with its result
// (its status written, its session logged out): a service that puts off the
// tasks' ends past their last result would otherwise seem the faster.
Searching searchRound(testsupport::DbEngine engine, const QString& bin, const QString& simBin, int searches,
                      int historyTasks, bool indexes, int startBoundMs = bench::kLongestStartMs) {
    Searching s;
    ServiceBench b(engine, bin, simBin, indexes, kSearchTickSeconds);
    if (!b.ready()) {
        s.failure = QStringLiteral("the bench could not be set up");
        return s;
    }
    b.addHistory(historyTasks, kHistoryRowsPerTask, kHistoryRowsPerTask);
    const int first = b.firstNewResult();
    b.addRunningSearches(searches);
    const double simBefore = bench::cpuSecondsOf(b.simPid());
    QElapsedTimer clock;
    clock.start();
    const double started = b.startService(startBoundMs);
    if (started < 0) {
        s.failure = QStringLiteral("the service did not start: %1 (%2TavrelService)").arg(b.startFailure(), bin);
        return s;
    }
    s.startMs.push_back(started);
    QElapsedTimer stalled;
    stalled.start();
    qint64 done = b.resultsSince(first);
    for (qint64 last = done; done < searches && stalled.elapsed() < kStalledMs; done = b.resultsSince(first)) {
        if (done > last) stalled.restart();
        last = done;
        QThread::msleep(20);
    }
    if (done < searches) {
        s.failure = QStringLiteral("%1 of %2 searches finished, then none for %3 s").arg(done).arg(searches).arg(kStalledMs / 1000);
        return s;
    }
    s.toLastResultPerMinute.push_back(searches * 60 / (double(clock.nsecsElapsed()) / 1e9));
    const int running = b.nowTasksRunning();
    s.endedAtLastResult.push_back(searches - running);
    stalled.restart();
    for (int last = running, now = running; now > 0 && stalled.elapsed() < kStalledMs; now = b.nowTasksRunning()) {
        if (now < last) stalled.restart();
        last = now;
        QThread::msleep(20);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (const int left = b.nowTasksRunning(); left > 0) {
        s.failure = QStringLiteral("%1 of %2 tasks still running %3 s after the last result").arg(left).arg(searches).arg(kStalledMs / 1000);
        return s;
    }
    s.perMinute.push_back(searches * 60 / seconds);
    s.serviceMs.push_back(bench::cpuSecondsOf(b.servicePid()) * 1000 / searches);
    s.simMs.push_back((bench::cpuSecondsOf(b.simPid()) - simBefore) * 1000 / searches);
    if (const qint64 statements = b.statements(); statements >= 0) s.statements.push_back(double(statements) / searches);
    return s;
}

// The baseline's figures, said beside ours.
void baselineNote(const QString& name, const QString& baselineBin, int searches, const Searching& before) {
    if (before.perMinute.empty()) {
        bench::note(QStringLiteral("%1 baseline %2, %3 \"now\" tasks: measured nothing; %4")
                        .arg(name, baselineBin, thousands(searches), before.failure));
        return;
    }
    bench::note(QStringLiteral("%1 baseline %2, %3 \"now\" tasks: %4 searches a minute (%5 .. %6), %7 ms service and %8 ms "
                               "server CPU and %9 statements a search%10")
                    .arg(name, baselineBin, thousands(searches))
                    .arg(bench::median(before.perMinute), 0, 'f', 0)
                    .arg(*std::min_element(before.perMinute.begin(), before.perMinute.end()), 0, 'f', 0)
                    .arg(*std::max_element(before.perMinute.begin(), before.perMinute.end()), 0, 'f', 0)
                    .arg(bench::median(before.serviceMs), 0, 'f', 2)
                    .arg(bench::median(before.simMs), 0, 'f', 2)
                    .arg(before.statements.empty() ? QStringLiteral("uncounted")
                                                   : QString::number(bench::median(before.statements), 'f', 1))
                    .arg(before.failure.isEmpty() ? QString() : QStringLiteral("; ") + before.failure));
}

// Where the rounds stood at their last result row, said beside the figure.
void lastResultNote(const QString& who, int searches, const Searching& s) {
    if (s.toLastResultPerMinute.empty()) return;
    bench::note(QStringLiteral("%1, %2 \"now\" tasks, to the last result row alone: %3 searches a minute, %4 of them "
                               "ended by then")
                    .arg(who, thousands(searches))
                    .arg(bench::median(s.toLastResultPerMinute), 0, 'f', 0)
                    .arg(bench::median(s.endedAtLastResult), 0, 'f', 0));
}

// What a searches-a-minute figure is held to: with a baseline, its rounds in
// this run (at `baselineSize` tasks); else the figure recorded before the
// scale work, judged at the default sizes only. The failure of the baseline
// is the run's: a goal it did not measure is no goal.
struct SearchGoal {
    bench::Goal goal;
    QString text, failure;
};

SearchGoal searchGoal(const Searching* before, int baselineSize, bool atSize, const QString& goalSize,
                      const QString& ranSize) {
    if (!before)
        return {bench::judgedAtSize(bench::atLeast(kSearchGainGoal * kRecordedSearchesPerMinute), atSize, goalSize, ranSize),
                QStringLiteral(">= %1 x %2 (measured before the change, 3,000 tasks, unindexed table)")
                    .arg(kSearchGainGoal)
                    .arg(kRecordedSearchesPerMinute, 0, 'f', 0),
                QString()};
    const bench::Goal goal = bench::atLeastBaseline(kBaselineGoal, before->perMinute);
    return {goal,
            QStringLiteral(">= %1, the slowest of the baseline's rounds in this run at %2 tasks (every round below it "
                           "misses)")
                .arg(goal.limit, 0, 'f', 0)
                .arg(thousands(baselineSize)),
            before->failure.isEmpty() ? QString() : QStringLiteral("the baseline: ") + before->failure};
}

QString firstOf(const QString& a, const QString& b) { return a.isEmpty() ? b : a; }

// A baseline's start may take no longer than ours did at the same size, with
// room: three times our slowest start, at least 30 s, so that one that never
// answers costs the run seconds, not minutes, at each of its starts.
constexpr int kBaselineStartFloorMs = 30000;
int baselineStartBoundMs(std::initializer_list<const Searching*> ours) {
    double slowest = 0;
    for (const Searching* s : ours)
        for (const double ms : s->startMs) slowest = std::max(slowest, ms);
    return int(std::clamp(3 * slowest, double(kBaselineStartFloorMs), double(bench::kLongestStartMs)));
}

// MANY tasks at once: every one ends with its result, at no fewer searches a
// minute than the baseline makes of SEARCHES tasks (`before`, or without one
// the figure recorded for the default count). The baseline's own run at MANY
// is said beside it, from one round.
void manySearchFigure(Run& run, testsupport::DbEngine engine, const QString& bin, const QString& baselineBin,
                      int searches, int many, bool indexes, const Searching* before) {
    const QString name = QString::fromStdString(testsupport::engineName(engine));
    Searching now;
    for (int round = 0; round < bench::kMinRounds && now.failure.isEmpty(); ++round)
        now.add(searchRound(engine, bin, bin, many, 0, indexes));
    if (before && !before->failure.isEmpty()) {
        // Started once already and measured nothing: not started again.
        bench::note(QStringLiteral("%1 baseline %2, %3 \"now\" tasks: not run (%4)")
                        .arg(name, baselineBin, thousands(many), before->failure));
    } else if (before) {
        const Searching atMany = searchRound(engine, baselineBin, bin, many, 0, false, baselineStartBoundMs({&now}));
        baselineNote(name, baselineBin, many, atMany);
        lastResultNote(name + QStringLiteral(" baseline"), many, atMany);
        if (!atMany.failure.isEmpty())
            run.error(QStringLiteral("%1 baseline, %2 \"now\" tasks").arg(name, thousands(many)), atMany.failure);
    }
    lastResultNote(name, many, now);
    const QString ranSize = QStringLiteral("%1 searches").arg(thousands(many));
    const SearchGoal g = searchGoal(before, searches, many >= kDefaultManySearches,
                                    QStringLiteral("%1 searches").arg(thousands(kDefaultManySearches)), ranSize);
    run.figure(QStringLiteral("%1 searches finished a minute, %2 \"now\" tasks (MANY)").arg(name, thousands(many)), now.perMinute,
               bench::fixed(0), g.text, g.goal,
               QStringLiteral("a round: all of them, from the service's start until every task ended with its result"),
               firstOf(now.failure, g.failure));
}

// What a search costs the service: its CPU, held against the baseline's rounds
// in this run (the code it replaces may not grow it by more than a tenth), and
// the statements it ran on the task database, counted beside the baseline's.
void serviceCostFigures(Run& run, const QString& name, int searches, const Searching& now, const Searching* before,
                        const QString& failure) {
    const QString size = QStringLiteral("%1 \"now\" tasks").arg(thousands(searches));
    const QString noBaseline = QStringLiteral("held against a baseline only (--baseline)");
    const bench::Goal cpuGoal = before ? bench::atMostBaseline(kServiceCostGoal, before->serviceMs)
                                       : bench::unjudged(bench::atMost(0), noBaseline);
    run.figure(QStringLiteral("%1 service CPU per search, %2").arg(name, size), now.serviceMs,
               bench::fixed(2, QStringLiteral(" ms")),
               before ? QStringLiteral("<= %1 ms, %2 x the highest of the baseline's rounds in this run (every round "
                                       "above it misses)")
                            .arg(cpuGoal.limit, 0, 'f', 2)
                            .arg(kServiceCostGoal)
                      : QStringLiteral("<= %1 x a baseline's").arg(kServiceCostGoal),
               cpuGoal, QString(), failure);
    const QString notCounted =
        now.statements.size() < now.perMinute.size() ? QStringLiteral("not counted (no libbench_statements.so beside the bench)")
                                                     : QString();
    // A count to read the costs above by, not a goal of its own: a search may
    // rightly cost a statement more than the baseline's (a check it lacked).
    const QString beside = before && !before->statements.empty()
                               ? QStringLiteral("the baseline's %1 (%2 .. %3)")
                                     .arg(bench::median(before->statements), 0, 'f', 1)
                                     .arg(*std::min_element(before->statements.begin(), before->statements.end()), 0, 'f', 1)
                                     .arg(*std::max_element(before->statements.begin(), before->statements.end()), 0, 'f', 1)
                               : QStringLiteral("no baseline's");
    run.figure(QStringLiteral("%1 task-database statements per search, %2").arg(name, size), now.statements,
               bench::fixed(1), QStringLiteral("none"),
               bench::unjudged(bench::atMost(0), QStringLiteral("a count, beside ") + beside),
               QStringLiteral("from the service's start until every task ended"), firstOf(failure, notCounted));
}

void searchFigures(Run& run, testsupport::DbEngine engine, const QString& bin, const QString& baselineBin, int searches,
                   int many, bool indexes) {
    const QString name = QString::fromStdString(testsupport::engineName(engine));
    const int history = historyTasks(searches);
    const bool withBaseline = !baselineBin.isEmpty();
    // The rounds of each side in turn, so that what else the machine does
    // meanwhile weighs on both alike.
    Searching now, old, before;
    for (int round = 0; round < bench::kMinRounds; ++round) {
        if (now.failure.isEmpty()) now.add(searchRound(engine, bin, bin, searches, 0, indexes));
        if (old.failure.isEmpty()) old.add(searchRound(engine, bin, bin, searches, history, indexes));
        if (withBaseline && before.failure.isEmpty())
            before.add(searchRound(engine, baselineBin, bin, searches, 0, false, baselineStartBoundMs({&now, &old})));
    }
    // The recorded figures are for the default count; a baseline runs the same.
    const bool atSize = searches >= kDefaultSearches;
    const QString goalSize = QStringLiteral("%1 searches").arg(thousands(kDefaultSearches));
    const QString ranSize = QStringLiteral("%1 searches").arg(thousands(searches));
    if (withBaseline) baselineNote(name, baselineBin, searches, before);
    if (withBaseline) lastResultNote(name + QStringLiteral(" baseline"), searches, before);
    lastResultNote(name, searches, now);
    const SearchGoal g = searchGoal(withBaseline ? &before : nullptr, searches, atSize, goalSize, ranSize);
    run.figure(QStringLiteral("%1 searches finished a minute, %2 \"now\" tasks").arg(name, thousands(searches)),
               now.perMinute, bench::fixed(0), g.text, g.goal,
               QStringLiteral("a round: all of them, from the service's start until every task ended with its result"),
               firstOf(now.failure, g.failure));
    const bench::Goal simGoal =
        withBaseline ? bench::atMostBaseline(kSimCostGoal, before.simMs)
                     : bench::judgedAtSize(bench::atMost(kSimCostGoal * kRecordedSimMsPerSearch), atSize, goalSize, ranSize);
    const QString simText =
        withBaseline ? QStringLiteral("<= %1 ms, %2 x the highest of the baseline's rounds in this run (every round above "
                                      "it misses)")
                           .arg(simGoal.limit, 0, 'f', 2)
                           .arg(kSimCostGoal)
                     : QStringLiteral("<= %1 x %2 ms (measured before the change, 3,000 tasks)")
                           .arg(kSimCostGoal)
                           .arg(kRecordedSimMsPerSearch, 0, 'f', 2);
    run.figure(QStringLiteral("%1 sorvex-sim CPU per search, %2 \"now\" tasks").arg(name, thousands(searches)), now.simMs,
               bench::fixed(2, QStringLiteral(" ms")), simText, simGoal, QString(), firstOf(now.failure, g.failure));
    serviceCostFigures(run, name, searches, now, withBaseline ? &before : nullptr, firstOf(now.failure, g.failure));
    const double empty = bench::median(now.serviceMs);
    run.figure(QStringLiteral("%1 service CPU per search, %2 \"now\" tasks, %3 older file and result rows")
                   .arg(name, thousands(searches), thousands(history * kHistoryRowsPerTask)),
               old.serviceMs, bench::fixed(2, QStringLiteral(" ms")),
               QStringLiteral("<= %1 x %2 ms (no history)").arg(kHistoryCostGoal).arg(empty, 0, 'f', 2),
               bench::judgedAtSize(bench::atMost(kHistoryCostGoal * empty), atSize,
                                   QStringLiteral("%1 searches over %2 older rows")
                                       .arg(thousands(kDefaultSearches), thousands(kHistoryTasks * kHistoryRowsPerTask)),
                                   QStringLiteral("%1 searches over %2 older rows")
                                       .arg(thousands(searches), thousands(history * kHistoryRowsPerTask))),
               QString(), firstOf(now.failure, old.failure));
    // One engine: the count is the service's, the database's share is the same as above.
    if (many > 0 && engine == testsupport::DbEngine::Sqlite)
        manySearchFigure(run, engine, bin, baselineBin, searches, many, indexes, withBaseline ? &before : nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    QStringList numbers;
    QString baselineBin;
    bool indexes = true, usage = true;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--baseline")) {
            usage = usage && i + 1 < args.size();
            if (i + 1 < args.size()) baselineBin = QDir(args[++i]).absolutePath() + '/';
        } else if (args[i] == QLatin1String("--without-indexes")) indexes = false;
        else numbers << args[i];
    }
    bool okTasks = true, okSearches = true, okMany = true;
    const int tasks = numbers.isEmpty() ? kDefaultTasks : numbers.value(0).toInt(&okTasks);
    const int searches = numbers.size() < 2 ? kDefaultSearches : numbers.value(1).toInt(&okSearches);
    // MANY left out: as many times SEARCHES as the defaults are apart, so a
    // small run given on the command line is small throughout.
    const int many = numbers.size() < 3 ? std::max<qint64>(1, qint64(searches) * kDefaultManySearches / kDefaultSearches)
                                        : numbers.value(2).toInt(&okMany);
    if (!usage || !okTasks || !okSearches || !okMany || tasks < 1 || searches < 1 || many < 0 || numbers.size() > 3) {
        std::fprintf(stderr, "usage: service_poll [TASKS [SEARCHES [MANY]]] [--baseline BIN] [--without-indexes]   (TASKS "
                             "and SEARCHES at least 1, MANY 0 or more; the goals are for %d, %d and %d)\n",
                     kDefaultTasks, kDefaultSearches, kDefaultManySearches);
        return 2;
    }
    // A baseline that cannot run would leave its figures nothing to be held
    // against: said before anything is measured.
    if (!baselineBin.isEmpty() && !QFileInfo(baselineBin + QStringLiteral("TavrelService")).isExecutable()) {
        std::fprintf(stderr,
                     "service_poll: --baseline %s holds no TavrelService program: build the baseline's TavrelService "
                     "target in its tree and name that tree's bin folder\n",
                     qPrintable(baselineBin));
        return 2;
    }
    bench::note(QStringLiteral("Sizes: %1, %2 \"now\" tasks searched, %3 \"now\" tasks at once on SQLite%4")
                    .arg(monitorSize(tasks), thousands(searches), thousands(many))
                    .arg(baselineBin.isEmpty() ? QString() : QStringLiteral("; baseline ") + baselineBin));
    Run run;
    for (const auto engine : {testsupport::DbEngine::Sqlite, testsupport::DbEngine::Postgres}) {
        if (engine == testsupport::DbEngine::Postgres && qEnvironmentVariableIsEmpty("TAVREL_TEST_PG")) {
            bench::note(QStringLiteral("Postgres: skipped (TAVREL_TEST_PG is not set)"));
            continue;
        }
        if (!qEnvironmentVariableIsSet("BENCH_SKIP_MONITOR")) monitorTasks(run, engine, bin, tasks, indexes);
        if (!qEnvironmentVariableIsSet("BENCH_SKIP_SEARCH")) searchFigures(run, engine, bin, baselineBin, searches, many, indexes);
    }
    if (!run.errors.isEmpty()) {
        std::printf("service_poll: the run failed; not measured:\n");
        for (const QString& e : run.errors) std::printf("  %s\n", qPrintable(e));
    }
    if (!run.missed.isEmpty()) {
        std::printf("service_poll: MISSED:\n");
        for (const QString& m : run.missed) std::printf("  %s\n", qPrintable(m));
    }
    return !run.errors.isEmpty() ? 1 : !run.missed.isEmpty() ? 3 : 0;
}
