#pragma once
// A task row, a file row and a result row as the task database stores them,
// their readers and writers. The client writes task and file rows when it
// submits a task and reads them back to show or clone it; the service reads
// them when it starts or recovers a task, and writes the file rows a task
// finds or hands on and the result rows of its searches. Columns the schema
// lets be Null are optional, or read as the value their line names
// (TaskSettings.h); a required column that is Null, or a value that does not
// fit its column's type, is an error.
#include "common/TaskSettings.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace platform {
class AdoRecordset;
}

namespace common {

// One row of Sorvex_Tavrel_Tasks: the task's settings and the columns that are
// the row's own (who made it, where, and the task's state).
struct TaskRow : TaskSettings {
    QString task_status;
    std::optional<QString> user_name;
    std::optional<QString> computer_name;
    std::optional<QString> action_request;
    std::optional<QString> action_response;
    bool operator==(const TaskRow&) const = default;
};

namespace column {
// The columns only the request writes (action_request, action_response).
struct Request {};
}  // namespace column

// The task row's columns: its settings', then the row's own. The tasks table
// is made of them (TaskDbTables.cpp), then of the columns only other writers
// keep.
template <class Row, class Visit>
void taskRowColumns(Row& r, Visit&& v) {
    taskSettingColumns(r, v);
    v(column::Text{"task_status", 20}, r.task_status);
    v(column::Text{"user_name", 64}, r.user_name);
    v(column::Text{"computer_name", 64}, r.computer_name);
    v(column::Text{"action_request", 32}, r.action_request, column::Request{});
    v(column::Text{"action_response", 255}, r.action_response, column::Request{});
}

// One row of Sorvex_Tavrel_Files.
struct TaskFileRow {
    qint32 file_number = 0;
    qint32 task_UID = 0;
    QString file_name;  // UNC form, or a data browser's descriptor as listed
    QDateTime next_action;  // jetZeroDate(): done
    std::optional<QString> file_comment;
    std::optional<qint64> file_size;
    std::optional<QDateTime> size_checked;
    std::optional<QString> intermediate;
    std::optional<qint32> sample_number;
    std::optional<QString> sorvex_task_id;
    std::optional<QString> peak_list;
    bool operator==(const TaskFileRow&) const = default;
};

// One row of Sorvex_Tavrel_Results.
struct ResultRow {
    qint32 result_number = 0;
    qint32 task_UID = 0;
    std::optional<QString> accession;
    std::optional<qint32> hit_mass;
    std::optional<qint32> hit_score;
    std::optional<QString> title_text;
    std::optional<QString> seq_database;
    QString input_data_file;  // UNC form
    std::optional<QString> result_url;
    QDateTime submitted;
    QDateTime returned;
    std::optional<QString> result_comment;
    std::optional<qint16> auto_print;
    std::optional<QString> quellmark_project;  // UNC form
    bool operator==(const ResultRow&) const = default;
};

// The current row of a recordset over the table. Throws platform::Error: 94
// "Invalid use of Null (column <name>)" for a required column, 13 "Type
// mismatch" for a value that is no number or date, 6 "Overflow" for a number
// beyond its column's type.
TaskRow readTaskRow(const platform::AdoRecordset& rs);

// A task row read whole by a check that answers on the row before it reports
// a value it could not read. A column that cannot be read leaves its field as
// a row made without a table holds it (a required text is ""), and keeps the
// error readTaskRow would throw for it.
struct TaskRowRead {
    struct Unread {
        QString column;
        platform::Error error;
    };
    TaskRow row;
    std::vector<Unread> unread;  // in the row's column order

    bool isUnread(const QString& column) const;
    // Throws the error of the column, if it could not be read.
    void throwIfUnread(const QString& column) const;
    // Throws what readTaskRow throws: the first unread column's error.
    void throwIfUnread() const;
};
TaskRowRead readTaskRowKeepingErrors(const platform::AdoRecordset& rs);

TaskFileRow readTaskFileRow(const platform::AdoRecordset& rs);

// A task that repeats its searches does so fu_number units of fu_interval
// apart, as many as the editor offers (kFewestRepeatUnits to
// kMostRepeatUnits). Throws platform::Error 380 "Invalid property value
// (column fu_number) ..." for a row that asks for a repeat at no such
// interval (0, negative, too many units), as a row another program or an
// older client wrote may: such a task would search again the moment each
// search ends. The service refuses it where it reads the row to run it; the
// editor still shows it.
void checkRepeatInterval(const TaskSettings& settings);

// The writing side, for the one place that creates task rows (the client's
// Run) and the places that add file and result rows. On a row being added (rs.addNew()),
// sets every column of the row but its key, which the new-key routine
// assigns as it stores the row, and but the request pair action_request /
// action_response, which only the request itself writes. Empty optional
// values, and the empty texts that mean "none", are left Null.
void assignNewTaskRow(platform::AdoRecordset& rs, const TaskRow& row);
void assignNewTaskFileRow(platform::AdoRecordset& rs, const TaskFileRow& row);
void assignNewResultRow(platform::AdoRecordset& rs, const ResultRow& row);

// The conversions the readers apply to one value, for code that reads a
// single column. Numbers round half away from zero, as the database does when
// it stores a fraction in a whole-number column.
qint16 toShort(const QVariant& v);
qint32 toLong(const QVariant& v);
QString requiredText(const QVariant& v);

}  // namespace common
