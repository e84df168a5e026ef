#include "servicecore/GrowingPause.h"

#include "servicecore/ServerWaits.h"

#include <algorithm>

namespace tavrelsvc {

namespace {

// A server may ask for a long pause; past an hour it is asked again all the same.
constexpr qint64 kLongestAskedMs = qint64(3600) * 1000;

}  // namespace

OutageLog::Clock& serverClock() {
    static OutageLog::Clock clock = OutageLog::steadyClock();
    return clock;
}

qint64 serverClockMs() { return serverClock()(); }

void GrowingPause::turnedAway(std::optional<qint64> askedMs) {
    const qint64 now = serverClockMs();
    if (now >= nextTryMs_) {
        const ServerWaits& waits = serverWaits();
        pauseMs_ = pauseMs_ == 0 ? waits.firstRetryMs : std::min(pauseMs_ * 2, waits.longestRetryMs);
        nextTryMs_ = now + std::max(pauseMs_, std::min(askedMs.value_or(0), kLongestAskedMs));
    } else if (askedMs) {
        nextTryMs_ = std::max(nextTryMs_, now + std::min(*askedMs, kLongestAskedMs));
    }
}

qint64 GrowingPause::leftMs() const { return nextTryMs_ == 0 ? 0 : std::max<qint64>(0, nextTryMs_ - serverClockMs()); }

}  // namespace tavrelsvc
