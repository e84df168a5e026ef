/*
 * Keeps the simulator's shared state behind one mutex: the loaded scenario, the sessions it hands
 * out, the searches keyed by task ID, and one hit counter per fault. A task ID is registered by
 * taskIdIssued and later replaced whole by storeUpload once its body is read. After that,
 * nextStatus walks that search's status sequence one poll at a time. A reload swaps the scenario
 * and resets the fault counters but keeps sessions, searches and the task counter. Holding and
 * releasing requests uses a separate mutex and condition variable, so a held request never blocks
 * the main lock.
 */
#include "SimState.h"

#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <cstdio>

namespace sorvexsim {

SimState::SimState(Scenario scenario, QString scenarioPath)
    : scenario_(std::move(scenario)), scenarioPath_(std::move(scenarioPath)) {
    // Set one below, so the first ++ in nextTaskId yields firstTaskId itself; firstTaskId 1000
    // stores 999 here and issues "1000" first.
    taskCounter_ = scenario_.firstTaskId - 1;
    // One counter per fault, index-aligned with scenario_.faults; takeFault indexes it directly,
    // so its size must follow the fault list.
    faultCounts_.assign(scenario_.faults.size(), 0);
}

Scenario SimState::scenario() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can read it without the lock while reload swaps the scenario.
    return scenario_;
}

bool SimState::reload(QString* error) {
    if (scenarioPath_.isEmpty()) {
        if (error) *error = QStringLiteral("no scenario file was given");
        return false;
    }
    // Loaded before taking the lock, so a slow or failing file read neither blocks requests nor
    // touches the current scenario.
    auto fresh = loadScenario(scenarioPath_, error);
    if (!fresh) return false;
    std::lock_guard lock(mutex_);
    scenario_ = std::move(*fresh);
    // Fault windows restart from zero, since the old counters belonged to the old fault list.
    faultCounts_.assign(scenario_.faults.size(), 0);
    return true;
}

QString SimState::newSession(const QString& userName) {
    std::lock_guard lock(mutex_);
    // Prefix, running counter, underscore, then 8 zero-padded hex digits of a random 32-bit value;
    // prefix "S" and the third session give "S3_" followed by 8 hex digits.
    const QString id = QStringLiteral("%1%2_%3")
                           .arg(scenario_.sessionPrefix)
                           .arg(++sessionCounter_)
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    sessions_.insert(id, Session{userName, 0});
    return id;
}

void SimState::countUse(const QString& id) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    ++it->uses;
    // With a limit of 3, the fourth counted use erases the session; 0 or less means sessions never
    // expire by use.
    if (scenario_.expireAfterRequests > 0 && it->uses > scenario_.expireAfterRequests) sessions_.erase(it);
}

std::optional<QString> SimState::sessionUser(const QString& id) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.constFind(id);
    if (it == sessions_.constEnd()) return std::nullopt;
    return it->user;
}

void SimState::endSession(const QString& id) {
    std::lock_guard lock(mutex_);
    sessions_.remove(id);
}

void SimState::endAllSessions() {
    std::lock_guard lock(mutex_);
    sessions_.clear();
}

QString SimState::nextTaskId() {
    std::lock_guard lock(mutex_);
    // A fixed task ID in the scenario is returned for every request, and the counter does not
    // move.
    if (scenario_.taskId != QLatin1String("auto")) return scenario_.taskId;
    return QString::number(++taskCounter_);
}

void SimState::taskIdIssued(const QString& id) {
    std::lock_guard lock(mutex_);
    // An existing entry is left as is, so reissuing a fixed ID does not wipe an uploaded search's
    // progress.
    if (searches_.contains(id)) return;
    SimSearch fresh;
    fresh.taskId = id;
    searches_.insert(id, fresh);
}

int SimState::nextUploadNumber() {
    std::lock_guard lock(mutex_);
    return ++uploadCounter_;
}

void SimState::storeUpload(const SimSearch& search) {
    std::lock_guard lock(mutex_);
    searches_.insert(search.taskId, search);
}

std::optional<SimSearch> SimState::search(const QString& id) const {
    std::lock_guard lock(mutex_);
    auto it = searches_.constFind(id);
    if (it == searches_.constEnd()) return std::nullopt;
    return *it;
}

QString SimState::nextStatus(const QString& id) {
    std::lock_guard lock(mutex_);
    auto it = searches_.find(id);
    if (it == searches_.end()) return QString();
    // Until an upload is stored, or when it has no states, every poll answers id_assigned and
    // polls is not counted.
    if (it->upload == 0 || it->states.isEmpty()) return QStringLiteral("id_assigned");
    // Clamped to the last state: with states {queued, running, done}, polls 0, 1 and 2 get them in
    // order and every later poll gets done.
    const QString state = it->states.value(std::min<qsizetype>(it->polls, it->states.size() - 1));
    ++it->polls;
    return state;
}

void SimState::setNice(const QString& id, const QString& value) {
    std::lock_guard lock(mutex_);
    auto it = searches_.find(id);
    if (it != searches_.end()) it->niceValue = value;
}

std::optional<Fault> SimState::takeFault(const QString& listener, const QString& relativeTarget) {
    std::lock_guard lock(mutex_);
    std::optional<Fault> hit;
    for (size_t i = 0; i < scenario_.faults.size(); ++i) {
        const Fault& f = scenario_.faults[i];
        // "any" means the server's own listeners; the proxy is a separate
        // hop and is faulted only by name, so a request is not hit twice.
        const bool listens = f.listener == QLatin1String("any") ? listener != QLatin1String("proxy") : f.listener == listener;
        if (!listens) continue;
        if (!relativeTarget.contains(f.match)) continue;
        // Every matching fault counts the request, even after an earlier fault already hit, so
        // each fault's window sees all of its matches.
        const int n = ++faultCounts_[i];
        // skip 2, times 1 hits only the third match; times 0 hits every match after the skipped
        // ones.
        const bool inWindow = n > f.skip && (f.times == 0 || n <= f.skip + f.times);
        // When several faults are in their window, the first in list order wins.
        if (inWindow && !hit) hit = f;
    }
    return hit;
}

void SimState::setLogFile(const QString& path) {
    std::lock_guard lock(mutex_);
    logOverride_ = path;
}

void SimState::waitForRelease() {
    std::unique_lock lock(holdMutex_);
    const quint64 seen = releases_;
    // seen is read under the lock, so only a release after this call began wakes it; the wait ends
    // anyway after ten minutes.
    released_.wait_for(lock, std::chrono::minutes(10), [&] { return releases_ != seen; });
}

void SimState::releaseHeld() {
    {
        std::lock_guard lock(holdMutex_);
        ++releases_;
    }
    // Notified after the lock is dropped; every waiter then finds releases_ changed.
    released_.notify_all();
}

void SimState::appendLog(const QByteArray& line) {
    std::lock_guard lock(mutex_);
    // A path set by setLogFile (main passes --log) wins over the scenario's log file.
    const QString path = logOverride_.isEmpty() ? scenario_.logFile : logOverride_;
    if (path.isEmpty()) return;
    // The file is reopened in append mode for each line while mutex_ is held, so lines from
    // concurrent requests never interleave.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        f.write(line + '\n');
    } else if (!logFailed_) {
        // Said once: a test that reads the log would otherwise just see
        // fewer requests than were sent.
        logFailed_ = true;
        std::fprintf(stderr, "sorvex-sim: cannot write the request log %s: %s\n", qPrintable(path),
                     qPrintable(f.errorString()));
    }
}

}  // namespace sorvexsim
