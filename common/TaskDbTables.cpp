/*
 * Holds the task database's layout and turns it into SQL. The columns of the three row tables are
 * read off each row type's column list: TaskRowColumnDefs is called once per listed column and
 * appends a ColumnDef. Its type comes from the field's C++ type or from a Text or LongText line,
 * and wrong field types stop the build. taskDbTables builds the tables once, on first use; the
 * lookups, the length helpers and the SQL builders all read that one list. The first column of
 * every table carries its named primary key.
 */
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

// Strips the wrapper from a row field's type: a plain T is stored as itself and is not optional,
// while std::optional<T> and column::Kept<T> store T and may be Null.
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
template <class T>
struct Stored<column::Kept<T>> {
    using type = T;
    static constexpr bool optional = true;
};

// The columns of the task row's lines, in their order: a number's or date's
// type from its field, a text's from its line, and "not null" where the
// row's reader takes no Null (a plain field, or the key).
class TaskRowColumnDefs {
public:
    explicit TaskRowColumnDefs(QList<ColumnDef>& columns) : columns_(columns) {}

    // A column given by a plain name: a QString field is refused at build time, because text needs
    // a Text or LongText line for its width or memo kind; the width stays 0.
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
    // True when the field is not optional and every rule is column::Key; with no rules the fold of
    // && is true. So a plain qint32 with no rule is required, an optional one is not, and a plain
    // field with any rule other than Key is not.
    template <class T, class... Rule>
    static constexpr bool required() {
        return !Stored<T>::optional && (std::is_same_v<Rule, column::Key> && ...);
    }
    // Maps the stored C++ type to a column type; any type but qint16, qint32, qint64 or QDateTime
    // stops the build at the static_assert.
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

    // Refers to the caller's list, so every by-value copy of this visitor appends to the same
    // list; that list must outlive the visitor.
    QList<ColumnDef>& columns_;
};

// A table's columns from its row's list.
template <class Row, class Columns>
QList<ColumnDef> rowColumnDefs(Columns&& listOf) {
    QList<ColumnDef> columns;
    // A value-initialised row only carries each field's type to the visitor; its values are not
    // stored.
    const Row row{};
    listOf(row, TaskRowColumnDefs(columns));
    return columns;
}

QList<TableDef> makeTables() {
    const auto tasks = [](const TaskRow& r, TaskRowColumnDefs v) { taskRowColumns(r, v); };
    const auto files = [](const TaskFileRow& r, TaskRowColumnDefs v) { fileColumns(r, v); };
    const auto results = [](const ResultRow& r, TaskRowColumnDefs v) { resultColumns(r, v); };
    // The order here is the creation order the header gives. The Heartbeat table's three columns
    // are written out directly, all not null, with row_number first so that it takes the key.
    return {
        {kFilesTable, QStringLiteral("file_pri_key"), rowColumnDefs<TaskFileRow>(files)},
        {kResultsTable, QStringLiteral("result_pri_key"), rowColumnDefs<ResultRow>(results)},
        {kTasksTable, QStringLiteral("task_pri_key"), rowColumnDefs<TaskRow>(tasks)},
        {kHeartbeatTable, QStringLiteral("heartbeat_pri_key"),
         {{QStringLiteral("row_number"), ColumnType::Long, 0, true},
          {QStringLiteral("computer_name"), ColumnType::Text, 64, true},
          {QStringLiteral("last_modified"), ColumnType::DateTime, 0, true}}},
    };
}

}  // namespace

const QList<TableDef>& taskDbTables() {
    // Built once, on first call, and kept for the program's life, so the references the lookups
    // hand out stay valid.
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
    // Thrown for any name that matches no table, even without case.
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
    // Example: a Text column of width 64 and a text of 100 characters give its first 64
    // characters; an unknown table or column throws from columnLength.
    return text.left(columnLength(table, column));
}

QString sqlType(const ColumnDef& column, const platform::AdoConnection& connection) {
    // Any engine other than Postgres gets SQLite's types.
    return sqlType(column, connection.engine() == platform::AdoConnection::Engine::Postgres);
}

QString sqlType(const ColumnDef& column, bool pg) {
    switch (column.type) {
        case ColumnType::Long: return QStringLiteral("INTEGER");
        case ColumnType::Short: return QStringLiteral("SMALLINT");
        case ColumnType::Text:
            // For example, a Text column of length 64 is VARCHAR(64) on PostgreSQL and TEXT(64) on
            // SQLite.
            return (pg ? QStringLiteral("VARCHAR(%1)") : QStringLiteral("TEXT(%1)")).arg(column.length);
        case ColumnType::Memo: return QStringLiteral("TEXT");
        case ColumnType::DateTime: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
        case ColumnType::BigLong: return QStringLiteral("BIGINT");
    }
    // Reached only for a value outside the enum's cases.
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
        // Within one definition the order is type, default, NOT NULL, then, for column 0 only, the
        // named primary key.
        if (!c.defaultSql.isEmpty()) part += QStringLiteral(" DEFAULT ") + c.defaultSql;
        if (c.notNull) part += QStringLiteral(" NOT NULL");
        if (i == 0) part += QStringLiteral(" CONSTRAINT ") + table.keyConstraint + QStringLiteral(" PRIMARY KEY");
        parts.append(part);
    }
    return parts;
}

QString addedColumnSql(const ColumnDef& c, bool postgres) {
    QString part = c.name + QLatin1Char(' ') + sqlType(c, postgres);
    // Without a default the column is added as nullable even when notNull is set, because the rows
    // already there would have no value for it.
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
