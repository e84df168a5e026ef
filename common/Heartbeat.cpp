#include "common/Heartbeat.h"

#include "common/TaskDbTables.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"

#include <QSqlQuery>

#include <algorithm>

namespace common {

namespace {

constexpr int kDefaultPeriodSeconds = 20;
constexpr int kStalePeriods = 3;
// The same rule as every new key: the largest plus one, tried again when
// another writer took it first.
constexpr int kKeyAttempts = 100;

}  // namespace

int heartbeatPeriodMs() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TAVREL_HEARTBEAT_SECONDS", &ok);
    return (ok && seconds > 0 ? std::min(seconds, kDefaultPeriodSeconds) : kDefaultPeriodSeconds) * 1000;
}

int heartbeatStaleAfterMs() { return kStalePeriods * heartbeatPeriodMs(); }

bool heartbeatTableMissing(platform::AdoConnection& connection) { return !connection.tableExists(kHeartbeatTable); }

void ensureHeartbeatTable(platform::AdoConnection& connection) {
    if (!heartbeatTableMissing(connection)) return;
    try {
        connection.execute(createTableSql(taskDbTable(kHeartbeatTable), connection));
    } catch (const platform::Error&) {
        // The other program may have made it between the look and the statement.
        if (heartbeatTableMissing(connection)) throw;
    }
}

void writeHeartbeat(platform::AdoConnection& connection, const QString& computerName, const QDateTime& now) {
    static const QString update = QStringLiteral("UPDATE ") + kHeartbeatTable +
                                  QStringLiteral(" SET last_modified = ? WHERE ") + sameComputerSql(QStringLiteral("computer_name"));
    if (connection.executePrepared(update, {now, computerName}, platform::kStatementTimeoutSeconds) > 0) return;
    static const QString largest = QStringLiteral("SELECT MAX(row_number) FROM ") + kHeartbeatTable;
    static const QString insert = QStringLiteral("INSERT INTO ") + kHeartbeatTable +
                                  QStringLiteral(" (row_number, computer_name, last_modified) VALUES (?, ?, ?)");
    for (int attempt = 1;; ++attempt) {
        const qint64 key = connection.scalarPrepared(largest, {}, platform::kStatementTimeoutSeconds).toLongLong() + 1;
        try {
            connection.executePrepared(insert, {key, computerName.toUpper(), now}, platform::kStatementTimeoutSeconds);
            return;
        } catch (const platform::Error& e) {
            if (e.number() != platform::adoerr::DuplicateKey || attempt >= kKeyAttempts) throw;
        }
    }
}

std::optional<QHash<QString, QDateTime>> readHeartbeats(platform::AdoConnection& connection) {
    static const QString sql =
        QStringLiteral("SELECT computer_name, last_modified FROM ") + kHeartbeatTable;
    QHash<QString, QDateTime> beats;
    try {
        connection.readRows(sql, {}, platform::kStatementTimeoutSeconds, [&](QSqlQuery& q) {
            while (q.next()) {
                const QString computer = q.value(0).toString().toUpper();
                const QDateTime at = connection.fromDatabase(q.value(1)).toDateTime();
                if (!computer.isEmpty() && at.isValid()) beats[computer] = std::max(beats.value(computer), at);
            }
        });
    } catch (const platform::Error& e) {
        if (e.number() != platform::adoerr::TableNotFound) throw;
        return std::nullopt;
    }
    return beats;
}

}  // namespace common
