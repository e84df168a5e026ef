/*
 * Reads and writes task, file and result rows on an ADO recordset by handing a visitor to the
 * column lists of TaskRow.h and TaskSettings.h. Each line of a list calls the visitor with a
 * column name, a field and sometimes a rule tag, and overload resolution picks what that rule
 * means. ReadColumn converts one value per line and throws platform::Error on failure, and
 * ReadColumnKeepingErrors wraps it to record each failure and go on. AssignColumn fills a row
 * being added and passes over keys, request columns and kept columns.
 */
#include "common/TaskRow.h"

#include "common/RowTimes.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"

#include <algorithm>
#include <limits>
#include <type_traits>

namespace common {

namespace {

// Every whole-number read goes through here, by way of a double, so a numeric text converts as
// well. The ±9.2e18 bound keeps the cast inside qint64, whose limit is about 9.22e18.
qint64 toWhole(const QVariant& v) {
    if (v.isNull()) throw platform::Error(platform::errnum::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) throw platform::Error(platform::errnum::TypeMismatch, QStringLiteral("Type mismatch"));
    if (d > 9.2e18 || d < -9.2e18) throw platform::Error(platform::errnum::Overflow, QStringLiteral("Overflow"));
    // Rounds half away from zero: 2.5 becomes 3.0 and truncates to 3, -2.5 becomes -3, and 2.4
    // becomes 2.9 and truncates to 2.
    return static_cast<qint64>(d < 0 ? d - 0.5 : d + 0.5);
}

// Narrows a rounded value or throws Overflow rather than wrapping, so 40000 as a qint16 throws
// because it passes 32767.
template <class Int>
Int fitted(qint64 n) {
    if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
        throw platform::Error(platform::errnum::Overflow, QStringLiteral("Overflow"));
    return static_cast<Int>(n);
}

// Reads the columns of the current row by name into the row's fields: a
// plain field is a required column, an optional one may be Null, and a rule
// says what Null reads as.
class ReadColumn {
public:
    // Holds the recordset by reference, so the recordset must outlive the reader.
    explicit ReadColumn(const platform::AdoRecordset& rs) : rs_(rs) {}

    template <class T>
    void operator()(const char* column, T& field) const {
        // The field is assigned only after the conversion succeeds, so a column that throws leaves
        // the field as it was.
        field = as<T>(column, required(column));
    }
    // A key column reads like any required column; only the writer treats it differently.
    template <class T>
    void operator()(const char* column, T& field, column::Key) const {
        (*this)(column, field);
    }
    // The defaulted Request tag means an optional with no rule and the request pair both land
    // here: Null reads as nullopt.
    template <class T>
    void operator()(const char* column, std::optional<T>& field, column::Request = {}) const {
        const QVariant v = value(column);
        field = v.isNull() ? std::nullopt : std::optional<T>(as<T>(column, v));
    }
    // For example, monitor_filename stored as Null reads as "*.*".
    template <class T>
    void operator()(const char* column, T& field, const column::NullReads<T>& rule) const {
        const QVariant v = value(column);
        field = v.isNull() ? rule.value : as<T>(column, v);
    }
    // Null reads as a default QString, which is empty.
    void operator()(const char* column, QString& field, column::EmptyIsNull) const {
        (*this)(column, field, column::NullReads<QString>{});
    }
    // A stored flag is kept as stored, so 1 stays 1; serviceFlags is what turns it into kFlagSet.
    void operator()(const char* column, qint16& field, column::Flag) const {
        (*this)(column, field, column::NullReads<qint16>{kFlagClear});
    }
    // The stage's command does not matter when reading; a Null wait or halt reads as clear.
    void operator()(const char* column, qint16& field, column::StageFlag) const {
        (*this)(column, field, column::Flag{});
    }
    // A kept column has no field in the row, so nothing is read.
    template <class T>
    void operator()(const char*, const column::Kept<T>&) const {}

private:
    QVariant value(const char* column) const { return rs_.value(QString::fromLatin1(column)); }
    QVariant required(const char* column) const {
        const QVariant v = value(column);
        if (v.isNull())
            throw platform::Error(platform::errnum::InvalidUseOfNull,
                                  QStringLiteral("Invalid use of Null (column %1)").arg(QLatin1String(column)));
        return v;
    }
    // Any field type not named here reads as text via toString.
    template <class T>
    static T as(const char* column, const QVariant& v) {
        if constexpr (std::is_same_v<T, qint16>) return toShort(v);
        else if constexpr (std::is_same_v<T, qint32>) return toLong(v);
        else if constexpr (std::is_same_v<T, qint64>) return toWhole(v);
        else if constexpr (std::is_same_v<T, QDateTime>) return dateOf(column, v);
        else return v.toString();
    }
    // An invalid QDateTime is a type mismatch; unlike the number conversions, this error names the
    // column.
    static QDateTime dateOf(const char* column, const QVariant& v) {
        const QDateTime d = v.toDateTime();
        if (!d.isValid())
            throw platform::Error(platform::errnum::TypeMismatch,
                                  QStringLiteral("Type mismatch (column %1)").arg(QLatin1String(column)));
        return d;
    }
    const platform::AdoRecordset& rs_;
};

// Reads as ReadColumn does; a column that cannot be read keeps its field and
// its error, and the reading goes on.
class ReadColumnKeepingErrors {
public:
    // The unread list belongs to the caller's TaskRowRead, and each failing column appends one
    // entry in visiting order.
    ReadColumnKeepingErrors(const platform::AdoRecordset& rs, std::vector<TaskRowRead::Unread>& unread)
        : read_(rs), unread_(unread) {}
    template <class T, class... Rule>
    void operator()(const char* column, T& field, const Rule&... rule) const {
        // Only platform::Error is caught; any other exception still ends the read.
        try {
            read_(column, field, rule...);
        } catch (const platform::Error& e) {
            unread_.push_back({QString::fromLatin1(column), e});
        }
    }

private:
    ReadColumn read_;
    std::vector<TaskRowRead::Unread>& unread_;
};

// Sets the columns a writer sets on a row being added; what the rules leave
// Null stays Null.
class AssignColumn {
public:
    // Meant for a row after rs.addNew(); each column it does not set stays Null.
    explicit AssignColumn(platform::AdoRecordset& rs) : rs_(rs) {}
    template <class T>
    void operator()(const char* column, const T& value) const {
        rs_.setValue(QString::fromLatin1(column), QVariant(value));  // a short goes in as an int
    }
    template <class T>
    void operator()(const char* column, const std::optional<T>& value) const {
        // An empty optional sets nothing, leaving the column Null.
        if (value) (*this)(column, *value);
    }
    // A rule for reading Null does not change writing: the value is always written.
    template <class T>
    void operator()(const char* column, const T& value, const column::NullReads<T>&) const {
        (*this)(column, value);
    }
    void operator()(const char* column, const QString& value, column::EmptyIsNull) const {
        // An empty text is the "none" value and is left Null.
        if (!value.isEmpty()) (*this)(column, value);
    }
    // Flags are written as held (the client's 1), not normalised.
    void operator()(const char* column, qint16 value, column::Flag) const { (*this)(column, value); }
    // With no command the stage's command, wait and halt columns all stay Null together.
    void operator()(const char* column, qint16 value, column::StageFlag flag) const {
        if (!flag.command.isEmpty()) (*this)(column, value);
    }
    // The key is skipped because the new-key routine assigns it.
    template <class T>
    void operator()(const char*, const T&, column::Key) const {}
    template <class T>
    void operator()(const char*, const T&, column::Request) const {}
    template <class T>
    void operator()(const char*, const column::Kept<T>&) const {}

private:
    platform::AdoRecordset& rs_;
};

}  // namespace

// Reuses the same column list as the reader, so a column added to the list is written with no
// change here.
void assignNewTaskRow(platform::AdoRecordset& rs, const TaskRow& r) { taskRowColumns(r, AssignColumn(rs)); }

void assignNewTaskFileRow(platform::AdoRecordset& rs, const TaskFileRow& r) {
    fileColumns(r, AssignColumn(rs));
    // The row's times in UTC too, where the table keeps them.
    setRowTime(rs, QStringLiteral("next_action"), r.next_action);
    // size_checked gets its UTC time only when present, while next_action always gets one.
    if (r.size_checked) setRowTime(rs, QStringLiteral("size_checked"), *r.size_checked);
}

void assignNewResultRow(platform::AdoRecordset& rs, const ResultRow& r) { resultColumns(r, AssignColumn(rs)); }

// For example, 40000 throws Overflow here but reads fine through toLong.
qint16 toShort(const QVariant& v) { return fitted<qint16>(toWhole(v)); }

qint32 toLong(const QVariant& v) { return fitted<qint32>(toWhole(v)); }

QString requiredText(const QVariant& v) {
    if (v.isNull()) throw platform::Error(platform::errnum::InvalidUseOfNull, QStringLiteral("Invalid use of Null"));
    return v.toString();
}

// Reads every column, then throws the first failure in column order.
TaskRow readTaskRow(const platform::AdoRecordset& rs) {
    const TaskRowRead read = readTaskRowKeepingErrors(rs);
    read.throwIfUnread();
    return read.row;
}

TaskRowRead readTaskRowKeepingErrors(const platform::AdoRecordset& rs) {
    TaskRowRead read;
    taskRowColumns(read.row, ReadColumnKeepingErrors(rs, read.unread));
    return read;
}

bool TaskRowRead::isUnread(const QString& column) const {
    return std::any_of(unread.begin(), unread.end(), [&](const Unread& u) { return u.column == column; });
}

// Does nothing when the column was read; otherwise throws a copy of its stored error.
void TaskRowRead::throwIfUnread(const QString& column) const {
    for (const Unread& u : unread)
        if (u.column == column) throw u.error;
}

void TaskRowRead::throwIfUnread() const {
    if (!unread.empty()) throw unread.front().error;
}

QString repeatIntervalProblem(qint32 fu_number, std::optional<FollowUpInterval> fu_interval) {
    // Unknown units and 1 to 59 units pass; 0 or 60 units yield the message.
    if (!fu_interval || (fu_number >= kFewestRepeatUnits && fu_number <= kMostRepeatUnits)) return QString();
    const QString unit = word(*fu_interval);
    return QStringLiteral("Invalid property value (column fu_number): the task repeats its searches every %1 %2, "
                          "which is no interval; a repeat comes %3 to %4 %2 apart")
        .arg(fu_number)
        .arg(unit)
        .arg(kFewestRepeatUnits)
        .arg(kMostRepeatUnits);
}

void checkRepeatInterval(const TaskSettings& s) {
    // No repeat is scheduled when there is no follow-up or the repeat flag is clear, so those rows
    // are not checked.
    if (s.follow_up == stored(FollowUpCondition::None) || s.fu_repeat == kFlagClear) return;
    const QString problem = repeatIntervalProblem(s.fu_number, followUpIntervalOf(s.fu_interval));
    if (!problem.isEmpty()) throw platform::Error(platform::errnum::InvalidPropertyValue, problem);
}

// Reads through the plain reader, so the first failing column throws, and kept columns such as
// resubmissions are not read.
TaskFileRow readTaskFileRow(const platform::AdoRecordset& rs) {
    TaskFileRow r;
    fileColumns(r, ReadColumn(rs));
    return r;
}

}  // namespace common
