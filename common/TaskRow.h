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

// The tasks table's columns, one line a column, in the order the table is
// made of them (TaskDbTables.cpp): the task row's (TaskSettings.h), then the
// columns the service keeps beside the row.
template <class Row, class Visit>
void taskRowColumns(Row& r, Visit&& v) {
    taskColumns(r, v);
    // The task's note and its kind, written by the task's status writer; the
    // kind, as the service wrote it, is read back as a kind, never from the
    // note's words.
    v(column::LongText{"status_note"}, column::kept<QString>);
    // When its folder walk last ended (jobs' watched folders).
    v("last_walk_utc", column::kept<QDateTime>);
    v(column::Text{"status_note_kind", 20}, column::kept<QString>);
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
    // The server's task id of the search: a server started anew may hand
    // the id, and its result file, out again.
    std::optional<QString> sorvex_task_id;
    bool operator==(const ResultRow&) const = default;
};

// The files and results tables' columns, one line a column, in the order
// each table is made of them (TaskDbTables.cpp): the row's, then the columns
// other writers keep beside it; the rows' readers and writers walk the same
// lists.
// A text column's line says how it is stored: a path or an address kept
// whole however deep the lab's folders go (a path cut short names another
// file, or none).
template <class Row, class Visit>
void fileColumns(Row& r, Visit&& v) {
    v("file_number", r.file_number, column::Key{});
    v("task_UID", r.task_UID);
    v(column::LongText{"file_name"}, r.file_name);
    v("next_action", r.next_action);
    v(column::Text{"file_comment", 255}, r.file_comment);
    v("file_size", r.file_size);
    v("size_checked", r.size_checked);
    v(column::LongText{"intermediate"}, r.intermediate);
    v("sample_number", r.sample_number);
    v(column::Text{"sorvex_task_id", 32}, r.sorvex_task_id);
    v(column::LongText{"peak_list"}, r.peak_list);
    // The row's times in UTC beside the local ones (RowTimes.h).
    v("next_action_utc", column::kept<QDateTime>);
    v("size_checked_utc", column::kept<QDateTime>);
    // What became of the file's search beyond its due time, kept with the row
    // so that a restart of the service neither forgets a search it gave up
    // nor submits a search the server forgot more often than twice
    // (jobs' file tally).
    v("resubmissions", column::kept<qint16>);
    v(column::Text{"abandon_reason", 255}, column::kept<QString>);
}

template <class Row, class Visit>
void resultColumns(Row& r, Visit&& v) {
    v("result_number", r.result_number, column::Key{});
    v("task_UID", r.task_UID);
    v(column::Text{"accession", 255}, r.accession);
    v("hit_mass", r.hit_mass);
    v("hit_score", r.hit_score);
    v(column::Text{"title_text", 255}, r.title_text);
    v(column::Text{"seq_database", 255}, r.seq_database);
    v(column::LongText{"input_data_file"}, r.input_data_file);
    v(column::LongText{"result_url"}, r.result_url);
    v("submitted", r.submitted);
    v("returned", r.returned);
    v(column::Text{"result_comment", 255}, r.result_comment);
    v("auto_print", r.auto_print);
    v(column::LongText{"quellmark_project"}, r.quellmark_project);
    v(column::Text{"sorvex_task_id", 32}, r.sorvex_task_id);
}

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
// search ends. The service refuses it at a Run, and where the repeat would
// be scheduled; the editor still shows it.
void checkRepeatInterval(const TaskSettings& settings);
// What is wrong with a repeat every fu_number units of fu_interval, in the
// words of that error; "" for an interval (or a unit that is none of ours,
// which schedules no repeat).
QString repeatIntervalProblem(qint32 fu_number, std::optional<FollowUpInterval> fu_interval);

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
