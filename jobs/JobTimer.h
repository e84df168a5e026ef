#pragma once
// The jobs' timers. A service runs a thousand jobs or more, each ticking
// every few seconds; a system timer per job makes every start and stop of one
// walk the whole list of the program's timers, which costs more than the
// ticks themselves. The jobs' timers are kept instead in one queue, ordered by
// when they are due, on a single system timer. The queue hands out one due
// tick per pass of the event loop, so what else waits (a request to the
// service) is served between two jobs' ticks; while a wait serves events on
// the running stack (a database step, a request that cannot wait beside the
// others), due ticks wait for it to end, and while enough jobs' requests
// wait for servers that answer apace, for their line to shorten. Ticks a
// second or more ahead are served in slots of 200 ms: the program wakes at
// most five times a second for them, however many jobs there are.
//
// The ticks count on the monotonic clock, while what they wait for (a task's
// start time, a row's due time) is a time of the wall clock. The queue looks
// every few seconds whether the wall clock was stepped (set by hand or by a
// time server) and tells the timers, whose jobs count their waits again.
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <map>

class QTimer;


namespace tavrelsvc {

class JobTimer;

class JobTickQueue {
public:
    JobTickQueue();
    ~JobTickQueue();
    JobTickQueue(const JobTickQueue&) = delete;
    JobTickQueue& operator=(const JobTickQueue&) = delete;

    qsizetype pending() const { return static_cast<qsizetype>(due_.size()); }

private:
    friend class JobTimer;
    using Entries = std::multimap<qint64, JobTimer*>;

    qint64 nowMs() const { return clock_.elapsed(); }
    qint64 wallOffsetMs() const;
    void noticeClockStep();
    Entries::iterator add(qint64 dueMs, JobTimer* timer);
    void remove(Entries::iterator entry);
    void fireOne();
    void arm();

    QElapsedTimer clock_;
    qint64 wallOffsetMs_ = 0;  // the wall clock less the monotonic one, at the last look
    Entries due_;
    // Made with the first job's timer as a child of the running application,
    // which deletes it when it ends before this queue (a program-wide queue).
    QPointer<QTimer> timer_;
};

// A single-shot timer of a job, with the part of QTimer's interface the jobs
// and the host use.
class JobTimer {
public:
    JobTimer(JobTickQueue& queue, std::function<void()> timeout);
    ~JobTimer();
    JobTimer(const JobTimer&) = delete;
    JobTimer& operator=(const JobTimer&) = delete;

    void start(int milliseconds);
    void stop();
    bool isActive() const { return active_; }
    // Milliseconds until the tick (0 when overdue), -1 when not active.
    int remainingTime() const;
    // Called while the timer is active when the wall clock was stepped by
    // the milliseconds given (negative: put back).
    void onClockStep(std::function<void(qint64 stepMs)> handler) { clockStepped_ = std::move(handler); }

private:
    friend class JobTickQueue;

    JobTickQueue& queue_;
    std::function<void()> timeout_;
    std::function<void(qint64)> clockStepped_;
    JobTickQueue::Entries::iterator entry_;
    bool active_ = false;
};

}  // namespace tavrelsvc
