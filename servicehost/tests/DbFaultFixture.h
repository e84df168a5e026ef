#pragma once
// The real service against sorvex-sim on a task database that a test makes
// fail as a lab's does: an older release's tables, a lock another program
// holds, a full file system, a damaged page, a pipe planted beside the file.
#include "EndToEndFixture.h"

#include "platform/testsupport/PreviousRelease.h"

namespace hosttest {

class DbFaultTest : public ServiceTest, public ::testing::WithParamInterface<testsupport::DbEngine> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (IsSkipped()) return;
        db = std::make_unique<testsupport::TestDatabase>(GetParam());
        if (!db->available()) GTEST_SKIP() << "TAVREL_TEST_PG is not set";
        parameterFile = home.file("search.par");
        testsupport::writeFile(parameterFile, "DB=SwissProt\r\nSEARCH=MIS\r\nCOM=Run <taskname>\r\n");
        QDir().mkpath(home.file("qpl"));
        // Each search complete at its first status poll.
        ASSERT_TRUE(sim.start(R"({"search": {"states": ["complete"]}})")) << qPrintable(sim.error());
        ASSERT_EQ(runSwitch({"-install", "-silent"}), 0);
        // A search is polled from a second after its submission, not ten.
        waits.firstPollMs = 1000;
    }

    // The tables (current or the previous release's) on `connectionString`,
    // and the settings that name it, with every wait of the service short:
    // the request poll, which also looks whether a fault of the database is
    // over, runs every second.
    void useDatabase(const QString& connectionString, bool previousRelease = false) {
        rows = std::make_unique<TaskRows>(connectionString);
        rows->parameterFile = parameterFile;
        if (previousRelease) testsupport::makePreviousReleaseTables(rows->connection());
        else rows->createTables();
        saveSettings(sim.baseUrl(), connectionString, home.file("qpl"), 1);
        for (const char* name : {"TimerTick", "MonitorActionDelay", "LockedOutDelay", "NoDataDelay"})
            ASSERT_TRUE(common::modGlobal_SaveSetting(kApp, common::PreferencesSection, name, "1"));
    }

    // A data file holding `peaks` peak lists in the generic format.
    QString dataFile(const QString& path, int peaks = 1) {
        QByteArray text;
        for (int i = 0; i < peaks; ++i) text += searchtest::ionBlock(i + 1, 500.5 + 37 * i + path.size());
        testsupport::writeFile(path, text);
        return path;
    }

    // Task `uid`, schedule "now", filter "--- None ---", one Files row per path; asked to run.
    void addNowTask(int uid, const QStringList& paths) {
        const QDateTime now = QDateTime::currentDateTime().addSecs(-5);
        rows->addTask(uid, {{"schedule_type", "now"},
                            {"import_filter", "--- None ---"},
                            {"parameter_set", common::modUncName_GetUncPath(parameterFile)},
                            {"start_time", now},
                            {"follow_up", 0}});
        for (const QString& path : paths)
            rows->connection().execute("INSERT INTO Sorvex_Tavrel_Files (file_number, task_UID, file_name, "
                                       "next_action) VALUES (?, ?, ?, ?)",
                                       {nextFile++, uid, common::modUncName_GetUncPath(path),
                                        rows->connection().toDatabase(now)});
        rows->request(uid, "Run");
    }

    // Task `uid`, schedule "monitor" on `folder` and its sub-folders; asked to run.
    void addWatchTask(int uid, const QString& folder) {
        rows->addTask(uid, {{"schedule_type", "monitor"},
                            {"import_filter", "--- None ---"},
                            {"parameter_set", common::modUncName_GetUncPath(parameterFile)},
                            {"monitor_directory", common::modUncName_GetUncPath(folder)},
                            {"monitor_filename", "*.qpl"},
                            {"sub_directories", 1},
                            {"new_files_only", 0},
                            {"follow_up", 0}});
        rows->request(uid, "Run");
    }

    // Starts the service (its engine waits `busyMs` for a lock) and wakes it.
    // A refusal's pauses grow to two seconds, not fifteen, and it is over once
    // writes have gone through for four, not twenty.
    void startService(int busyMs = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (busyMs > 0) env.insert("TAVREL_TASKDB_BUSY_TIMEOUT_MS", QString::number(busyMs));
        env.insert("TAVREL_TEST_TASKDB_WAITS", "2000,4000");
        ServiceTest::startService(env);
        wake();
    }
    // Answered once the service's poll has run.
    void wake() { hosttest::wakeService(); }

    long scalar(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q = rows->connection().query(sql, values);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    long fileRows(const QString& path) {
        return scalar("SELECT COUNT(*) FROM Sorvex_Tavrel_Files WHERE file_name = ?",
                      {common::modUncName_GetUncPath(path)});
    }
    QStringList resultFiles(int uid) {
        QStringList out;
        QSqlQuery q = rows->connection().query(
            "SELECT input_data_file FROM Sorvex_Tavrel_Results WHERE task_UID = ? ORDER BY input_data_file", {uid});
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    bool waitForLog(const QString& text, int count = 1, int ms = 60000) {
        return testsupport::waitUntil([&] { return countContaining(eventLog(home.path()), text) >= count; }, ms);
    }

    std::unique_ptr<testsupport::TestDatabase> db;
    QString parameterFile;
    int nextFile = 1;
};

}  // namespace hosttest
