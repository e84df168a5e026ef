// The worker that watches a statement the calling thread runs itself: a step
// that overruns its bound is interrupted, whatever bound it watched before.
#include "platform/AdoStepWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using platform::AdoStepWorker;
using namespace std::chrono_literals;

// A step that blocks until its interrupt comes, as a statement on a socket
// the interrupt shuts; the safety bound only keeps a broken worker from
// hanging the suite.
struct BlockingStep {
    std::mutex mutex;
    std::condition_variable woken;
    bool interrupted = false;
    bool gaveUp = false;

    void run() {
        std::unique_lock lock(mutex);
        gaveUp = !woken.wait_for(lock, 60s, [this] { return interrupted; });
    }
    void interrupt() {
        const std::lock_guard lock(mutex);
        interrupted = true;
        woken.notify_all();
    }
};

TEST(AdoStepWorker, AStepThatOverrunsItsBoundIsInterruptedEvenAfterAStepWithALongerOne) {
    AdoStepWorker worker;
    BlockingStep blocking;
    const auto interrupt = [&] { blocking.interrupt(); };
    // The first statement's watch is far off: the worker, woken by it, waits
    // for it (the statement lasts long enough for the worker to take it up) ...
    EXPECT_EQ(worker.runHere([] { std::this_thread::sleep_for(200ms); },
                             {QStringLiteral("db:5432"), 10 * 60 * 1000, interrupt}),
              AdoStepWorker::Outcome::Done);
    // ... and the next, with a short bound, must still be interrupted at its
    // own, not at the first one's.
    EXPECT_EQ(worker.runHere([&] { blocking.run(); }, {QStringLiteral("db:5432"), 50, interrupt}),
              AdoStepWorker::Outcome::Overran);
    EXPECT_TRUE(blocking.interrupted);
    EXPECT_FALSE(blocking.gaveUp);
}

TEST(AdoStepWorker, AStepWithinItsBoundIsNeitherInterruptedNorCutShort) {
    AdoStepWorker worker;
    int interrupts = 0;
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(worker.runHere([&] { ++ran; }, {QStringLiteral("db:5432"), 60 * 1000, [&] { ++interrupts; }}),
                  AdoStepWorker::Outcome::Done);
    EXPECT_EQ(worker.run([&] { ++ran; }, {QStringLiteral("db:5432"), 60 * 1000, {}}), AdoStepWorker::Outcome::Done);
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(interrupts, 0);
}

}  // namespace
