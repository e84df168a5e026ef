#include "platform/Error.h"

#include <gtest/gtest.h>

#include <stdexcept>

// The lines the event log keeps for a trapped failure: an error with a number
// gives its own, anything else counts as 51.
TEST(ErrorReport, AFailureWithoutANumberCountsAs51) {
    const QString code = QStringLiteral("(TVS1003) ");
    EXPECT_EQ(platform::errorReport(code, platform::Error(5, QStringLiteral("Invalid procedure call"))),
              QStringLiteral("(TVS1003) 5: Invalid procedure call"));
    EXPECT_EQ(platform::errorReport(code, std::runtime_error("caf\xc3\xa9 closed")),
              QString::fromUtf8("(TVS1003) 51: caf\xc3\xa9 closed"));
    EXPECT_EQ(platform::internalErrorReport(code, QStringLiteral("bad_alloc")),
              QStringLiteral("(TVS1003) 51: bad_alloc"));
    EXPECT_EQ(platform::internalErrorReport(code), QStringLiteral("(TVS1003) 51: Internal error"));
}
