// What a search server that never ends its replies costs the service: the
// service's peak memory while two of its tasks read replies that stream as
// fast as they are read and never end (the results of one search, the status
// of another), and whether the other tasks are searched to their end
// meanwhile. Usage: server_faults [TASKS]  (the goals are for 20)
#include "ServiceBench.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kDefaultTasks = 20;
constexpr int kRounds = 3;
constexpr double kMostPeakMiB = 512;
constexpr qint64 kRoundMs = 180000;

// The first search's results and the second's status never end.
constexpr const char* kFaults =
    R"({"faults": [{"match": "results&task_id=1000", "reply": "endless"},
                   {"match": "status&task_id=1001", "reply": "endless"}]})";

qint64 peakKiBOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

struct Round {
    double peakMiB = -1;
    int othersCompleted = 0;
    int spoiledCompleted = 0;
    QString failure;
};

Round runRound(const QString& bin, int tasks, const QString& scenario) {
    Round r;
    bench::ServiceBench b(testsupport::DbEngine::Sqlite, bin, bin, true, 1, {QStringLiteral("--scenario"), scenario});
    if (!b.ready()) {
        r.failure = QStringLiteral("the service's set-up failed");
        return r;
    }
    b.addRunningSearches(tasks);
    if (b.startService() < 0) {
        r.failure = QStringLiteral("the service did not start");
        return r;
    }
    const int others = tasks - 2;
    QElapsedTimer clock;
    clock.start();
    // The results that never end are cut at their bound and the task pauses;
    // the other tasks end meanwhile.
    while (clock.elapsed() < kRoundMs &&
           (b.tasksAt(QStringLiteral("completed")) < others || b.tasksAt(QStringLiteral("paused")) < 1))
        QThread::msleep(100);
    r.peakMiB = double(peakKiBOf(b.servicePid())) / 1024.0;
    const int completed = b.tasksAt(QStringLiteral("completed"));
    r.othersCompleted = std::min(completed, others);
    r.spoiledCompleted = std::max(0, completed - others);
    if (clock.elapsed() >= kRoundMs) r.failure = QStringLiteral("the round did not end within 3 minutes");
    return r;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    bool okTasks = true;
    const int tasks = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&okTasks) : kDefaultTasks;
    if (!okTasks || tasks < 3 || argc > 2) {
        std::fprintf(stderr, "usage: server_faults [TASKS]   (TASKS at least 3; the goals are for %d)\n", kDefaultTasks);
        return 2;
    }
    QTemporaryDir scratch;
    const QString scenario = scratch.filePath(QStringLiteral("faults.json"));
    QFile file(scenario);
    if (!file.open(QIODevice::WriteOnly) || file.write(kFaults) < 0) return 1;
    file.close();

    std::vector<double> peaks, others, spoiled;
    QString failure;
    for (int round = 0; round < kRounds; ++round) {
        const Round r = runRound(bin, tasks, scenario);
        if (!r.failure.isEmpty()) failure = r.failure;
        peaks.push_back(r.peakMiB);
        others.push_back(r.othersCompleted);
        spoiled.push_back(r.spoiledCompleted);
    }
    bool ok = bench::figure(QStringLiteral("server_faults: service's peak RSS, two replies never end"), peaks,
                            bench::fixed(1, QStringLiteral(" MiB")), QStringLiteral("< 512 MiB"),
                            bench::everyRound(bench::below(kMostPeakMiB)), {}, failure);
    ok = bench::figure(QStringLiteral("server_faults: other tasks completed meanwhile"), others, bench::fixed(0),
                       QStringLiteral("all %1").arg(tasks - 2),
                       bench::everyRound(bench::exactly(tasks - 2)), {}, failure) &&
         ok;
    ok = bench::figure(QStringLiteral("server_faults: spoiled tasks shown completed"), spoiled, bench::fixed(0),
                       QStringLiteral("0"), bench::everyRound(bench::exactly(0)), {}, failure) &&
         ok;
    return ok ? 0 : 1;
}
