// Preloaded into a program (LD_PRELOAD): its monotonic clock moves on by a
// millisecond more at every reading. Two readings taken one after the other
// then always lie in different milliseconds, a moment a loaded machine gives
// only now and then: code that reads the clock twice where it means one
// moment is caught at once. The clock still never goes back.
#include <atomic>
#include <ctime>
#include <dlfcn.h>

namespace {

using RealClockGettime = int (*)(clockid_t, struct timespec*);

RealClockGettime realClockGettime() {
    static const RealClockGettime real = reinterpret_cast<RealClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

bool monotonic(clockid_t id) {
    return id == CLOCK_MONOTONIC || id == CLOCK_MONOTONIC_RAW || id == CLOCK_MONOTONIC_COARSE ||
           id == CLOCK_BOOTTIME;
}

}  // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
    static std::atomic<long long> readings{0};
    const int rc = realClockGettime()(id, ts);
    if (rc != 0 || !monotonic(id)) return rc;
    const long long aheadMs = ++readings;
    ts->tv_sec += time_t(aheadMs / 1000);
    ts->tv_nsec += long(aheadMs % 1000) * 1000000L;
    if (ts->tv_nsec >= 1000000000L) {
        ts->tv_nsec -= 1000000000L;
        ++ts->tv_sec;
    }
    return rc;
}
