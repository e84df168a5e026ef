#include "platform/AdoStepWorker.h"

#include "platform/DatabaseWait.h"
#include "platform/InetWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A step that answers within this is no wait: nothing is served or shown.
constexpr int kAtOnceMs = 20;
// How often a waiting window serves its events.
constexpr int kServingSliceMs = 20;
// How often a thread without a window looks at the bound.
constexpr int kBlockingSliceMs = 200;

DatabaseWaitPolicy& policy() {
    thread_local DatabaseWaitPolicy value;
    return value;
}

}  // namespace

DatabaseWaitPolicy setDatabaseWaitPolicy(DatabaseWaitPolicy next) { return std::exchange(policy(), std::move(next)); }

void serveWhileWaiting(int ms) {
    const QDeadlineTimer until(ms);
    if (AdoStepWorker::callerServesWhileWaiting()) {
        // A copy: the events served may install another policy.
        const DatabaseWaitPolicy rule = policy();
        const ServedWaitMark mark(true);
        if (rule.serve) rule.serve();
    }
    const qint64 left = until.remainingTime();
    if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
}

namespace {

struct MarkedStep {
    quint64 id;
    std::chrono::steady_clock::time_point began;
    QString address;
};

struct MarkedSteps {
    std::mutex mutex;
    std::vector<MarkedStep> steps;  // few: one per thread at most
    quint64 next = 0;
};

MarkedSteps& markedSteps() {
    static MarkedSteps all;
    return all;
}

}  // namespace

ServerStepMark::ServerStepMark(const QString& address) {
    MarkedSteps& all = markedSteps();
    const std::lock_guard lock(all.mutex);
    id_ = ++all.next;
    all.steps.push_back({id_, std::chrono::steady_clock::now(), address});
}

ServerStepMark::~ServerStepMark() {
    MarkedSteps& all = markedSteps();
    const std::lock_guard lock(all.mutex);
    std::erase_if(all.steps, [this](const MarkedStep& s) { return s.id == id_; });
}

std::optional<ServerStepUnderWay> oldestServerStep() {
    MarkedSteps& all = markedSteps();
    const std::lock_guard lock(all.mutex);
    if (all.steps.empty()) return std::nullopt;
    const MarkedStep& oldest = all.steps.front();
    const auto now = std::chrono::steady_clock::now();
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - oldest.began).count();
    // The wall time is worked out when asked: each step pays only for the steady clock.
    return ServerStepUnderWay{QDateTime::currentDateTime().addMSecs(-ms), ms, oldest.address};
}

struct AdoStepWorker::Shared {
    using Clock = std::chrono::steady_clock;

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> step;
    bool busy = false;  // a step is given and not done yet
    bool stop = false;
    // A step the calling thread runs itself, watched by this thread: until
    // when it may run, and how it is interrupted.
    bool watching = false;
    Clock::time_point deadline;
    std::function<void()> interrupt;
    bool interrupted = false;
    bool sleeping = false;  // the thread waits without a deadline: a watch must wake it
    Clock::time_point waitedFor;  // the deadline the thread waits for: an earlier one must wake it

    bool waitDone(int ms) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !busy; });
    }
    void waitDone() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !busy; });
    }
};

AdoStepWorker::AdoStepWorker() : shared_(std::make_shared<Shared>()) {
    thread_ = std::thread([shared = shared_] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            if (!shared->step && !shared->stop) {
                if (shared->watching) {
                    // A later watch moves the deadline without waking this
                    // thread: it looks again when the one it waits for comes.
                    const Shared::Clock::time_point until = shared->deadline;
                    shared->waitedFor = until;
                    if (shared->changed.wait_until(lock, until) == std::cv_status::timeout && shared->watching &&
                        shared->deadline == until && !shared->interrupted) {
                        shared->interrupted = true;
                        const std::function<void()> interrupt = shared->interrupt;
                        lock.unlock();
                        if (interrupt) interrupt();
                        lock.lock();
                    }
                } else {
                    shared->sleeping = true;
                    shared->changed.wait(lock);
                    shared->sleeping = false;
                }
                continue;
            }
            if (!shared->step) return;
            std::function<void()> step = std::exchange(shared->step, nullptr);
            lock.unlock();
            try {
                step();
            } catch (...) {
                // A step reports through what it captured; nothing may end this thread.
            }
            step = nullptr;  // what an abandoned step owns goes here, on this thread
            lock.lock();
            shared->busy = false;
            shared->changed.notify_all();
        }
    });
}

AdoStepWorker::~AdoStepWorker() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->changed.notify_all();
    if (abandoned_)
        thread_.detach();
    else
        thread_.join();
}

void AdoStepWorker::start(std::function<void()> step) {
    Q_ASSERT(!abandoned_);
    {
        const std::lock_guard lock(shared_->mutex);
        Q_ASSERT(!shared_->busy);
        shared_->step = std::move(step);
        shared_->busy = true;
    }
    shared_->changed.notify_all();
}

bool AdoStepWorker::finished() const {
    const std::lock_guard lock(shared_->mutex);
    return !shared_->busy;
}

bool AdoStepWorker::callerServesWhileWaiting() {
    const QCoreApplication* app = QCoreApplication::instance();
    return policy().begin && app && QThread::currentThread() == app->thread();
}

AdoStepWorker::Outcome AdoStepWorker::runHere(const std::function<void()>& step, const Wait& wait) {
    Q_ASSERT(wait.interrupt);
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->watching = true;
        shared_->deadline = Shared::Clock::now() + std::chrono::milliseconds(std::max(0, wait.boundMs));
        shared_->interrupt = wait.interrupt;
        shared_->interrupted = false;
        if (shared_->sleeping || shared_->deadline < shared_->waitedFor) shared_->changed.notify_all();
    }
    try {
        step();
    } catch (...) {
        // The step reports through what it captured, as on the worker's thread.
    }
    const std::lock_guard lock(shared_->mutex);
    shared_->watching = false;
    shared_->interrupt = nullptr;
    return shared_->interrupted ? Outcome::Overran : Outcome::Done;
}

AdoStepWorker::Outcome AdoStepWorker::run(std::function<void()> step, const Wait& wait) {
    start(std::move(step));
    return this->wait(wait);
}

AdoStepWorker::Outcome AdoStepWorker::wait(const Wait& wait) {
    const QDeadlineTimer deadline = wait.boundMs > 0 ? QDeadlineTimer(wait.boundMs) : QDeadlineTimer::Forever;
    if (shared_->waitDone(kAtOnceMs)) return Outcome::Done;

    // A copy: the events served below may install another policy.
    const DatabaseWaitPolicy rule = policy();
    const bool serve = callerServesWhileWaiting();
    const ServedWaitMark mark(serve);
    if (serve) rule.begin(wait.address);
    Outcome outcome = Outcome::Done;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        const int slice = serve ? kServingSliceMs : int(left < 0 ? kBlockingSliceMs : std::min<qint64>(left, kBlockingSliceMs));
        if (shared_->waitDone(slice)) break;
        if (serve) {
            if (rule.serve) rule.serve();
            if (rule.cancelled && rule.cancelled() && !finished()) {
                outcome = Outcome::Cancelled;
                break;
            }
        }
        if (deadline.hasExpired() && !finished()) {
            outcome = Outcome::Overran;
            break;
        }
    }
    if (outcome != Outcome::Done) {
        if (wait.interrupt) {
            wait.interrupt();
            shared_->waitDone();  // the shut socket ends the step at once
        } else {
            abandon();
        }
    }
    if (serve && rule.end) rule.end();
    return outcome;
}

}  // namespace platform
