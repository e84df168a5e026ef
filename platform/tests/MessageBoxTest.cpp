/*
 * Checks that MessageBoxHandlerGuard sends MsgBox calls to the handler it installs and, when it is
 * destroyed, puts back the handler it replaced. The scope may end normally, by a thrown exception
 * or by an early return. A Recorder collects each shown text, so the test can tell which handler
 * each call reached.
 */
#include "platform/MessageBox.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

// Keeps every text it is given and answers vbOK, so no box is really shown and each call can be
// traced to its handler.
struct Recorder : MessageBoxHandler {
    QStringList texts;
    int show(const QString& text, int, const QString&) override {
        texts << text;
        return vbOK;
    }
};

// A box after the guard's scope reaches the handler the guard replaced,
// however the scope was left; guards inside guards unwind in order.
TEST(MessageBoxHandlerGuard, PutsBackTheHandlerItReplacedOnEveryWayOut) {
    Recorder outer, inner, innermost;
    MessageBoxHandlerGuard installed(&outer);
    {
        MessageBoxHandlerGuard first(&inner);
        EXPECT_EQ(first.previous(), &outer);
        {
            MessageBoxHandlerGuard second(&innermost);
            MsgBox("innermost");
        }
        MsgBox("inner");
    }
    try {
        MessageBoxHandlerGuard thrown(&inner);
        throw std::runtime_error("a failed step");
    } catch (const std::runtime_error&) {
    }
    const auto leftEarly = [&] {
        MessageBoxHandlerGuard returned(&inner);
        return MsgBox("inner again");
    };
    leftEarly();
    MsgBox("outer");
    EXPECT_EQ(innermost.texts, QStringList{"innermost"});
    EXPECT_EQ(inner.texts, (QStringList{"inner", "inner again"}));
    EXPECT_EQ(outer.texts, QStringList{"outer"});
}

}  // namespace
