// The heartbeat's age rule: a service writes its row every period (20 s, or
// a shorter TAVREL_HEARTBEAT_SECONDS), and a row is stale after three
// periods, so one or two late writes on a busy computer never read as a
// stopped service.
#include "common/Heartbeat.h"

#include <gtest/gtest.h>

namespace {

// Sets or clears TAVREL_HEARTBEAT_SECONDS for its life.
class HeartbeatSeconds {
public:
    explicit HeartbeatSeconds(const char* value) : had_(qEnvironmentVariableIsSet(kName)), old_(qgetenv(kName)) {
        if (value) qputenv(kName, value);
        else qunsetenv(kName);
    }
    ~HeartbeatSeconds() {
        if (had_) qputenv(kName, old_);
        else qunsetenv(kName);
    }

private:
    static constexpr const char* kName = "TAVREL_HEARTBEAT_SECONDS";
    bool had_;
    QByteArray old_;
};

}  // namespace

TEST(Heartbeat, ARowIsStaleAfterThreePeriods) {
    const struct Case {
        const char* seconds;  // TAVREL_HEARTBEAT_SECONDS, null: unset
        int periodMs;
        int staleAfterMs;
    } cases[] = {
        {nullptr, 20000, 60000},
        {"2", 2000, 6000},
        {"20", 20000, 60000},
        {"45", 20000, 60000},  // never slower than the default
        {"0", 20000, 60000},
        {"-5", 20000, 60000},
        {"soon", 20000, 60000},
    };
    for (const Case& c : cases) {
        HeartbeatSeconds env(c.seconds);
        SCOPED_TRACE(c.seconds ? c.seconds : "unset");
        EXPECT_EQ(common::heartbeatPeriodMs(), c.periodMs);
        EXPECT_EQ(common::heartbeatStaleAfterMs(), c.staleAfterMs);
    }
}
