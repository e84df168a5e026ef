// The wall clock stepped under the running service (libfaketime, the
// monotonic clock left alone, as when an administrator or a time server sets
// the clock): what is due by the clock as it is now runs, and a step back
// holds nothing for the hour it went back.
#include "EndToEndFixture.h"
#include "search/tests/SearchSimFixture.h"

#include <QElapsedTimer>
#include <QSqlQuery>

namespace {

const QString kFakeTime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1");
constexpr qint64 kRepeatMinuteMs = 15000;

class ClockStepEndToEnd : public hosttest::EndToEndTest {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(kFakeTime)) GTEST_SKIP() << "libfaketime is not installed (package faketime)";
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer's runtime must come first among the service's
        // libraries, and a preloaded libfaketime comes before it: the plain
        // build runs these.
        GTEST_SKIP() << "libfaketime cannot be preloaded into a service built with the address sanitizer";
#endif
        EndToEndTest::SetUp();
        // A repeat's minute lasts seconds: long enough that a repeat hurried
        // by a step forward comes well inside it.
        waits.repeatMinuteMs = kRepeatMinuteMs;
    }
    // The service on a clock the test steps: the offset in `clockFile`, read at every look.
    void startService() {
        clockFile = home.file("clock-offset");
        stepClock("+0");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", kFakeTime);
        env.insert("FAKETIME_TIMESTAMP_FILE", clockFile);
        env.insert("FAKETIME_NO_CACHE", "1");
        env.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
        EndToEndTest::startService(env);
    }
    void stepClock(const QByteArray& offset) { testsupport::writeFile(clockFile, offset + "\n"); }
    bool hasFileRow(int uid) {
        QSqlQuery q = rows->connection().query("SELECT COUNT(*) FROM Sorvex_Tavrel_Files WHERE task_UID = ?", {uid});
        return q.next() && q.value(0).toInt() > 0;
    }

    int requests(const QString& text) { return int(sim.targets().filter(text).size()); }
    // Repeats its search a minute (kRepeatMinuteMs) after each search ends
    // (every top hit scores below 1000).
    const QVariantMap everyMinute = {
        {"follow_up", 1}, {"fu_score", 1000}, {"fu_repeat", 1}, {"fu_number", 1}, {"fu_interval", "minutes"}};

    QString clockFile;
};

// A timed task due in two hours, its job asleep until then; the clock is
// stepped forward past it: the task runs within a tick, not two hours later.
TEST_F(ClockStepEndToEnd, ATimedTaskRunsOnceTheClockIsSteppedPastIt) {
    startService();
    const QDateTime due = QDateTime::currentDateTime().addSecs(7200);
    rows->addDueTask(1, {{"schedule_type", "timed"}, {"start_time", due}});
    const QString data = home.file("data/timed.qpl");
    testsupport::writeFile(data, searchtest::ionBlock(1, 512.25));
    rows->connection().execute("INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, next_action) "
                               "VALUES (1, 1, ?, ?)",
                               {common::modUncName_GetUncPath(data), rows->connection().toDatabase(due)});
    rows->request(1, "Run");
    ASSERT_TRUE(hosttest::wakeService());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log().contains("|Connected to Sorvex server at "); }, 30000))
        << qPrintable(log());
    // The job's first tick, which found its file due later, has gone to sleep.
    ASSERT_FALSE(testsupport::waitUntil([&] { return results(1) > 0; }, 3000)) << qPrintable(log());

    stepClock("+7260");
    ASSERT_TRUE(testsupport::waitUntil([&] { return results(1) == 1; }, 30000))
        << "the task waits for its countdown\n" << qPrintable(log());
    EXPECT_TRUE(ends(1, "completed", 30000)) << qPrintable(log());
}

// A list is recorded in a watched folder and waits its stable-size time; the
// clock is put back an hour meanwhile: the list is searched within moments,
// not once the clock has caught up with its stamp.
TEST_F(ClockStepEndToEnd, AStepBackHoldsNoRecordedListForTheHourItWentBack) {
    ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "LockedOutDelay", "5"));
    startService();
    const QString inbox = home.file("inbox");
    QDir().mkpath(inbox);
    rows->addDueTask(1, {{"schedule_type", "monitor"},
                         {"monitor_directory", common::modUncName_GetUncPath(inbox)},
                         {"monitor_filename", "*.qpl"},
                         {"sub_directories", 0},
                         {"new_files_only", 0}});
    rows->request(1, "Run");
    ASSERT_TRUE(hosttest::wakeService());
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows->status(1) == "running"; }, 30000)) << qPrintable(log());
    testsupport::writeFile(inbox + "/recorded.qpl", searchtest::ionBlock(1, 433.5));
    ASSERT_TRUE(testsupport::waitUntil([&] { return hasFileRow(1); }, 30000)) << qPrintable(log());
    stepClock("-3600");
    ASSERT_EQ(results(1), 0) << "searched before the step";
    ASSERT_TRUE(testsupport::waitUntil([&] { return results(1) == 1; }, 30000))
        << "the list waits for the clock to catch up with its stamp\n" << qPrintable(log());
}

// The clock is put back an hour while a search is polled: the search is
// polled on, not an hour later. Put back again once its result is stored,
// the repeat due a minute later comes a minute later, not an hour.
TEST_F(ClockStepEndToEnd, AStepBackHoldsNeitherAPollNorARepeat) {
    ASSERT_TRUE(sim.reload(R"({"search": {"states": ["running", "running", "running", "complete"]}})"));
    startService();
    addTask(1, everyMinute);
    ASSERT_TRUE(testsupport::waitUntil([&] { return requests("status&task_id=1000") >= 1; }, 60000))
        << qPrintable(log());
    stepClock("-3600");
    ASSERT_TRUE(testsupport::waitUntil([&] { return results(1) == 1; }, 60000))
        << "the search waits for the clock to catch up with its submission\n" << qPrintable(log());

    stepClock("-7200");
    EXPECT_TRUE(testsupport::waitUntil([&] { return requests("nph-sorvex.exe") == 2; }, 150000))
        << "the repeat waits for the clock to catch up with its due time\n" << qPrintable(log());
}

// The clock is put forward two hours while a search waits for its place in
// the server's queue: the hour it may wait is counted in time that passed,
// so it does not run out at once. Put forward again once its result is
// stored, the repeat still comes a minute after it, not at once.
TEST_F(ClockStepEndToEnd, AStepForwardHurriesNeitherTheQueuedHourNorARepeat) {
    ASSERT_TRUE(sim.reload(
        R"({"search": {"states": ["id_assigned", "id_assigned", "id_assigned", "id_assigned", "complete"]}})"));
    startService();
    addTask(1, everyMinute);
    ASSERT_TRUE(testsupport::waitUntil([&] { return requests("status&task_id=1000") >= 1; }, 60000))
        << qPrintable(log());
    stepClock("+7200");
    ASSERT_TRUE(testsupport::waitUntil([&] { return results(1) == 1; }, 60000)) << qPrintable(log());
    // The search ended before its result was seen: the repeat is due at most
    // a minute from here, and a repeat hurried by the step comes at the
    // job's next tick, a second from here.
    QElapsedTimer sinceResult;
    sinceResult.start();
    EXPECT_EQ(loggedFor(1, "Failed to reach queued or running status"), 0) << qPrintable(log());
    EXPECT_EQ(requests("nph-sorvex.exe"), 1) << qPrintable(log());

    const int searched = requests("nph-sorvex.exe");
    stepClock("+14400");
    EXPECT_TRUE(testsupport::waitUntil([&] { return requests("nph-sorvex.exe") > searched; }, 150000))
        << qPrintable(log());
    EXPECT_GE(sinceResult.elapsed(), kRepeatMinuteMs / 2)
        << "the repeat came as soon as the clock passed its due time\n" << qPrintable(log());
}

}  // namespace
