// A task database that takes no writes for a while, or is damaged: each
// state is said once however often it is met and however it is worded, the
// pauses between tries grow to a bound, the first write that goes through
// ends the pause, and writes that go through for a while end the refusal
// with one line. Failures of a row itself are not the database's.
#include "servicecore/TaskDbFaults.h"
#include "LoggedLines.h"

#include "common/Preferences.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "platform/testsupport/TestSupport.h"
#include "servicecore/EventLog.h"

#include <gtest/gtest.h>

using namespace common::preferencevalues;

using namespace tavrelsvc;

namespace {

class TaskDbFaults : public ::testing::Test {
protected:
    void SetUp() override {
        previousClock = setTaskDbFaultClock([this] { return nowMs; });
        ADOConnect = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/labs/TaskDB.mdb";
        logPath = home.file(kEventLogFileName);
        ASSERT_TRUE(EventLogStream::open(logPath));
    }
    void TearDown() override {
        EventLogStream::close();
        ADOConnect.clear();
        setTaskDbFaultClock(previousClock);
    }
    QStringList logged() const { return typeAndMessageLines(logPath); }

    testsupport::TempHome home;
    QString logPath;
    qint64 nowMs = 0;
    OutageLog::Clock previousClock;
};

TEST_F(TaskDbFaults, ARefusalIsSaidOnceItsTriesPauseLongerAndAWriteEndsIt) {
    const platform::Error locked(platform::adoerr::Timeout, "database is locked (/labs/TaskDB.mdb)");
    ASSERT_TRUE(noteTaskDatabaseFault(locked));
    EXPECT_TRUE(taskDatabaseHeld());
    EXPECT_EQ(taskDatabaseRefusal(), locked.description());
    qint64 pause = taskDatabasePauseLeftMs();
    EXPECT_EQ(pause, 1000);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(taskDatabaseRefusalTurn(), RefusalTurn::Pausing);
        nowMs += pause;
        EXPECT_EQ(taskDatabaseRefusalTurn(), RefusalTurn::TryAgain);
        EXPECT_FALSE(taskDatabaseHeld());
        ASSERT_TRUE(noteTaskDatabaseFault(locked));
        const qint64 next = taskDatabasePauseLeftMs();
        EXPECT_GE(next, pause);
        EXPECT_LE(next, 15000);
        pause = next;
    }
    EXPECT_EQ(pause, 15000);
    // The engine's other words for it, and writes that go through now and
    // then between refusals (a nearly full database), are the same refusal.
    ASSERT_TRUE(noteTaskDatabaseFault(platform::Error(platform::adoerr::DiskFull, "database or disk is full")));
    noteTaskDatabaseWrote();
    EXPECT_FALSE(taskDatabaseHeld());
    EXPECT_EQ(taskDatabaseRefusalTurn(), RefusalTurn::None);
    EXPECT_TRUE(taskDatabaseRefuses());
    nowMs += 5000;
    ASSERT_TRUE(noteTaskDatabaseFault(platform::Error(platform::adoerr::DiskIoError, "could not extend file")));
    EXPECT_TRUE(taskDatabaseHeld());
    EXPECT_EQ(taskDatabasePauseLeftMs(), 15000);
    EXPECT_EQ(taskDatabaseRefusal(), "could not extend file");
    const qint64 writing = nowMs += 1000;
    noteTaskDatabaseWrote();
    nowMs += 14000;
    noteTaskDatabaseWrote();
    EXPECT_TRUE(taskDatabaseRefuses());
    EXPECT_EQ(taskDatabaseSettleLeftMs(), writing + 20000 - nowMs);
    nowMs += 6000;
    // The poll's look ends it when no write comes.
    EXPECT_EQ(taskDatabaseRefusalTurn(), RefusalTurn::None);
    EXPECT_FALSE(taskDatabaseRefuses());
    noteTaskDatabaseWrote();

    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines[0].startsWith("Warning|The task database takes no writes (database is locked (/labs/TaskDB.mdb))"))
        << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].endsWith("(the SQLite file /labs/TaskDB.mdb)")) << qPrintable(lines[0]);
    // Until the first of the writes that went through; shorter than a minute, in seconds.
    EXPECT_EQ(lines[1], "Event|The task database takes writes again; the tasks and requests that waited for it go on "
                        "(they waited 51 seconds)");
}

TEST_F(TaskDbFaults, ADamageIsSaidOnceAndHoldsNothingAndARowsOwnFailureIsNoFault) {
    const platform::Error damaged(platform::adoerr::DatabaseDamaged, "database disk image is malformed (/labs/TaskDB.mdb)");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(noteTaskDatabaseFault(damaged));
    EXPECT_FALSE(taskDatabaseHeld());
    EXPECT_FALSE(taskDatabaseRefuses());
    EXPECT_FALSE(noteTaskDatabaseFault(platform::Error(platform::adoerr::ErrorsInCommand, "value too long")));
    EXPECT_FALSE(noteTaskDatabaseFault(platform::Error(platform::adoerr::DuplicateKey, "UNIQUE constraint failed")));
    forgetTaskDatabaseDamage();
    EXPECT_TRUE(noteTaskDatabaseFault(damaged));

    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join('\n'));
    EXPECT_TRUE(lines[0].startsWith("Error|The task database is damaged (database disk image is malformed")) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].contains("sqlite3 as the README says")) << qPrintable(lines[0]);
    EXPECT_EQ(lines[1], lines[0]);
}

}  // namespace
