#include "jobs/JobClock.h"

#include <chrono>
#include <limits>
#include <utility>

namespace tavrelsvc {

namespace {

struct ClockSlot {
    JobClock clock;
    JobSteadyClock steady;
    // The local offset from UTC, looked up once a second. A local "now" that
    // is converted whenever it is compared or moved costs a look at the time
    // zone (a file's status) each time, and ten thousand jobs do that a
    // thousand times a second; a "now" at its offset costs nothing, shows
    // the same wall-clock time and is stored as local time as any other.
    qint64 offsetSecond = std::numeric_limits<qint64>::min();
    int offsetSeconds = 0;
};

ClockSlot& clockSlot() {
    static ClockSlot slot;
    return slot;
}

}  // namespace

QDateTime clsJob_Now() {
    ClockSlot& slot = clockSlot();
    if (slot.clock) return slot.clock();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / 1000 != slot.offsetSecond) {
        slot.offsetSecond = ms / 1000;
        slot.offsetSeconds = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, slot.offsetSeconds);
}

qint64 clsJob_NowMs() {
    const ClockSlot& slot = clockSlot();
    return slot.clock ? slot.clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

JobClock setJobClock(JobClock clock) { return std::exchange(clockSlot().clock, std::move(clock)); }

qint64 clsJob_SteadyMs() {
    const ClockSlot& slot = clockSlot();
    if (slot.steady) return slot.steady();
    if (slot.clock) return slot.clock().toMSecsSinceEpoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

JobSteadyClock setJobSteadyClock(JobSteadyClock clock) {
    return std::exchange(clockSlot().steady, std::move(clock));
}

}  // namespace tavrelsvc
