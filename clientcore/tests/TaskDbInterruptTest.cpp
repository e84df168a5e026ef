// An upgrade killed half-way leaves a database that the next start upgrades
// with every row kept. The child is this test program, run for the one
// disabled test below.
#include "clientcore/TaskDbCheck.h"
#include "clientcore/TaskDbSchema.h"
#include "common/TaskDbTables.h"
#include "platform/AdoErrors.h"
#include "common/tests/TaskDbFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>

using namespace taskdbtest;

namespace {
// Each of the tasks and files tables gets this many rows, and expectWhole checks both counts
// against it.
constexpr int kRows = 20000;
// Carries the connection string to the child; without it the child test skips.
const char* const kChildVariable = "TAVREL_UPGRADE_CHILD_DB";
// The child prints this just before it upgrades, and the parent starts its delay from it.
const char* const kStartMark = "UPGRADE-STARTING";
}  // namespace

// Runs only as the child of TaskDbInterrupt.
TEST(UpgradeChild, DISABLED_Run) {
    const QString cs = qEnvironmentVariable(kChildVariable);
    if (cs.isEmpty()) GTEST_SKIP();
    platform::AdoConnection c;
    c.open(cs);
    // Flushed at once, because a standard output that goes to a pipe is otherwise buffered, and
    // the parent waits for this line.
    std::printf("%s\n", kStartMark);
    std::fflush(stdout);
    EXPECT_TRUE(tavrel::modGlobal_UpgradeTaskDatabase(c, tavrel::kLayoutMissingColumn, "me", "HERE"));
}

class TaskDbInterrupt : public TaskDbTest {
protected:
    void fill() {
        // The old layouts of the three tables; the results table stays empty.
        createOldTable(common::kTasksTable, common::kTasksTable, {"filter_fields"});
        createOldTable(common::kFilesTable, common::kFilesTable, {"peak_list"});
        createOldTable(common::kResultsTable, common::kResultsTable);
        // A recursive query yielding 1 to kRows. Task i and file i share number i, so each file
        // row points at the task with the same key.
        const QString numbers =
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(kRows);
        const QDateTime when = QDateTime::currentDateTime();
        c.execute(numbers + "INSERT INTO Sorvex_Tavrel_Tasks (task_UID, task_label, parameter_set, schedule_type, "
                            "start_time, task_status) SELECT i, 'task ' || i, 'p.par', 'now', ?, 'new' FROM n",
                  {when});
        c.execute(numbers + "INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, next_action) "
                            "SELECT i, i, 'f' || i || '.raw', ? FROM n",
                  {when});
    }

    // Either the old layout untouched or the new one complete; never between.
    int expectWhole() {
        // Only layout 0 (upgraded) and kLayoutMissingColumn (untouched) pass. A layout check that
        // fails with ItemNotFound is taken as the old layout.
        int code = 0;
        try {
            code = tavrel::taskDatabaseLayoutCode(c);
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), platform::adoerr::ItemNotFound);  // the column the old layout lacks
            code = tavrel::kLayoutMissingColumn;
        }
        EXPECT_TRUE(code == 0 || code == tavrel::kLayoutMissingColumn) << code;
        EXPECT_EQ(count(common::kTasksTable), kRows);
        EXPECT_EQ(count(common::kFilesTable), kRows);
        // A leftover working table would show an upgrade stopped between its steps.
        for (const char* t : {"Sorvex_Tavrel_Tasks_Temp", "Sorvex_Tavrel_Files_Temp", "Sorvex_Tavrel_Results_Temp"})
            EXPECT_FALSE(c.tableExists(t)) << t;
        return code;
    }
};

TEST_P(TaskDbInterrupt, KilledUpgradeLosesNoRow) {
    fill();
    int killedMidway = 0;
    // Each pass kills the child this many milliseconds after its mark. The loop ends early once a
    // check finds the upgrade complete.
    for (int delayMs : {0, 10, 40, 120}) {
        if (expectWhole() == 0) break;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, db->connectionString());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=UpgradeChild.DISABLED_Run"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // Reads the child's output in 50 ms waits until the mark comes, 10 s pass, or the child
        // exits.
        while (!out.contains(kStartMark) && t.elapsed() < 10000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains(kStartMark)) << out.toStdString();
        QThread::msleep(delayMs);
        // A child that had already ended before the kill does not count as killed mid-way.
        const bool finishedAlready = child.state() != QProcess::Running;
        child.kill();
        child.waitForFinished();
        if (!finishedAlready && child.exitStatus() == QProcess::CrashExit) ++killedMidway;
        // Reopened after each kill, so the next check reads the database afresh.
        c.close();
        c.open(db->connectionString());
    }
    // If every kill left the old layout, the upgrade is run here; it must complete over the killed
    // attempts.
    if (expectWhole() != 0) {
        ASSERT_TRUE(tavrel::modGlobal_UpgradeTaskDatabase(c, tavrel::kLayoutMissingColumn, "me", "HERE"));
    }
    EXPECT_EQ(expectWhole(), 0);
    // At least one kill must have struck a child still running.
    EXPECT_GE(killedMidway, 1);
    RecordProperty("killed_midway", killedMidway);
}

TAVREL_ON_BOTH_ENGINES(TaskDbInterrupt);
