/*
 * Runs Process against a helper child program and scripts what the child does with words in its
 * arguments: exit with a status, sleep, abort, write to its streams, echo its arguments or wait
 * for a gate file. Exit statuses pass through platform::exitcodes, so callers see wide codes and
 * StillActive rather than raw 8-bit statuses. Captured streams come back through readOutput and
 * readError after a wait. A failed start throws platform::Error. TerminalToFile swaps this
 * program's own descriptors 1 and 2 for a file, so anything a hidden child leaks can be caught.
 */
#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"

#include "platform/testsupport/TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using platform::Process;
using platform::ProcessOptions;

namespace {

// The merged capture case relies on the child acting on its words in the order given: out 1, err
// 2, out 3 yields "123".
QString child() { return testsupport::binPath(QStringLiteral("tavrel-test-child")); }

// With merge set, the error stream goes into the output stream, so readOutput holds both in write
// order and readError has nothing.
ProcessOptions captureBoth(bool merge = false) {
    ProcessOptions o;
    o.captureOutput = o.captureError = true;
    o.mergeErrorIntoOutput = merge;
    return o;
}

// Sends this test program's own standard output and error (which a child that
// is not hidden inherits) to a file for the guard's life.
class TerminalToFile {
public:
    // Flushing first sends text already buffered by stdio to the real terminal, not the file. The
    // duplicates of 1 and 2 are kept to restore later, and the file is created or truncated with
    // mode 0600.
    explicit TerminalToFile(const QString& path) {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_.reset(::dup(1));
        savedErr_.reset(::dup(2));
        const platform::UniqueFd fd(::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        ::dup2(fd.get(), 1);
        ::dup2(fd.get(), 2);
    }
    // Flushing again makes text buffered during the redirect land in the file before the real
    // descriptors are put back.
    ~TerminalToFile() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedOut_.get(), 1);
        ::dup2(savedErr_.get(), 2);
    }
    // One guard holds the saved descriptors, and a copy would restore them a second time.
    TerminalToFile(const TerminalToFile&) = delete;
    TerminalToFile& operator=(const TerminalToFile&) = delete;

private:
    platform::UniqueFd savedOut_;
    platform::UniqueFd savedErr_;
};

}  // namespace

// Statuses 0 to 255 come back unchanged. The statuses 201 and 202 are read back as the wide codes
// 9001 and 9002, so a child's exit code is not limited to 8 bits.
TEST(Process, ExitCodesAreKeptWhole) {
    struct Case { QString status; int expected; };
    const Case cases[] = {{"0", 0}, {"1", 1}, {"13", 13}, {"255", 255}, {"201", 9001}, {"202", 9002}};
    for (const Case& c : cases) {
        Process p;
        p.start(child(), {"exit", c.status});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), c.expected) << c.status.toStdString();
        EXPECT_FALSE(p.crashed());
    }
}

// toStatus folds a code into an 8-bit status and fromStatus undoes it, and each listed code must
// survive the round trip.
TEST(Process, ExitCodeTableRoundTrips) {
    using namespace platform::exitcodes;
    for (int code : {0, 1, 9, 200, 255, 9001, 9002}) EXPECT_EQ(fromStatus(toStatus(code)), code) << code;
    // An unknown wide code is a failure, never the 0 of its low 8 bits.
    EXPECT_EQ(toStatus(256), UnmappedStatus);
    EXPECT_EQ(toStatus(512), UnmappedStatus);
    EXPECT_EQ(toStatus(-1), UnmappedStatus);
    // No table entry may use StillActive, so a child that finished is never taken for one still
    // running.
    for (const Mapping& m : kTable) EXPECT_NE(m.status, StillActive);
}

// While the sleeper runs, exitCode answers StillActive (259) instead of a code. An aborted child
// counts as crashed and reports 128 plus its signal number. A killed child ends with a nonzero
// code.
TEST(Process, StillRunningAnswers259AndACrashIsNotSuccess) {
    Process p;
    p.start(child(), {"sleep", "5000"});
    EXPECT_TRUE(p.isRunning());
    EXPECT_EQ(p.exitCode(), platform::exitcodes::StillActive);

    Process crash;
    crash.start(child(), {"abort"}, captureBoth());
    ASSERT_TRUE(crash.waitForFinished(10000));
    EXPECT_TRUE(crash.crashed());
    EXPECT_EQ(crash.exitCode(), 128 + 6);  // SIGABRT
    p.kill();
    EXPECT_FALSE(p.isRunning());
    EXPECT_NE(p.exitCode(), 0);
}

TEST(Process, CapturesOutputAndErrorSeparatelyOrMerged) {
    Process p;
    p.start(child(), {"out", "to-out", "err", "to-err", "bytes", "5000"}, captureBoth());
    ASSERT_TRUE(p.waitForFinished(10000));
    const QByteArray out = p.readOutput();
    EXPECT_TRUE(out.startsWith("to-out"));
    // Six bytes of to-out followed by the 5000 bytes the child writes next: the size shows the
    // whole output was captured.
    EXPECT_EQ(out.size(), 6 + 5000);
    EXPECT_EQ(p.readError(), "to-err");

    Process merged;
    merged.start(child(), {"out", "1", "err", "2", "out", "3"}, captureBoth(true));
    ASSERT_TRUE(merged.waitForFinished(10000));
    EXPECT_EQ(merged.readOutput(), "123");

}

// Each case hides the child and captures one stream, the other or neither. The file standing for
// our terminal must stay empty even for streams that were not captured.
TEST(Process, HiddenChildWritesNothingOnOurTerminal) {
    testsupport::TempHome home;
    const QString ours = home.file("our-terminal");
    struct Case { bool out, err; QByteArray expectOut, expectErr; };
    const Case cases[] = {{true, false, "o", ""}, {false, true, "", "e"}, {false, false, "", ""}};
    QByteArray leaked;
    {
        TerminalToFile redirect(ours);
        for (const Case& c : cases) {
            ProcessOptions o;
            o.captureOutput = c.out;
            o.captureError = c.err;
            o.hidden = true;
            Process h;
            h.start(child(), {"out", "o", "err", "e"}, o);
            ASSERT_TRUE(h.waitForFinished(10000));
            EXPECT_EQ(h.readOutput(), c.expectOut);
            EXPECT_EQ(h.readError(), c.expectErr);
        }
    }
    EXPECT_EQ(testsupport::readFile(ours).toStdString(), "");
}

TEST(Process, ArgumentsArriveIntactWithoutAShell) {
    const auto split = platform::splitCommandLine(
        child() + R"( echo-args "a b" 'it''s' "say \"hi\"" ';' '$(touch /tmp/x)' `id` '*' "")");
    ASSERT_TRUE(split.ok());
    Process p;
    ProcessOptions o;
    o.captureOutput = true;
    p.start(split.arguments.first(), split.arguments.mid(1), o);
    ASSERT_TRUE(p.waitForFinished(10000));
    // The child ends each argument with a NUL. Splitting therefore gives one empty item for the ""
    // argument and a last empty item after the final NUL.
    const QList<QByteArray> got = p.readOutput().split('\0');
    const QList<QByteArray> expected = {"a b", "its", "say \"hi\"", ";", "$(touch /tmp/x)", "`id`", "*", "", ""};
    EXPECT_EQ(got, expected);
}

TEST(Process, WaitTimesOutOnAMonotonicClock) {
    Process p;
    // QElapsedTimer measures how long the 150 ms wait really took. The wait must return false
    // without the child having ended, and the child must still report 259.
    p.start(child(), {"sleep", "10000"});
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(p.waitForFinished(150));
    EXPECT_GE(t.elapsed(), 140);
    EXPECT_TRUE(p.isRunning());
    EXPECT_EQ(p.exitCode(), 259);
}

TEST(Process, WaitServingEventsKeepsTimersRunningAndObeysStop) {
    // The child ends once the timer has ticked five times inside the wait.
    testsupport::TempHome home;
    // The child waits for this file, and only the timer's fifth tick writes it. The child can
    // therefore end only if the wait runs the event loop.
    const QString gate = home.file(QStringLiteral("gate"));
    Process p;
    p.start(child(), {"wait-for", gate, "exit", "3"});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 5) testsupport::writeFile(gate, "open");
    });
    timer.start(20);
    EXPECT_TRUE(p.waitForFinishedServingEvents(10000));
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_GE(ticks, 5);

    // A stop raised by a timer inside the wait ends it at the first look
    // after it, while the child still runs: the wait did not wait it out.
    bool stopNow = false;
    int ticksAtStop = 0;
    ticks = 0;
    // Both handlers stay on the same timer, so the first keeps counting ticks. This one raises the
    // stop once three ticks have passed and notes the count at that moment.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!stopNow && ticks >= 3) {
            stopNow = true;
            ticksAtStop = ticks;
        }
    });
    Process q;
    q.start(child(), {"sleep", "10000"});
    // With -1 only the stop can end the wait. It returns false because the child has not finished,
    // and an unchanged tick count shows the stop was seen before another event was served.
    EXPECT_FALSE(q.waitForFinishedServingEvents(-1, [&] { return stopNow; }));
    EXPECT_TRUE(stopNow);
    EXPECT_EQ(ticks, ticksAtStop) << "no event served after the stop";
    EXPECT_TRUE(q.isRunning());

    // A plain timeout without a stop also returns false and leaves the child running.
    EXPECT_FALSE(q.waitForFinishedServingEvents(120));
    EXPECT_TRUE(q.isRunning());
}

// For each program, start must throw a platform::Error with the listed number and a description
// naming the program. The Process must be left not running, and startDetached must throw as well.
TEST(Process, ProgramThatCannotStartIsAnErrorWithItsReason) {
    testsupport::TempHome home;
    testsupport::writeFile(home.file("not-executable"), "#!/bin/sh\n");
    struct Case { QString program; long number; };
    const Case cases[] = {
        {"/nonexistent/tavrel-no-such-program", 53},
        {"tavrel-no-such-program-in-path", 53},
        {"", 53},
        {home.file("not-executable"), 70},
    };
    for (const Case& c : cases) {
        Process p;
        try {
            p.start(c.program, {});
            ADD_FAILURE() << "started " << c.program.toStdString();
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.program.toStdString();
            EXPECT_TRUE(e.description().contains(c.program)) << e.description().toStdString();
        }
        EXPECT_FALSE(p.isRunning());
        EXPECT_THROW(Process::startDetached(c.program, {}), platform::Error) << c.program.toStdString();
    }
}

TEST(Process, DetachedChildRunsOnItsOwn) {
    testsupport::TempHome home;
    const QString marker = home.file("marker");
    // /bin/sh only as the test's child: it leaves a file behind to prove it ran.
    ProcessOptions hidden;
    hidden.hidden = true;
    // With sh -c, the word after the script fills $0, so marker becomes $1. Only the file the
    // shell writes shows that the child ran, so the test polls for it for up to 10 s.
    const qint64 pid = Process::startDetached("/bin/sh", {"-c", "echo ran > \"$1\"", "sh", marker}, hidden);
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(marker) == "ran\n"; }, 10000));
}
