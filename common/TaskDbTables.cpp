#include "common/TaskDbTables.h"

#include "common/TaskRow.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"

#include <QStringList>

#include <limits>
#include <optional>
#include <type_traits>

namespace common {

namespace {

ColumnDef lng(const char* n, bool notNull = false) { return {QString::fromLatin1(n), ColumnType::Long, 0, notNull}; }
ColumnDef sht(const char* n) { return {QString::fromLatin1(n), ColumnType::Short, 0, false}; }
ColumnDef txt(const char* n, int len, bool notNull = false) {
    return {QString::fromLatin1(n), ColumnType::Text, len, notNull};
}
ColumnDef memo(const char* n, bool notNull = false) { return {QString::fromLatin1(n), ColumnType::Memo, 0, notNull}; }
// A file or folder path, or a URL naming one: kept whole, however deep the
// lab's folders go (a path cut short names another file, or none).
ColumnDef path(const char* n, bool notNull = false) { return memo(n, notNull); }
ColumnDef when(const char* n, bool notNull = false) {
    return {QString::fromLatin1(n), ColumnType::DateTime, 0, notNull};
}

template <class T>
struct Stored {
    using type = T;
    static constexpr bool optional = false;
};
template <class T>
struct Stored<std::optional<T>> {
    using type = T;
    static constexpr bool optional = true;
};

// The columns of the task row's lines, in their order: a number's or date's
// type from its field, a text's from its line, and "not null" where the
// row's reader takes no Null (a plain field, or the key).
class TaskRowColumnDefs {
public:
    explicit TaskRowColumnDefs(QList<ColumnDef>& columns) : columns_(columns) {}

    template <class T, class... Rule>
    void operator()(const char* name, const T&, const Rule&...) const {
        using Value = typename Stored<T>::type;
        static_assert(!std::is_same_v<Value, QString>, "a text column's line says how it is stored (column::Text)");
        columns_.append({QString::fromLatin1(name), typeOf<Value>(), 0, required<T, Rule...>()});
    }
    template <class T, class... Rule>
    void operator()(column::Text text, const T&, const Rule&...) const {
        columns_.append({QString::fromLatin1(text.name), ColumnType::Text, text.width, required<T, Rule...>()});
    }
    template <class T, class... Rule>
    void operator()(column::LongText text, const T&, const Rule&...) const {
        columns_.append({QString::fromLatin1(text.name), ColumnType::Memo, 0, required<T, Rule...>()});
    }

private:
    template <class T, class... Rule>
    static constexpr bool required() {
        return !Stored<T>::optional && (std::is_same_v<Rule, column::Key> && ...);
    }
    template <class Value>
    static constexpr ColumnType typeOf() {
        if constexpr (std::is_same_v<Value, qint16>) return ColumnType::Short;
        else if constexpr (std::is_same_v<Value, qint32>) return ColumnType::Long;
        else if constexpr (std::is_same_v<Value, qint64>) return ColumnType::BigLong;
        else {
            static_assert(std::is_same_v<Value, QDateTime>, "a column of a type the table cannot store");
            return ColumnType::DateTime;
        }
    }

    QList<ColumnDef>& columns_;
};

QList<ColumnDef> taskColumns() {
    QList<ColumnDef> columns;
    const TaskRow row;
    taskRowColumns(row, TaskRowColumnDefs(columns));
    // Written beside the row by the task's status writer and its folder walk;
    // the note's kind, as the service wrote it, is read back as a kind,
    // never from the note's words.
    columns << memo("status_note") << when("last_walk_utc") << txt("status_note_kind", 20);
    return columns;
}

QList<TableDef> makeTables() {
    TableDef files{kFilesTable, QStringLiteral("file_pri_key"),
                   {lng("file_number", true), lng("task_UID", true), path("file_name", true),
                    when("next_action", true), txt("file_comment", 255),
                    {QStringLiteral("file_size"), ColumnType::BigLong, 0, false}, when("size_checked"),
                    path("intermediate"), lng("sample_number"), txt("sorvex_task_id", 32), path("peak_list"),
                    when("next_action_utc"), when("size_checked_utc"),
                    // What became of the file's search beyond its due time,
                    // kept with the row so that a restart of the service
                    // neither forgets a search it gave up nor submits a search
                    // the server forgot more often than twice.
                    sht("resubmissions"), txt("abandon_reason", 255)}};
    TableDef results{kResultsTable, QStringLiteral("result_pri_key"),
                     {lng("result_number", true), lng("task_UID", true), txt("accession", 255), lng("hit_mass"),
                      lng("hit_score"), txt("title_text", 255), txt("seq_database", 255),
                      path("input_data_file", true), path("result_url"), when("submitted", true),
                      when("returned", true), txt("result_comment", 255), sht("auto_print"),
                      path("quellmark_project")}};
    TableDef tasks{kTasksTable, QStringLiteral("task_pri_key"), taskColumns()};
    TableDef heartbeat{kHeartbeatTable, QStringLiteral("heartbeat_pri_key"),
                       {lng("row_number", true), txt("computer_name", 64, true), when("last_modified", true)}};
    return {files, results, tasks, heartbeat};
}

}  // namespace

const QList<TableDef>& taskDbTables() {
    static const QList<TableDef> tables = makeTables();
    return tables;
}

const QList<IndexDef>& taskDbIndexes() {
    static const QList<IndexDef> indexes = {
        {QStringLiteral("file_task_index"), kFilesTable, QStringLiteral("task_UID")},
        {QStringLiteral("result_task_index"), kResultsTable, QStringLiteral("task_UID")},
        {QStringLiteral("result_print_index"), kResultsTable, QStringLiteral("auto_print")},
        {QStringLiteral("task_request_index"), kTasksTable, QStringLiteral("action_request")},
    };
    return indexes;
}

QString createIndexSql(const IndexDef& index) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index.name, index.table, index.column);
}

const TableDef& taskDbTable(const QString& name) {
    for (const TableDef& t : taskDbTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return t;
    throw platform::Error(platform::adoerr::TableNotFound, QStringLiteral("Table '%1' not found").arg(name));
}

int columnLength(const QString& table, const QString& column) {
    const TableDef& t = taskDbTable(table);
    for (const ColumnDef& c : t.columns)
        if (c.name == column) return c.type == ColumnType::Text ? c.length : std::numeric_limits<int>::max();
    throw platform::Error(platform::adoerr::ItemNotFound,
                          QStringLiteral("%1 has no column %2").arg(t.name, column));
}

QString fitColumn(const QString& table, const QString& column, const QString& text) {
    return text.left(columnLength(table, column));
}

QString sqlType(const ColumnDef& column, const platform::AdoConnection& connection) {
    return sqlType(column, connection.engine() == platform::AdoConnection::Engine::Postgres);
}

QString sqlType(const ColumnDef& column, bool pg) {
    switch (column.type) {
        case ColumnType::Long: return QStringLiteral("INTEGER");
        case ColumnType::Short: return QStringLiteral("SMALLINT");
        case ColumnType::Text:
            return (pg ? QStringLiteral("VARCHAR(%1)") : QStringLiteral("TEXT(%1)")).arg(column.length);
        case ColumnType::Memo: return QStringLiteral("TEXT");
        case ColumnType::DateTime: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
        case ColumnType::BigLong: return QStringLiteral("BIGINT");
    }
    return QString();
}

QString createTableSql(const TableDef& table, const platform::AdoConnection& connection) {
    return createTableSql(table, connection.engine() == platform::AdoConnection::Engine::Postgres);
}

QStringList columnDefinitionsSql(const TableDef& table, bool postgres) {
    QStringList parts;
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        QString part = c.name + QLatin1Char(' ') + sqlType(c, postgres);
        if (!c.defaultSql.isEmpty()) part += QStringLiteral(" DEFAULT ") + c.defaultSql;
        if (c.notNull) part += QStringLiteral(" NOT NULL");
        if (i == 0) part += QStringLiteral(" CONSTRAINT ") + table.keyConstraint + QStringLiteral(" PRIMARY KEY");
        parts.append(part);
    }
    return parts;
}

QString addedColumnSql(const ColumnDef& c, bool postgres) {
    QString part = c.name + QLatin1Char(' ') + sqlType(c, postgres);
    if (c.defaultSql.isEmpty()) return part;
    part += QStringLiteral(" DEFAULT ") + c.defaultSql;
    if (c.notNull) part += QStringLiteral(" NOT NULL");
    return part;
}

QString createTableSql(const TableDef& table, bool postgres) {
    return QStringLiteral("CREATE TABLE ") + table.name + QStringLiteral(" (") +
           columnDefinitionsSql(table, postgres).join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace common
