// The one verdict on this computer's service, refresh after refresh, from
// its heartbeat, its process and the wake-ups: killed, stopped (SIGSTOP),
// continued, hung, unreachable, or nothing known.
#include "status/ServiceAdvice.h"
#include "status/ServiceState.h"

#include <gtest/gtest.h>

using namespace tavrel;

namespace {

// Every step time, beat time and expected since in the cases below is a count of seconds after
// this fixed moment.
const QDateTime kStart(QDate(2024, 5, 1), QTime(16, 52, 40));

// One refresh: when it happens, what the service shows at that moment, and the verdict the state
// must give.
struct Step {
    int at;  // seconds after kStart
    ServiceSigns signs;
    ServiceCondition condition;
    // When -1, the verdict's since must be a null QDateTime rather than a moment.
    int sinceAt = -1;  // seconds after kStart; -1: no time
};

// Builds signs whose last beat lies lastBeatAt seconds after kStart. Here current marks a fresh
// beat, an empty process means no process was found, and stopped marks a process halted by
// SIGSTOP.
ServiceSigns beating(int lastBeatAt, bool current, std::optional<qint64> process, bool stopped = false) {
    ServiceSigns s;
    s.lastBeat = kStart.addSecs(lastBeatAt);
    s.beatCurrent = current;
    s.process = process;
    s.processStopped = stopped;
    return s;
}

// Not current and flagged stale. The hung and killed cases use it for a beat that has stood still
// long enough to count as stale.
ServiceSigns staleBeat(int lastBeatAt, std::optional<qint64> process, bool stopped = false) {
    ServiceSigns s = beating(lastBeatAt, false, process, stopped);
    s.beatStale = true;
    return s;
}

// A hung database: its beat goes stale and its wake-ups go unanswered, but
// it says it waits for its database.
ServiceSigns waitingForDatabase(int lastBeatAt, int waitSince, std::optional<qint64> process, bool stopped = false) {
    // Stale beat plus a failed wake-up: on its own this would read as hung, so the cases show that
    // the database note overrides it.
    ServiceSigns s = staleBeat(lastBeatAt, process, stopped);
    s.wakeFailed = true;
    // The note's time is 480 ms past a whole second, yet the cases expect since to equal
    // waitSince. The verdict therefore cuts it to the second: 3.480 s gives 3.
    s.databaseWait = common::DatabaseWaitNote{kStart.addSecs(waitSince).addMSecs(480), "127.0.0.1:5432"};
    return s;
}

}  // namespace

// Each case drives one ServiceState through its steps in order, because a verdict depends on
// earlier refreshes. In the killed case the beat is at 20, but since is 28, the last refresh that
// still saw the service working.
TEST(ServiceState, SaysWhatTheServiceDoesAndSinceItsLastSignOfWork) {
    using C = ServiceCondition;
    // Each case is named, and the name appears in failure output through SCOPED_TRACE.
    struct Case {
        const char* name;
        QList<Step> steps;
    } cases[] = {
        {"killed: out since the last refresh that saw it, at once",
         {{0, beating(0, true, 77), C::Working},
          {28, beating(20, true, 77), C::Working},
          {29, beating(20, true, std::nullopt), C::NotRunning, 28},
          {100, staleBeat(20, std::nullopt), C::NotRunning, 28}}},
        {"stopped, then continued",
         {{0, beating(0, true, 77), C::Working},
          {28, beating(20, true, 77), C::Working},
          {29, beating(20, true, 77, true), C::NotAnswering, 28},
          {140, staleBeat(20, 77, true), C::NotAnswering, 28},
          {141, beating(141, true, 77), C::Working}}},
        {"stopped, then killed: out since the same moment",
         {{10, beating(0, true, 77), C::Working},
          {11, beating(0, true, 77, true), C::NotAnswering, 10},
          {200, staleBeat(0, std::nullopt), C::NotRunning, 10}}},
        {"hung: its beat stands still until it is stale",
         {{5, beating(0, true, 77), C::Working},
          {90, staleBeat(0, 77), C::NotAnswering, 5}}},
        {"a wake-up that reaches no service, no process",
         {{0, [] { ServiceSigns s; s.wakeFailed = true; return s; }(), C::NotRunning}}},
        {"nothing known: no row, no process, no wake-up",
         {{0, ServiceSigns{}, C::Working}, {600, ServiceSigns{}, C::Working}}},
        {"its database keeps it waiting: it says so, whatever its beat and its wake-ups, until it works again",
         {{0, beating(0, true, 77), C::Working},
          {9, waitingForDatabase(0, 3, 77), C::WaitingForDatabase, 3},
          {90, waitingForDatabase(0, 3, 77), C::WaitingForDatabase, 3},
          {95, beating(95, true, 77), C::Working}}},
        {"says it waits, then it is stopped: not answering since the wait began, then killed: its note counts no more",
         {{0, beating(0, true, 77), C::Working},
          {9, waitingForDatabase(0, 3, 77), C::WaitingForDatabase, 3},
          {20, waitingForDatabase(0, 3, 77, true), C::NotAnswering, 3},
          {30, waitingForDatabase(0, 3, std::nullopt), C::NotRunning, 3}}},
        {"a service of another folder: its beat, never a lock here",
         {{0, beating(0, true, std::nullopt), C::Working}, {90, staleBeat(0, std::nullopt), C::NotRunning, 0}}},
    };
    // In the stopped-then-killed case the since of 10 survives the change from NotAnswering to
    // NotRunning. The moment the service dropped out is kept across later verdicts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime now;
        // A fresh state per case, so no case inherits the last working moment of the one before.
        ServiceState state;
        // The lambda captures now by reference, so each assignment at the step below is what
        // take() reads.
        state.wallClock = [&now] { return now; };
        for (const Step& step : c.steps) {
            // Refreshes happen 250 ms past the whole second, while expected times are whole
            // seconds. A refresh at 28.250 must yield since 28.000.
            now = kStart.addSecs(step.at).addMSecs(250);
            const ServiceStateVerdict& v = state.take(step.signs);
            // Compared as int so that a failure prints the enumerator's number.
            EXPECT_EQ(int(v.condition), int(step.condition)) << "at " << step.at;
            // A sinceAt of -1 expects no time at all, as in the Working and nothing-known steps.
            EXPECT_EQ(v.since, step.sinceAt < 0 ? QDateTime() : kStart.addSecs(step.sinceAt)) << "at " << step.at;
        }
    }
}

// Checks the verdict's wording and the since text. The time alone is shown when since is on the
// same day as now. When since is one day earlier, the date is shown before it in year-month-day
// form.
TEST(ServiceState, WordsAndTimeToTheSecond) {
    const QDateTime now(QDate(2024, 5, 1), QTime(17, 0));
    // Fields in order: condition, since, process number, a flag that the advice test shows means
    // stopped, and an empty database address.
    ServiceStateVerdict v{ServiceCondition::NotAnswering, QDateTime(QDate(2024, 5, 1), QTime(16, 53, 8)), 77, true, QString()};
    EXPECT_EQ(v.words(), "not answering");
    EXPECT_EQ(v.sinceText(now), "since 16:53:08");
    v.since = v.since.addDays(-1);
    EXPECT_EQ(v.sinceText(now), "since 2024-04-30 16:53:08");
    // A default verdict has no words at all.
    EXPECT_EQ(ServiceStateVerdict{}.words(), "");
    v.condition = ServiceCondition::WaitingForDatabase;
    EXPECT_EQ(v.words(), "waiting for the task database");
}

// The status line's advice by the verdict: a service its database keeps
// waiting is never to be ended, and a hung one only after the time it names.
TEST(ServiceState, TheAdviceNeverEndsAServiceThatWaitsForItsDatabase) {
    // All cases share this since. The hung advice names a deadline five minutes later: 16:53:08
    // plus 5 min gives 16:58:08.
    const QDateTime now(QDate(2024, 5, 1), QTime(17, 0));
    const QDateTime since(QDate(2024, 5, 1), QTime(16, 53, 8));
    // Each case lists substrings the line must contain and substrings it must not. Only these
    // fragments are fixed, not the full wording.
    const struct {
        const char* name;
        ServiceStateVerdict verdict;
        QStringList has;
        // For the stopped case, "kill 77," with its comma is the plain kill advice, which must not
        // appear next to the advice to continue the process.
        QStringList hasNot;
    } cases[] = {
        {"waiting for its database",
         {ServiceCondition::WaitingForDatabase, since, 77, false, "db.lab:5432"},
         {"Sorvex Tavrel Service is waiting for the task database since 16:53:08: tasks wait for it.",
          "The task database server at db.lab:5432 does not answer it", "see to the database server"},
         {"kill", "not answering", "start it"}},
        {"hung", {ServiceCondition::NotAnswering, since, 77, false, QString()},
         {"is not answering since 16:53:08 (process 77)", "if it still does not answer at 16:58:08, ", "kill 77"},
         {"waiting for the task database"}},
        {"stopped", {ServiceCondition::NotAnswering, since, 77, true, QString()}, {"kill -CONT 77"}, {"kill 77,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the status line from the verdict, the current time and the service program's
        // path; only its text is checked.
        const ServiceLine line = serviceLine(c.verdict, now, "/usr/bin/TavrelService");
        for (const QString& part : c.has) EXPECT_TRUE(line.text.contains(part)) << line.text.toStdString();
        // Failures print the whole line, so the missing or unwanted fragment can be seen in
        // context.
        for (const QString& part : c.hasNot) EXPECT_FALSE(line.text.contains(part)) << line.text.toStdString();
    }
}
