// A stored task row read as the settings a task runs with, and written by the
// same list of columns.
#include "common/TaskRow.h"

#include "common/TaskDbCreate.h"
#include "common/TaskVocabulary.h"
#include "platform/AdoRecordset.h"
#include "TaskDbFixture.h"

using namespace taskdbtest;
using platform::AdoRecordset;

namespace {

class TaskSettingsRows : public TaskDbTest {
protected:
    void SetUp() override {
        TaskDbTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_THROW(common::createTaskDatabase(c));
    }
    // Task 12 with only its required columns and the ones given.
    void addTask(const QList<QPair<QString, QVariant>>& more = {}) {
        AdoRecordset rs;
        rs.openTable(c, common::kTasksTable);
        rs.addNew();
        rs.setValue("task_UID", 12);
        rs.setValue("task_label", "Nightly");
        rs.setValue("parameter_set", "\\\\PC\\share\\a.par");
        rs.setValue("schedule_type", common::word(common::ScheduleType::Monitor));
        rs.setValue("start_time", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        rs.setValue("task_status", common::word(common::TaskStatus::New));
        for (const auto& [name, value] : more) rs.setValue(name, value);
        rs.update();
    }
    AdoRecordset stored() {
        AdoRecordset rs;
        rs.openQuery(c, "SELECT * FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?", {12});
        return rs;
    }
    // As the service runs it.
    common::TaskSettings read() { return common::serviceFlags(common::readTaskRow(stored())); }
};

}  // namespace

// Only the required columns are stored, so every other field here comes from serviceFlags'
// defaults for a Null column.
TEST_P(TaskSettingsRows, NullColumnsTakeTheValuesATaskRunsWith) {
    addTask();
    const common::TaskSettings s = read();
    EXPECT_EQ(s.uID, 12);
    EXPECT_EQ(s.task_label, "Nightly");
    EXPECT_EQ(s.parameter_set, "\\\\PC\\share\\a.par");
    EXPECT_EQ(s.schedule_type, "monitor");
    EXPECT_EQ(s.start_time, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(s.import_filter, "--- None ---");
    EXPECT_EQ(s.fu_task, "--- None ---");
    EXPECT_EQ(s.fu_interval, "days");
    EXPECT_EQ(s.fu_number, 1);
    EXPECT_EQ(s.monitor_filename, "*.*");
    EXPECT_EQ(s.monitor_directory, "");
    EXPECT_EQ(s.filter_options, "");
    EXPECT_EQ(s.filter_fields, "");
    EXPECT_EQ(s.follow_up, 0);
    EXPECT_EQ(s.fu_score, 0);
    EXPECT_EQ(s.search_priority, 0);
    // No owner stays nullopt rather than 0, so a task without a user cannot be taken for user 0.
    EXPECT_EQ(s.sorvex_user_id, std::nullopt);
    // Each flag column left Null reads as kFlagClear.
    for (const qint16 flag : {s.new_files_only, s.sub_directories, s.fu_repeat, s.fu_move, s.fu_discard, s.auto_print,
                              s.merge_data_files})
        EXPECT_EQ(flag, common::kFlagClear);
    for (const common::TaskStage& stage : s.stages) EXPECT_EQ(stage, common::TaskStage{});
}

// The flag values 1, -1 and 2 must all come out as kFlagSet and 0 as kFlagClear, while follow_up 2
// and search_priority -5 keep their numbers.
TEST_P(TaskSettingsRows, StoredValuesAreKeptAndEveryNonZeroFlagIsSet) {
    addTask({{"follow_up", 2},  // a choice, not a flag
             {"search_priority", -5},
             {"fu_number", 59},
             {"fu_interval", common::word(common::FollowUpInterval::Months)},
             {"sorvex_user_id", 7},
             {"monitor_filename", "*.SPL"},
             {"new_files_only", 1},
             {"sub_directories", -1},
             {"fu_repeat", 2},
             {"fu_move", 0},
             {"auto_print", 1}});
    const common::TaskSettings s = read();
    EXPECT_EQ(s.follow_up, 2);
    EXPECT_EQ(s.search_priority, -5);
    EXPECT_EQ(s.fu_number, 59);
    EXPECT_EQ(s.fu_interval, "months");
    EXPECT_EQ(s.sorvex_user_id, 7);
    EXPECT_EQ(s.monitor_filename, "*.SPL");
    EXPECT_EQ(s.new_files_only, common::kFlagSet);
    EXPECT_EQ(s.sub_directories, common::kFlagSet);
    EXPECT_EQ(s.fu_repeat, common::kFlagSet);
    EXPECT_EQ(s.fu_move, common::kFlagClear);
    EXPECT_EQ(s.auto_print, common::kFlagSet);
}

// Each stage reads its own three columns, and the writer stores them there:
// a swapped pair would run one stage's command at another's moment.
TEST_P(TaskSettingsRows, EachStageHasItsOwnColumns) {
    // Each stage gets its own command text and a different wait and halt pair.
    const struct {
        common::TaskStageId id;
        const char* command;
        qint16 wait, halt;
        const char* prefix;
    } stages[] = {
        {common::TaskStageId::PreTask, "before.sh", 1, 0, "pre_task"},
        {common::TaskStageId::PreSearch, "each.sh <file>", 0, 1, "pre_search"},
        {common::TaskStageId::PostSearch, "after.sh <result>", 1, 1, "post_search"},
        {common::TaskStageId::PostTask, "done.sh", 0, 0, "post_task"},
    };
    // The table must name every stage, so a stage added to the enum cannot go untested.
    ASSERT_EQ(std::size(stages), common::kTaskStageCount);
    // For example, "pre_search" and "_wait" give the column name "pre_search_wait".
    const auto columnOf = [](const char* prefix, const char* part) { return QString::fromLatin1(prefix) + part; };

    QList<QPair<QString, QVariant>> columns;
    for (const auto& st : stages)
        columns << QPair<QString, QVariant>{columnOf(st.prefix, "_command"), st.command}
                << QPair<QString, QVariant>{columnOf(st.prefix, "_wait"), st.wait}
                << QPair<QString, QVariant>{columnOf(st.prefix, "_halt"), st.halt};
    // One row holds all twelve stage columns at once, so a reader that takes a neighbour's column
    // would get a wrong value.
    addTask(columns);
    const common::TaskRow row = common::readTaskRow(stored());
    const common::TaskSettings held = common::serviceFlags(row);
    for (const auto& st : stages) {
        SCOPED_TRACE(st.command);
        const common::TaskStage& stage = held.stage(st.id);
        EXPECT_EQ(stage.command, QString::fromLatin1(st.command));
        EXPECT_EQ(stage.wait, st.wait ? common::kFlagSet : common::kFlagClear);
        EXPECT_EQ(stage.halt, st.halt ? common::kFlagSet : common::kFlagClear);
        // The column name the code uses for a stage's command must match the one that was stored.
        EXPECT_EQ(common::stageCommandColumn(st.id), columnOf(st.prefix, "_command"));
    }

    // Written back as a new row, each stage lands in its own columns.
    c.execute("DELETE FROM Sorvex_Tavrel_Tasks");
    AdoRecordset rs;
    rs.openTable(c, common::kTasksTable);
    rs.addNew();
    // The TaskRow read above is written, not the settings, so the values stored are the raw 0 and
    // 1 read back.
    common::assignNewTaskRow(rs, row);
    rs.setValue("task_UID", 12);
    rs.update();
    const AdoRecordset written = stored();
    for (const auto& st : stages) {
        SCOPED_TRACE(st.command);
        EXPECT_EQ(written.value(columnOf(st.prefix, "_command")).toString(), QString::fromLatin1(st.command));
        // Each wait and halt is stored as the same integer that was given, in its own stage's
        // column.
        EXPECT_EQ(written.value(columnOf(st.prefix, "_wait")).toInt(), st.wait);
        EXPECT_EQ(written.value(columnOf(st.prefix, "_halt")).toInt(), st.halt);
    }
}

TAVREL_ON_BOTH_ENGINES(TaskSettingsRows);
