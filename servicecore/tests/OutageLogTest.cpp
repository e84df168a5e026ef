// How long an outage lasted, as its lines say it.
#include "servicecore/OutageLog.h"

#include <gtest/gtest.h>

using tavrelsvc::OutageLog;

TEST(OutageLog, SpansReadAsWords) {
    const struct {
        qint64 ms;
        const char* words;
    } rows[] = {
        {0, "0 seconds"},        {1000, "1 second"},      {59999, "59 seconds"},
        {60000, "1 minute"},     {119999, "1 minute"},    {120000, "2 minutes"},
        {5 * 60000, "5 minutes"},
    };
    for (const auto& r : rows) EXPECT_EQ(OutageLog::span(r.ms), QString::fromLatin1(r.words)) << r.ms;
}
