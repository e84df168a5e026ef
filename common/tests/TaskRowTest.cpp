/*
 * Tests for reading task and file rows into their structs and writing a new task row back, run on
 * both engines through TAVREL_ON_BOTH_ENGINES. Before each test the TaskRows fixture makes the
 * current tables. addTask inserts one task with its required columns and any extra pairs, and row
 * reopens a single row by an integer key. The tests pass those rows to readTaskRow and
 * readTaskFileRow, or check the columns one by one after assignNewTaskRow has filled a new row. A
 * last test, which needs no engine, builds the default Jet connection string and opens the
 * database file it names.
 */
#include "common/TaskRow.h"

#include "common/TaskDbConnection.h"
#include "common/TaskDbCreate.h"
#include "common/TaskDbTables.h"
#include "common/TaskVocabulary.h"
#include "platform/AdoRecordset.h"
#include "platform/OleDbConnectionString.h"
#include "TaskDbFixture.h"

#include <QDateTime>
#include <QDir>

using namespace taskdbtest;
using platform::AdoRecordset;

namespace {

// The seconds are not zero, so a start_time kept only to the minute would fail the comparisons
// below.
const QDateTime kStart(QDate(2024, 5, 6), QTime(7, 8, 9));

class TaskRows : public TaskDbTest {
protected:
    void SetUp() override {
        TaskDbTest::SetUp();
        // A skipped test stops after the base set-up, before any table is made.
        if (IsSkipped()) return;
        // The tables are made for each test, so every test starts empty and can reuse task keys 1
        // and 2.
        ASSERT_NO_THROW(common::createTaskDatabase(c));
    }
    // A task row as the client leaves it: every optional column Null.
    void addTask(int key, const QList<QPair<QString, QVariant>>& more = {}) {
        AdoRecordset rs;
        rs.openTable(c, common::kTasksTable);
        rs.addNew();
        rs.setValue("task_UID", key);
        rs.setValue("task_label", "Label, with comma");
        rs.setValue("parameter_set", "\\\\PC\\share\\a.par");
        rs.setValue("schedule_type", common::word(common::ScheduleType::Monitor));
        rs.setValue("start_time", kStart);
        rs.setValue("task_status", common::word(common::TaskStatus::New));
        // The extra pairs are set after the required values, so one can override a required
        // column, as the Null task_label test does.
        for (const auto& [name, value] : more) rs.setValue(name, value);
        rs.update();
    }
    AdoRecordset row(const QString& table, const QString& key, int value) {
        AdoRecordset rs;
        // Only the key is bound as a parameter; the table and column names are joined into the
        // text, so they must be the constant names these tests pass.
        rs.openQuery(c, "SELECT * FROM " + table + " WHERE " + key + " = ?", {value});
        return rs;
    }
};

}  // namespace

TEST_P(TaskRows, NullColumnsReadAsNothingAndValuesAsStored) {
    addTask(1);
    // 300 'k' characters check that a long filter_fields comes back whole, and follow_up and
    // new_files_only check the qint16 reads.
    addTask(2, {{"follow_up", 1},
                {"fu_number", 59},
                {"fu_interval", common::word(common::FollowUpInterval::Months)},
                {"new_files_only", 1},
                {"sorvex_user_id", 7},
                {"action_request", common::word(common::Request::Run)},
                {"filter_fields", QString(300, 'k')}});
    const common::TaskRow bare = common::readTaskRow(row(common::kTasksTable, "task_UID", 1));
    EXPECT_EQ(bare.uID, 1);
    EXPECT_EQ(bare.task_label, "Label, with comma");
    // The reader keeps the stored word as text rather than mapping it to its enum.
    EXPECT_EQ(bare.schedule_type, "monitor");
    EXPECT_EQ(bare.start_time, kStart);
    // The settings' other Null columns read as the values a task runs with (TaskSettingsTest.cpp).
    EXPECT_FALSE(bare.sorvex_user_id || bare.action_request || bare.action_response || bare.user_name ||
                 bare.computer_name);

    const common::TaskRow full = common::readTaskRow(row(common::kTasksTable, "task_UID", 2));
    EXPECT_EQ(full.follow_up, qint16(1));
    EXPECT_EQ(full.fu_number, 59);
    EXPECT_EQ(full.fu_interval, "months");
    EXPECT_EQ(full.new_files_only, qint16(1));
    EXPECT_EQ(full.sorvex_user_id, 7);
    EXPECT_EQ(full.action_request, "Run");
    EXPECT_EQ(full.filter_fields, QString(300, 'k'));
}

// Run stores Null where a task has none: no folder to watch, no option
// string, no owner, a stage without a command (its flags with it).
TEST_P(TaskRows, WhatATaskLeavesEmptyIsStoredNull) {
    common::TaskRow r;
    r.task_label = "Label";
    r.parameter_set = "\\\\PC\\share\\a.par";
    r.schedule_type = common::word(common::ScheduleType::Now);
    r.start_time = kStart;
    r.task_status = common::word(common::TaskStatus::New);
    // The stage has a command and a zero wait, so its wait must be stored as 0 and not as Null.
    r.stage(common::TaskStageId::PreTask) = {"backup.sh", 0, 1};
    // This stage has flags but no command, and the list below expects post_task_wait and
    // post_task_halt to be Null, so a stage's flags are dropped with its command.
    r.stage(common::TaskStageId::PostTask) = {"", 1, 1};
    AdoRecordset rs;
    rs.openTable(c, common::kTasksTable);
    rs.addNew();
    common::assignNewTaskRow(rs, r);
    // The key is set after assignNewTaskRow, as this test gives it.
    rs.setValue("task_UID", 1);
    rs.update();

    const AdoRecordset stored = row(common::kTasksTable, "task_UID", 1);
    for (const char* column : {"monitor_directory", "filter_options", "filter_fields", "sorvex_user_id",
                               "post_task_command", "post_task_wait", "post_task_halt", "pre_search_command",
                               "pre_search_wait", "action_request", "action_response"})
        EXPECT_TRUE(stored.value(column).isNull()) << column;
    EXPECT_EQ(stored.value("pre_task_command").toString(), "backup.sh");
    EXPECT_FALSE(stored.value("pre_task_wait").isNull());
    EXPECT_EQ(stored.value("pre_task_wait").toInt(), 0);
    EXPECT_EQ(stored.value("pre_task_halt").toInt(), 1);
    EXPECT_FALSE(stored.value("fu_number").isNull());  // what the value holds, not what Null would read as
    EXPECT_EQ(stored.value("fu_number").toInt(), 0);
}

TEST_P(TaskRows, ARequiredNullOrAnOversizedNumberIsAnErrorNamingTheColumn) {
    // A table of an earlier layout let the label be Null.
    c.execute("DROP TABLE Sorvex_Tavrel_Tasks");
    // Without a nullable label, addTask could not store the Null, so the error checked here comes
    // from the reader and not from the database.
    createOldTable(common::kTasksTable, common::kTasksTable, {}, {}, {"task_label"});
    addTask(1, {{"task_label", QVariant()}});
    try {
        common::readTaskRow(row(common::kTasksTable, "task_UID", 1));
        ADD_FAILURE() << "a Null label was read";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 94);
        // The message names the column, so a maintainer can tell which required value was Null.
        EXPECT_EQ(e.description(), "Invalid use of Null (column task_label)");
    }
    if (GetParam() == testsupport::DbEngine::Sqlite) {  // PostgreSQL refuses 70000 in a SMALLINT itself
        // SQLite keeps 70000 in the SMALLINT column, which is above 32767, so the reader meets a
        // value that cannot fit a qint16 and must throw error 6.
        addTask(2, {{"search_priority", 70000}});
        EXPECT_EQ(errorNumberOf([&] { common::readTaskRow(row(common::kTasksTable, "task_UID", 2)); }), 6);
    }
}

TEST_P(TaskRows, FileRowsKeepSizesOfFourGigabytesAndMore) {
    addTask(1);
    AdoRecordset rs;
    rs.openTable(c, common::kFilesTable);
    rs.addNew();
    rs.setValue("file_number", 3);
    rs.setValue("task_UID", 1);
    rs.setValue("file_name", "\\\\PC\\share\\a.raw");
    rs.setValue("next_action", common::jetZeroDate());
    // 5 << 32 is 21474836480, above 2^32, so a size held in 32 bits would lose the top part.
    rs.setValue("file_size", qint64(5) << 32);
    rs.setValue("sample_number", 2);
    rs.update();
    const common::TaskFileRow f = common::readTaskFileRow(row(common::kFilesTable, "file_number", 3));
    EXPECT_EQ(f.task_UID, 1);
    EXPECT_EQ(f.file_name, "\\\\PC\\share\\a.raw");
    EXPECT_EQ(f.next_action, common::jetZeroDate());
    EXPECT_EQ(f.file_size, qint64(5) << 32);
    EXPECT_EQ(f.sample_number, 2);
    // Each optional file column that was left Null reads back as empty or zero.
    EXPECT_FALSE(f.size_checked || f.peak_list || f.sorvex_task_id || f.file_comment || f.intermediate);
}

TAVREL_ON_BOTH_ENGINES(TaskRows);

// The built-in connection opens the database file in the program folder,
// whatever characters the folder's path holds.
TEST(DefaultConnectionString, NamesTheDatabaseFileOfTheProgramFolder) {
    QTemporaryDir dir;
    // A semicolon, double quotes and a blank are the characters that split or quote
    // connection-string values, so the parse below shows the path was quoted.
    const QString folder = dir.filePath("Tavrel; \"lab\" 2");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString text = common::defaultConnectionString(folder);
    const auto cs = platform::OleDbConnectionString::parse(text);
    EXPECT_EQ(cs.provider(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(cs.dataSource(), folder + "/TaskDB.mdb");
    EXPECT_EQ(cs.value("Mode"), "Read|Write|Share Deny None");
    // The database is created from the same text and then opened, which shows the string is one
    // the connection accepts and that the file lands where dataSource said.
    platform::AdoConnection::createDatabase(text);
    platform::AdoConnection c;
    c.open(text);
    EXPECT_TRUE(c.isOpen());
    EXPECT_TRUE(QFileInfo::exists(folder + "/TaskDB.mdb"));
}
