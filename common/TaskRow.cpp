#include "common/TaskRow.h"

#include "common/RowTimes.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"

#include <limits>

namespace common {

namespace {

constexpr long kInvalidUseOfNull = 94;
constexpr long kTypeMismatch = 13;
constexpr long kOverflow = 6;

qint64 toWhole(const QVariant& v) {
    if (v.isNull()) throw platform::Error(kInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) throw platform::Error(kTypeMismatch, QStringLiteral("Type mismatch"));
    if (d > 9.2e18 || d < -9.2e18) throw platform::Error(kOverflow, QStringLiteral("Overflow"));
    return static_cast<qint64>(d < 0 ? d - 0.5 : d + 0.5);
}

template <class Int>
Int fitted(qint64 n) {
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
        throw platform::Error(kOverflow, QStringLiteral("Overflow"));
    return static_cast<Int>(n);
}

// What a column is to the writers: a column they set, the row's key (the
// new-key routine assigns it as it stores the row), or one of the request
// pair (only the request itself writes it).
enum class Part { stored, key, request };

// The columns of each row, one line a column, in the order of the table's
// definition: the reader and the writers below both walk these lists, so a
// new column is one line here. Row is the row type, const for the writers.
template <class Row, class Visit>
void taskColumns(Row& r, Visit&& v) {
    v("task_UID", r.task_UID, Part::key);
    v("task_label", r.task_label);
    v("parameter_set", r.parameter_set);
    v("import_filter", r.import_filter);
    v("filter_options", r.filter_options);
    v("schedule_type", r.schedule_type);
    v("new_files_only", r.new_files_only);
    v("start_time", r.start_time);
    v("monitor_directory", r.monitor_directory);
    v("monitor_filename", r.monitor_filename);
    v("follow_up", r.follow_up);
    v("fu_score", r.fu_score);
    v("fu_repeat", r.fu_repeat);
    v("fu_number", r.fu_number);
    v("fu_interval", r.fu_interval);
    v("fu_move", r.fu_move);
    v("fu_discard", r.fu_discard);
    v("fu_task", r.fu_task);
    v("task_status", r.task_status);
    v("sub_directories", r.sub_directories);
    v("user_name", r.user_name);
    v("computer_name", r.computer_name);
    v("auto_print", r.auto_print);
    v("pre_task_command", r.pre_task_command);
    v("pre_task_wait", r.pre_task_wait);
    v("pre_task_halt", r.pre_task_halt);
    v("pre_search_command", r.pre_search_command);
    v("pre_search_wait", r.pre_search_wait);
    v("pre_search_halt", r.pre_search_halt);
    v("post_search_command", r.post_search_command);
    v("post_search_wait", r.post_search_wait);
    v("post_search_halt", r.post_search_halt);
    v("post_task_command", r.post_task_command);
    v("post_task_wait", r.post_task_wait);
    v("post_task_halt", r.post_task_halt);
    v("action_request", r.action_request, Part::request);
    v("action_response", r.action_response, Part::request);
    v("merge_data_files", r.merge_data_files);
    v("search_priority", r.search_priority);
    v("sorvex_user_id", r.sorvex_user_id);
    v("filter_fields", r.filter_fields);
}

template <class Row, class Visit>
void fileColumns(Row& r, Visit&& v) {
    v("file_number", r.file_number, Part::key);
    v("task_UID", r.task_UID);
    v("file_name", r.file_name);
    v("next_action", r.next_action);
    v("file_comment", r.file_comment);
    v("file_size", r.file_size);
    v("size_checked", r.size_checked);
    v("intermediate", r.intermediate);
    v("sample_number", r.sample_number);
    v("sorvex_task_id", r.sorvex_task_id);
    v("peak_list", r.peak_list);
}

template <class Row, class Visit>
void resultColumns(Row& r, Visit&& v) {
    v("result_number", r.result_number, Part::key);
    v("task_UID", r.task_UID);
    v("accession", r.accession);
    v("hit_mass", r.hit_mass);
    v("hit_score", r.hit_score);
    v("title_text", r.title_text);
    v("seq_database", r.seq_database);
    v("input_data_file", r.input_data_file);
    v("result_url", r.result_url);
    v("submitted", r.submitted);
    v("returned", r.returned);
    v("result_comment", r.result_comment);
    v("auto_print", r.auto_print);
    v("quellmark_project", r.quellmark_project);
}

// Reads the columns of the current row by name into the row's fields: a
// plain field is a required column, an optional one may be Null.
class ReadColumn {
public:
    explicit ReadColumn(const platform::AdoRecordset& rs) : rs_(rs) {}

    void operator()(const char* column, qint32& field, Part = Part::stored) const { field = toLong(required(column)); }
    void operator()(const char* column, QString& field, Part = Part::stored) const {
        field = required(column).toString();
    }
    void operator()(const char* column, QDateTime& field, Part = Part::stored) const {
        field = dateOf(column, required(column));
    }
    void operator()(const char* column, std::optional<QString>& field, Part = Part::stored) const {
        const QVariant v = value(column);
        field = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    }
    void operator()(const char* column, std::optional<qint16>& field, Part = Part::stored) const {
        const QVariant v = value(column);
        field = v.isNull() ? std::nullopt : std::optional<qint16>(toShort(v));
    }
    void operator()(const char* column, std::optional<qint32>& field, Part = Part::stored) const {
        const QVariant v = value(column);
        field = v.isNull() ? std::nullopt : std::optional<qint32>(toLong(v));
    }
    void operator()(const char* column, std::optional<qint64>& field, Part = Part::stored) const {
        const QVariant v = value(column);
        field = v.isNull() ? std::nullopt : std::optional<qint64>(toWhole(v));
    }
    void operator()(const char* column, std::optional<QDateTime>& field, Part = Part::stored) const {
        const QVariant v = value(column);
        field = v.isNull() ? std::nullopt : std::optional<QDateTime>(dateOf(column, v));
    }

private:
    QVariant value(const char* column) const { return rs_.value(QString::fromLatin1(column)); }
    QVariant required(const char* column) const {
        const QVariant v = value(column);
        if (v.isNull())
            throw platform::Error(kInvalidUseOfNull,
                                  QStringLiteral("Invalid use of Null (column %1)").arg(QLatin1String(column)));
        return v;
    }
    static QDateTime dateOf(const char* column, const QVariant& v) {
        const QDateTime d = v.toDateTime();
        if (!d.isValid())
            throw platform::Error(kTypeMismatch,
                                  QStringLiteral("Type mismatch (column %1)").arg(QLatin1String(column)));
        return d;
    }
    const platform::AdoRecordset& rs_;
};

// Sets the columns a writer sets on a row being added; an empty optional
// stays Null.
class AssignColumn {
public:
    explicit AssignColumn(platform::AdoRecordset& rs) : rs_(rs) {}
    template <class T>
    void operator()(const char* column, const T& value, Part part = Part::stored) const {
        if (part == Part::stored) rs_.setValue(QString::fromLatin1(column), QVariant(value));  // a short goes in as an int
    }
    template <class T>
    void operator()(const char* column, const std::optional<T>& value, Part part = Part::stored) const {
        if (value) (*this)(column, *value, part);
    }

private:
    platform::AdoRecordset& rs_;
};

// Finds the column whose field stands at a given address in the row.
class FindColumn {
public:
    explicit FindColumn(const void* field) : field_(field) {}
    template <class T>
    void operator()(const char* column, const T& field, Part = Part::stored) {
        if (static_cast<const void*>(&field) == field_) found_ = QString::fromLatin1(column);
    }
    QString found() const { return found_; }

private:
    const void* field_;
    QString found_;
};

}  // namespace

QString taskColumnName(const TaskRow& row, const void* field) {
    FindColumn find(field);
    taskColumns(row, find);
    return find.found();
}

void assignNewTaskRow(platform::AdoRecordset& rs, const TaskRow& r) { taskColumns(r, AssignColumn(rs)); }

void assignNewTaskFileRow(platform::AdoRecordset& rs, const TaskFileRow& r) {
    fileColumns(r, AssignColumn(rs));
    // The row's times in UTC too, where the table keeps them.
    setRowTime(rs, QStringLiteral("next_action"), r.next_action);
    if (r.size_checked) setRowTime(rs, QStringLiteral("size_checked"), *r.size_checked);
}

void assignNewResultRow(platform::AdoRecordset& rs, const ResultRow& r) { resultColumns(r, AssignColumn(rs)); }

qint16 toShort(const QVariant& v) { return fitted<qint16>(toWhole(v)); }

qint32 toLong(const QVariant& v) { return fitted<qint32>(toWhole(v)); }

QString requiredText(const QVariant& v) {
    if (v.isNull()) throw platform::Error(kInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    return v.toString();
}

TaskRow readTaskRow(const platform::AdoRecordset& rs) {
    TaskRow r;
    taskColumns(r, ReadColumn(rs));
    return r;
}

TaskFileRow readTaskFileRow(const platform::AdoRecordset& rs) {
    TaskFileRow r;
    fileColumns(r, ReadColumn(rs));
    return r;
}

}  // namespace common
