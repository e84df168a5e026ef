#include "common/TaskDbUpgrade.h"

#include "common/TaskDbTables.h"
#include "common/TaskVocabulary.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <optional>

namespace common {

namespace {

struct Step {
    QString sql;
    QString what;
    QVariantList parameters = {};
};

// A release before status_note_kind told its notes apart by how they began.
// When the column is added, the notes it left get their kind once, so that a
// task it paused for its server still goes on by itself once the server
// answers, and its waits' notes are still cleared when the wait ends.
struct OlderNote {
    const char* opening;
    std::optional<TaskStatus> status;
    NoteKind kind;
};
constexpr OlderNote kOlderNotes[] = {
    {"Cannot connect to Sorvex server at ", TaskStatus::Paused, NoteKind::PausedForServer},
    {"Waiting for the search server at ", std::nullopt, NoteKind::RequestWait},
    {"Cannot reach the Sorvex server at ", std::nullopt, NoteKind::ServerWait},
    {"Waiting for the task database", std::nullopt, NoteKind::DatabaseWait},
};

void classifyOlderNotes(QList<Step>& steps) {
    for (const OlderNote& older : kOlderNotes) {
        QString sql = QStringLiteral("UPDATE %1 SET status_note_kind = ? WHERE status_note LIKE ?").arg(kTasksTable);
        QVariantList parameters{word(older.kind), QString::fromLatin1(older.opening) + QLatin1Char('%')};
        if (older.status) {
            sql += QStringLiteral(" AND task_status = ?");
            parameters << word(*older.status);
        }
        steps.append({sql, QString(), parameters});
    }
}

// A step as the tables' owner runs it by hand: its values are the words
// above, written in as SQL literals.
QString printable(const Step& step) {
    QString sql;
    qsizetype next = 0;
    for (const QChar ch : step.sql) {
        if (ch == QLatin1Char('?') && next < step.parameters.size()) {
            QString value = step.parameters[next++].toString();
            sql += QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        } else
            sql += ch;
    }
    return sql + QLatin1Char(';');
}

bool isPostgres(const platform::AdoConnection& c) { return c.engine() == platform::AdoConnection::Engine::Postgres; }

// The length of a server's "character varying(n)" column; nothing for any other type.
std::optional<int> varcharLength(const QString& declaredType) {
    static const QRegularExpression form(QStringLiteral("^character varying\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = form.match(declaredType.trimmed().toLower());
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toInt();
}

// A column the server keeps narrower than the definitions ask. The file
// engine keeps any text whole whatever its declared length, so its columns
// need no widening.
bool narrower(const ColumnDef& def, const platform::AdoConnection::Column& column) {
    const std::optional<int> length = varcharLength(column.declaredType);
    if (!length) return false;
    if (def.type == ColumnType::Memo) return true;
    return def.type == ColumnType::Text && def.length > *length;
}

bool isOstrane(platform::AdoConnection& c) {
    for (const auto& column : c.columns(kTasksTable))
        if (column.name.compare(QStringLiteral("gkr_user_name"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QList<Step> plan(platform::AdoConnection& c) {
    const bool pg = isPostgres(c);
    QList<Step> steps;
    for (const TableDef& table : taskDbTables()) {
        if (!c.tableExists(table.name)) {
            steps.append({createTableSql(table, pg), QStringLiteral("made the table ") + table.name});
            continue;
        }
        QHash<QString, platform::AdoConnection::Column> present;
        for (const auto& column : c.columns(table.name)) present.insert(column.name.toLower(), column);
        for (const ColumnDef& def : table.columns) {
            const auto it = present.constFind(def.name.toLower());
            if (it == present.constEnd()) {
                steps.append({QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table.name, addedColumnSql(def, pg)),
                              QStringLiteral("added the column %1 to %2").arg(def.name, table.name)});
                if (table.name == kTasksTable && def.name == QLatin1String("status_note_kind"))
                    classifyOlderNotes(steps);
            } else if (pg && narrower(def, *it)) {
                steps.append({QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3")
                                  .arg(table.name, def.name, sqlType(def, true)),
                              QStringLiteral("widened the column %1 of %2 to %3")
                                  .arg(def.name, table.name, sqlType(def, true))});
            }
        }
    }
    return steps;
}

// One upgrader at a time: the file engine's write lock is taken by the
// transaction itself; a server's is a lock of the transaction's own.
void takeUpgradeLock(platform::AdoConnection& c) {
    if (!isPostgres(c)) return;
    c.query(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {QStringLiteral("tavrel task database upgrade")})
        .finish();
}

}  // namespace

TaskDbUpgrade upgradeTaskDatabase(platform::AdoConnection& connection) {
    TaskDbUpgrade result;
    QList<Step> steps;
    try {
        if (!connection.tableExists(kTasksTable) || isOstrane(connection)) return result;
        // Looked at first without a lock: a current database, the usual
        // case, costs no writer anything.
        if (!plan(connection).isEmpty()) {
            platform::TransactionGuard together(connection);
            takeUpgradeLock(connection);
            // Again under the lock: another program may have made them meanwhile.
            steps = plan(connection);
            for (const Step& step : steps) connection.execute(step.sql, step.parameters);
            together.commit();
            for (const Step& step : steps)
                if (!step.what.isEmpty()) result.changes << step.what;
        }
    } catch (const platform::Error& e) {
        result.failure = e;
        result.changes.clear();
        try {
            for (const Step& step : plan(connection)) result.wanted << printable(step);
        } catch (const platform::Error&) {
            for (const Step& step : steps) result.wanted << printable(step);
        }
        return result;
    }
    addMissingTaskDbIndexes(connection);
    return result;
}

void requireTaskDbColumns(platform::AdoConnection& connection) {
    for (const TableDef& table : taskDbTables()) {
        QSet<QString> present;
        for (const auto& column : connection.columns(table.name)) present.insert(column.name.toLower());
        for (const ColumnDef& def : table.columns)
            if (!present.contains(def.name.toLower()))
                throw platform::Error(platform::adoerr::ItemNotFound,
                                      QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                     "requested name or ordinal. (%1.%2)")
                                          .arg(table.name, def.name));
    }
}

void addMissingTaskDbIndexes(platform::AdoConnection& connection) {
    for (const IndexDef& index : taskDbIndexes()) {
        try {
            // Looked for first: making an index that exists still asks for
            // the table's owner on some engines.
            if (!connection.indexExists(index.name)) connection.execute(createIndexSql(index));
        } catch (const platform::Error&) {
        }
    }
}

}  // namespace common
