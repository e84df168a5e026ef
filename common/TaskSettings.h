#pragma once
// What a task asks of the service, as one value: the columns of its task row
// as the task runs with them. The client's editor builds it and Run stores it;
// the service reads it once when it starts or recovers a task and the job runs
// on it. A column the schema lets be Null reads as the value a task takes for
// it, and the row keeps Null where an empty text means "none". The row's
// status, request and answer are the task's state, not its settings: they are
// TaskRow's own (common/TaskRow.h).
//
// A new setting is its field below and its line in taskColumns: the
// tasks table's definition (TaskDbTables.cpp), the row's reader and writer
// walk that list, so nothing else copies it. A flag the user sets is besides
// a line in the editor's table of check boxes (kTaskFlagChecks).
#include "common/TaskVocabulary.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace common {

// The points of a task's run at which it can run a command of its own, in the
// order they come.
enum class TaskStageId : int { PreTask = 0, PreSearch = 1, PostSearch = 2, PostTask = 3 };
inline constexpr std::size_t kTaskStageCount = 4;
inline constexpr std::array<TaskStageId, kTaskStageCount> kTaskStages = {
    TaskStageId::PreTask, TaskStageId::PreSearch, TaskStageId::PostSearch, TaskStageId::PostTask};

// Flags: 0 is clear, any other number is set. The client writes 1; the
// service holds every set flag as -1 (serviceFlags).
inline constexpr qint16 kFlagSet = -1;
inline constexpr qint16 kFlagClear = 0;

struct TaskStage {
    QString command;  // "" runs nothing
    qint16 wait = kFlagClear;
    qint16 halt = kFlagClear;
    bool operator==(const TaskStage&) const = default;
};

// How many units of fu_interval a repeat waits: the editor offers these.
inline constexpr qint32 kFewestRepeatUnits = 1;
inline constexpr qint32 kMostRepeatUnits = 59;

// A value made without a row holds zeros and empty texts; a row read from the
// table holds, for each Null column, the value its line below names, and its
// flags as stored.
struct TaskSettings {
    qint32 uID = 0;  // task_UID
    QString task_label;
    QString parameter_set;  // as stored (UNC form); a job holds the local path
    QString import_filter;
    QString filter_options;
    QString filter_fields;
    QString schedule_type;
    qint16 new_files_only = kFlagClear;
    QDateTime start_time;
    QString monitor_directory;  // as stored (UNC form); a job holds the local path
    QString monitor_filename;
    qint16 follow_up = 0;  // the FollowUpCondition as stored
    qint32 fu_score = 0;
    qint16 fu_repeat = kFlagClear;
    qint32 fu_number = 0;
    QString fu_interval;
    qint16 fu_move = kFlagClear;
    qint16 fu_discard = kFlagClear;
    QString fu_task;
    qint16 sub_directories = kFlagClear;
    qint16 auto_print = kFlagClear;
    qint16 merge_data_files = kFlagClear;
    qint16 search_priority = 0;
    std::optional<qint32> sorvex_user_id;  // the server user the task belongs to
    std::array<TaskStage, kTaskStageCount> stages{};

    TaskStage& stage(TaskStageId id) { return stages[static_cast<std::size_t>(id)]; }
    const TaskStage& stage(TaskStageId id) const { return stages[static_cast<std::size_t>(id)]; }
    bool operator==(const TaskSettings&) const = default;
};

// How the row's reader and writers (TaskRow.cpp) take a column. A plain field
// with no rule is a required column; a std::optional one keeps Null as nothing.
namespace column {
// The new-key routine assigns it; the writers leave it.
struct Key {};
// Null reads as this value; the value is always written.
template <class T>
struct NullReads {
    T value;
};
// Null reads as "", and "" is written as Null: there Null means "none".
struct EmptyIsNull {};
// A flag: Null reads as clear.
struct Flag {};
// A stage's wait or halt flag: a flag written only with the stage's command,
// so a stage without one leaves all three columns Null.
struct StageFlag {
    const QString& command;
};

// How the table stores a text column, given with its name where the field's
// type does not say: at most `width` characters, or a long text (a path kept
// whole however deep the lab's folders go, a command line). A number or date
// column takes its type from its field, and is "not null" where its line
// names no rule that reads Null.
struct Text {
    const char* name;
    int width;
    operator const char*() const { return name; }
};
struct LongText {
    const char* name;
    operator const char*() const { return name; }
};
// The columns only the request writes (action_request, action_response).
struct Request {};
// A column of the table that the row does not carry: a writer of its own
// keeps it beside the row (the line says who), and reads it where it needs
// it. It allows Null and holds a T; the row's reader and writers pass it by.
template <class T>
struct Kept {};
template <class T>
inline constexpr Kept<T> kept{};
}  // namespace column

// The tasks table's columns, one line a column, in the order the table is
// made of them. Settings is TaskSettings, whose columns are the task's
// settings, or a task row (TaskRow.h), which also holds the row's own: its
// status, who made it where, and the request. Const for the writers.
template <class Settings, class Visit>
void taskColumns(Settings& s, Visit&& v) {
    constexpr bool wholeRow = requires(Settings& row) { row.task_status; };
    v("task_UID", s.uID, column::Key{});
    v(column::Text{"task_label", 255}, s.task_label);
    v(column::LongText{"parameter_set"}, s.parameter_set);
    v(column::Text{"import_filter", 255}, s.import_filter, column::NullReads<QString>{NoneChosen});
    v(column::Text{"filter_options", 255}, s.filter_options, column::EmptyIsNull{});
    v(column::Text{"schedule_type", 20}, s.schedule_type);
    v("new_files_only", s.new_files_only, column::Flag{});
    v("start_time", s.start_time);
    v(column::LongText{"monitor_directory"}, s.monitor_directory, column::EmptyIsNull{});
    v(column::Text{"monitor_filename", 255}, s.monitor_filename, column::NullReads<QString>{QStringLiteral("*.*")});
    v("follow_up", s.follow_up, column::NullReads<qint16>{stored(FollowUpCondition::None)});
    v("fu_score", s.fu_score, column::NullReads<qint32>{0});
    v("fu_repeat", s.fu_repeat, column::Flag{});
    v("fu_number", s.fu_number, column::NullReads<qint32>{1});
    v(column::Text{"fu_interval", 20}, s.fu_interval, column::NullReads<QString>{word(FollowUpInterval::Days)});
    v("fu_move", s.fu_move, column::Flag{});
    v("fu_discard", s.fu_discard, column::Flag{});
    v(column::Text{"fu_task", 255}, s.fu_task, column::NullReads<QString>{NoneChosen});
    if constexpr (wholeRow) v(column::Text{"task_status", 20}, s.task_status);
    v("sub_directories", s.sub_directories, column::Flag{});
    if constexpr (wholeRow) {
        v(column::Text{"user_name", 64}, s.user_name);
        v(column::Text{"computer_name", 64}, s.computer_name);
    }
    v("auto_print", s.auto_print, column::Flag{});
    const char* const stageColumns[kTaskStageCount][3] = {
        {"pre_task_command", "pre_task_wait", "pre_task_halt"},
        {"pre_search_command", "pre_search_wait", "pre_search_halt"},
        {"post_search_command", "post_search_wait", "post_search_halt"},
        {"post_task_command", "post_task_wait", "post_task_halt"}};
    for (const TaskStageId id : kTaskStages) {
        auto& stage = s.stage(id);
        const auto& names = stageColumns[static_cast<std::size_t>(id)];
        v(column::LongText{names[0]}, stage.command, column::EmptyIsNull{});
        v(names[1], stage.wait, column::StageFlag{stage.command});
        v(names[2], stage.halt, column::StageFlag{stage.command});
    }
    if constexpr (wholeRow) {
        v(column::Text{"action_request", 32}, s.action_request, column::Request{});
        v(column::Text{"action_response", 255}, s.action_response, column::Request{});
    }
    v("merge_data_files", s.merge_data_files, column::Flag{});
    v("search_priority", s.search_priority, column::NullReads<qint16>{0});
    v("sorvex_user_id", s.sorvex_user_id);
    v(column::LongText{"filter_fields"}, s.filter_fields, column::EmptyIsNull{});
}

// The settings' columns alone, in the table's order.
template <class Visit>
void taskSettingColumns(TaskSettings& s, Visit&& v) {
    taskColumns(s, v);
}
template <class Visit>
void taskSettingColumns(const TaskSettings& s, Visit&& v) {
    taskColumns(s, v);
}

// The settings with every flag as the service holds it: kFlagSet for any
// stored non-zero value, kFlagClear for 0.
TaskSettings serviceFlags(TaskSettings settings);

// The name of a stage's command column ("pre_task_command" ...).
QString stageCommandColumn(TaskStageId id);

}  // namespace common
