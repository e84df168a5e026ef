// What the connection knows about tables and values, and how each engine's
// errors become the numbers the callers compare.
#include "platform/AdoConnection.h"

#include "platform/AdoErrors.h"
#include "platform/AdoFileFaults.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QSqlError>

namespace platform {

namespace {

// Tests run in order and the first match wins, so a failure matching both a unique and a not-null
// test counts as DuplicateKey. Each case is tried by the extended code and by the message text, so
// either one is enough. Anything left over becomes ErrorsInCommand.
long sqliteNumber(const QSqlError& error) {
    const QString text = error.databaseText();
    // A native code that is empty or not a number reads as 0. Then only the text tests can match,
    // and the fault table is asked about 0.
    const int code = error.nativeErrorCode().toInt();
    // The low byte of an extended code is its primary code. For example, 261 & 0xff is 5, which
    // maps to Timeout.
    const int primary = code & 0xff;
    if (code == 2067 || code == 1555 || text.contains(QStringLiteral("UNIQUE constraint failed")) ||
        text.contains(QStringLiteral("PRIMARY KEY must be unique")))
        return adoerr::DuplicateKey;
    if (code == 1299 || text.contains(QStringLiteral("NOT NULL constraint failed")))
        return adoerr::RequiredValueMissing;
    // startsWith is case-sensitive, so only a message that begins with exactly these words counts.
    if (text.startsWith(QStringLiteral("no such table"))) return adoerr::TableNotFound;
    if (text.startsWith(QStringLiteral("no such column"))) return adoerr::MissingValue;
    if (primary == 5 || primary == 6) return adoerr::Timeout;  // SQLITE_BUSY, SQLITE_LOCKED
    // Only a nonzero answer from sqliteFaultNumber ends the search here. Zero falls through to
    // ErrorsInCommand.
    if (const long fault = sqliteFaultNumber(primary)) return fault;
    return adoerr::ErrorsInCommand;
}

// The state string is compared exactly against each value in turn. An empty state matches none of
// them.
long postgresNumber(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    if (state == QLatin1String("23505")) return adoerr::DuplicateKey;
    if (state == QLatin1String("23502")) return adoerr::RequiredValueMissing;
    if (state == QLatin1String("42P01")) return adoerr::TableNotFound;
    if (state == QLatin1String("42703")) return adoerr::MissingValue;
    if (state == QLatin1String("57014") || state == QLatin1String("55P03")) return adoerr::Timeout;
    if (state == QLatin1String("53100")) return adoerr::DiskFull;
    if (state == QLatin1String("58030") || state == QLatin1String("25006")) return adoerr::DiskIoError;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002")) return adoerr::DatabaseDamaged;
    // Anything else, a lost connection included: never the duplicate-key
    // number, so that no caller retries on it.
    return adoerr::ErrorsInCommand;
}

}  // namespace

// The text is the first non-empty one after trimming: the engine's own text, then the driver's
// text, then a fixed message. So the Error never carries empty text.
Error AdoConnection::mapError(const QSqlError& error) const {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    // A connection that died mid-statement can leave the driver without a word.
    if (text.isEmpty()) text = QStringLiteral("The database engine failed without saying why (is its connection lost?)");
    // Any engine other than Postgres, including a closed connection's None, is mapped as SQLite.
    const long number = engine_ == Engine::Postgres ? postgresNumber(error) : sqliteNumber(error);
    // The file engine names neither its file nor a side file to blame.
    if (engine_ == Engine::Sqlite && adoerr::isDatabaseFault(number)) text = sqliteFaultText(number, text, sqliteFile_);
    return Error(number, text);
}

QVariant AdoConnection::toDatabase(const QVariant& value) const {
    // Only bools and date-times are converted. Every other type is passed to the driver unchanged.
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? 1 : 0;
        case QMetaType::QDateTime: {
            // Stored as local wall-clock time, the way both programs read it back.
            const QDateTime local = value.toDateTime().toLocalTime();
            // An invalid date-time is bound as Null rather than as empty text.
            if (!local.isValid()) return QVariant();
            // The two engines get different text: a space between date and time for Postgres, and
            // a 'T' for SQLite.
            return local.toString(engine_ == Engine::Postgres ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                              : QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        }
        default:
            return value;
    }
}

QVariant AdoConnection::fromDatabase(const QVariant& value) const {
    // Both drivers read a date-time column as the local wall-clock time it
    // holds (SQLite as its text, which QVariant::toDateTime() reads back).
    return value;
}

bool AdoConnection::tableExists(const QString& table) {
    // On SQLite, COLLATE NOCASE makes the name match regardless of case. On Postgres, to_regclass
    // gives Null for an unknown name, so the test is false.
    QSqlQuery q = engine_ == Engine::Postgres
                      ? query(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), {table})
                      : query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                             "AND name = ? COLLATE NOCASE"),
                              {table});
    // With no row the answer is false. A count converts to true when it is nonzero.
    const bool found = q.next() && q.value(0).toBool();
    // finish() releases the statement before returning, because the result is already copied out.
    q.finish();
    return found;
}

bool AdoConnection::indexExists(const QString& index) {
    QSqlQuery q = engine_ == Engine::Postgres
                      ? query(QStringLiteral("SELECT COUNT(*) FROM pg_class WHERE oid = to_regclass(?) AND relkind = 'i'"),
                              {index})
                      : query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                             "AND name = ? COLLATE NOCASE"),
                              {index});
    const bool found = q.next() && q.value(0).toBool();
    q.finish();
    return found;
}

QList<AdoConnection::Column> AdoConnection::columns(const QString& table) {
    QSqlQuery q = engine_ == Engine::Postgres
                      ? query(QStringLiteral("SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull "
                                             "FROM pg_attribute a WHERE a.attrelid = to_regclass(?) "
                                             "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                              {table})
                      : query(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?) ORDER BY cid"),
                              {table});
    QList<Column> result;
    while (q.next()) result.append(Column{q.value(0).toString(), q.value(1).toString(), !q.value(2).toBool()});
    q.finish();
    // An empty list is always thrown as TableNotFound, so callers never receive an empty column
    // list.
    if (result.isEmpty())
        throw Error(adoerr::TableNotFound,
                    QStringLiteral("Table '%1' not found").arg(table));
    return result;
}

QString AdoConnection::primaryKeyColumn(const QString& table) {
    QSqlQuery q = engine_ == Engine::Postgres
                      ? query(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a "
                                             "ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                                             "WHERE i.indrelid = to_regclass(?) AND i.indisprimary"),
                              {table})
                      : query(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1"), {table});
    // Only the first row read is returned. No row gives an empty string, which callers take to
    // mean there is no primary key.
    const QString key = q.next() ? q.value(0).toString() : QString();
    q.finish();
    return key;
}

}  // namespace platform
