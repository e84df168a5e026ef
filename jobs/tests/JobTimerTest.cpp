// The jobs' timers on their one queue.
#include "jobs/JobTimer.h"

#include "platform/InetWait.h"
#include "platform/testsupport/TestSupport.h"
#include "servicecore/ServiceHttpGet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using tavrelsvc::JobTickQueue;
using tavrelsvc::JobTimer;

class JobTimers : public ::testing::Test {
protected:
    std::unique_ptr<JobTimer> timer(const QString& name, std::function<void()> also = {}) {
        return std::make_unique<JobTimer>(queue, [this, name, also] {
            fired << name;
            if (also) also();
        });
    }
    bool firedAll(qsizetype count) {
        return testsupport::waitUntil([&] { return fired.size() >= count; }, 5000);
    }

    JobTickQueue queue;
    QStringList fired;
};

// Ends a request's wait once the wait has served the event loop past the tick
// due 20 ms after its start: a timer started after that tick, on the same
// clock and due later, has fired there three times. Qt fires due timers in
// the order they are due, so the queue's own timer has fired inside the wait
// before the first of them, and had the wait's slices after it to look again.
class HeldPasses {
public:
    HeldPasses() {
        probe_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe_, &QTimer::timeout, [this] { ++passes_; });
    }
    // Right after the tick is started for 20 ms.
    void start() {
        passes_ = 0;
        probe_.start(30);
    }
    void stop() { probe_.stop(); }
    bool enough() const { return passes_ >= 3; }

private:
    QTimer probe_;
    int passes_ = 0;
};

TEST_F(JobTimers, TicksComeInTheOrderTheyAreDueAndStoppedOnesNever) {
    auto c = timer(QStringLiteral("c")), a = timer(QStringLiteral("a")), b = timer(QStringLiteral("b"));
    auto stopped = timer(QStringLiteral("stopped")), moved = timer(QStringLiteral("moved"));
    c->start(60);
    moved->start(1);
    a->start(20);
    stopped->start(30);
    b->start(40);
    QElapsedTimer sinceMoved;  // the time the test itself took after the second start
    sinceMoved.start();
    moved->start(80);  // started again: only the later tick counts
    stopped->stop();
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(stopped->isActive());
    EXPECT_EQ(stopped->remainingTime(), -1);
    // What is left plus what has passed is what it was started for, however
    // slowly the machine went meanwhile (a millisecond lost to rounding).
    const int movedLeft = moved->remainingTime();
    const qint64 movedPassed = sinceMoved.elapsed();
    EXPECT_GE(movedLeft + movedPassed, 79) << "due 80 ms after its second start, not 1 ms after its first";
    EXPECT_LE(movedLeft, 80);
    EXPECT_EQ(queue.pending(), 4);

    ASSERT_TRUE(firedAll(4));
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, (QStringList{"a", "b", "c", "moved"}));
    EXPECT_FALSE(a->isActive()) << "single-shot";
    EXPECT_EQ(queue.pending(), 0);
}

// Ticks due at the same moment go one per pass of the event loop: what was
// posted meanwhile (a request to the service) is served between them.
TEST_F(JobTimers, WhatWaitsIsServedBetweenTwoDueTicks) {
    std::unique_ptr<JobTimer> first, second, third;
    first = timer(QStringLiteral("first"), [&] {
        QTimer::singleShot(0, [&] { fired << QStringLiteral("request"); });
    });
    second = timer(QStringLiteral("second"), [&] { third.reset(); });  // a tick may end another job
    third = timer(QStringLiteral("third"));
    for (auto* t : {first.get(), second.get(), third.get()}) t->start(0);
    ASSERT_TRUE(firedAll(3));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fired, (QStringList{"first", "request", "second"}));
    EXPECT_EQ(queue.pending(), 0);

    // A tick that starts its own timer again is due again, not fired twice at once.
    fired.clear();
    std::unique_ptr<JobTimer> again;
    again = timer(QStringLiteral("again"), [&] {
        if (fired.size() < 3) again->start(0);
    });
    again->start(0);
    ASSERT_TRUE(firedAll(3));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fired.size(), 3);
}

// A tick never runs inside a job's wait for the server (the wait could not
// end before the tick's own requests): a tick due meanwhile is held while the
// wait serves the event loop, and comes as soon as the wait is over, before a
// timer due after that moment, not a whole interval later.
TEST_F(JobTimers, ATickDueDuringARequestWaitComesWhenTheWaitEnds) {
    QTcpServer silent;  // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    bool insideWait = false;
    auto due = timer(QStringLiteral("due"), [&] { insideWait = platform::requestWaiting(); });
    due->start(20);
    HeldPasses held;
    held.start();
    const platform::RequestWaitPolicy previous = platform::setRequestWaitPolicy({true, [&] { return held.enough(); }});
    QByteArray document;
    tavrelsvc::modGlobal_HttpGet(QStringLiteral("http://127.0.0.1:%1/hang").arg(silent.serverPort()), true, document);
    platform::setRequestWaitPolicy(previous);
    held.stop();

    ASSERT_TRUE(held.enough()) << "the wait ended before the tick was due";
    EXPECT_TRUE(fired.isEmpty()) << "not inside the wait";
    EXPECT_EQ(due->remainingTime(), 0) << "still due, at its own time";
    // Qt fires due timers in the order they are due: the held tick comes
    // before a timer due 100 ms after the wait however late the loop runs,
    // unless the queue put off its look for the end of the wait.
    QTimer afterTheWait;
    afterTheWait.setSingleShot(true);
    afterTheWait.setTimerType(Qt::PreciseTimer);
    QObject::connect(&afterTheWait, &QTimer::timeout, [&] { fired << QStringLiteral("100 ms after the wait"); });
    afterTheWait.start(100);
    ASSERT_TRUE(firedAll(2));
    EXPECT_EQ(fired, (QStringList{QStringLiteral("due"), QStringLiteral("100 ms after the wait")}));
    EXPECT_FALSE(insideWait);
}

// The ticks that came due while a tick waited for the server come on the
// very next pass of the event loop once it is back, not a slice later: the
// searches of many jobs go one after the other without a pause between.
TEST_F(JobTimers, TicksHeldBackByAWaitingTickComeOnTheNextPass) {
    QTcpServer silent;  // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    HeldPasses held;
    const platform::RequestWaitPolicy previous = platform::setRequestWaitPolicy({true, [&] { return held.enough(); }});
    bool waited = false;
    auto due = timer(QStringLiteral("due"));
    auto waiting = timer(QStringLiteral("waiting"), [&] {
        due->start(20);
        held.start();
        QByteArray document;
        tavrelsvc::modGlobal_HttpGet(QStringLiteral("http://127.0.0.1:%1/hang").arg(silent.serverPort()), true,
                                     document);
        held.stop();
        waited = true;
    });
    waiting->start(0);
    // No sleep between the passes: the loop comes back at once after the tick.
    QElapsedTimer guard;
    guard.start();
    while (!waited && guard.elapsed() < 10000) QCoreApplication::processEvents();
    platform::setRequestWaitPolicy(previous);
    ASSERT_TRUE(waited);
    ASSERT_TRUE(held.enough()) << "the wait ended before the tick was due";
    EXPECT_EQ(fired, QStringList{QStringLiteral("waiting")});
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, (QStringList{QStringLiteral("waiting"), QStringLiteral("due")}));
}

// While enough jobs' requests wait for a server that answers apace, a due
// tick waits for their line to shorten rather than add its request to it;
// once the oldest request out has taken long (the server may hang), the
// requests keep nobody busy and ticks come again.
TEST_F(JobTimers, TicksWaitWhileRequestsKeepAServerBusyButNotForOneThatMayHang) {
    QTcpServer silent;  // takes the connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    bool stop = false;
    const platform::RequestWaitPolicy previous = platform::setRequestWaitPolicy({true, [&] { return stop; }});
    const QString url = QStringLiteral("http://127.0.0.1:%1/hang").arg(silent.serverPort());
    int bodies = 0;
    while (!platform::bodiesKeepServersBusy() && bodies < 100) {
        platform::runBesideRequests([&] {
            QByteArray document;
            tavrelsvc::modGlobal_HttpGet(url, true, document);
        });
        ++bodies;
    }
    ASSERT_TRUE(platform::bodiesKeepServersBusy()) << bodies << " bodies wait";
    QElapsedTimer clock;
    clock.start();
    auto due = timer(QStringLiteral("due"));
    due->start(0);
    const bool came = firedAll(1);
    const qint64 waited = clock.elapsed();
    stop = true;
    platform::finishBodiesAwaitingReplies();
    platform::setRequestWaitPolicy(previous);
    ASSERT_TRUE(came) << "held while the server hangs";
    EXPECT_GE(waited, 1900) << "came while " << bodies << " requests to a server that answered apace waited";
}

}  // namespace
