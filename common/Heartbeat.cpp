/*
 * Keeps each computer's heartbeat row in the task database and reads all rows back. A write
 * updates this computer's row, or inserts one with a fresh key when no row matched. Reading keeps
 * the latest valid time per upper-cased name. Separately, a service's wait note is written whole
 * into its runtime folder as one line and read back within a size bound.
 */
#include "common/Heartbeat.h"

#include "common/TaskDbTables.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/BoundedRead.h"
#include "platform/Error.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QSaveFile>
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
    // The environment value counts only when it parses and is positive, and is capped at 20: "5"
    // gives 5000 ms, while "60", "0" or "abc" give 20000.
    return (ok && seconds > 0 ? std::min(seconds, kDefaultPeriodSeconds) : kDefaultPeriodSeconds) * 1000;
}

int heartbeatStaleAfterMs() { return kStalePeriods * heartbeatPeriodMs(); }

// With a 2 s period the wait is said after 2000 ms, and with the default after 3000.
int databaseWaitSayAfterMs() { return std::min(3000, heartbeatPeriodMs()); }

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
    // A row updated means this computer already has one, so no insert. The match uses
    // sameComputerSql, the same rule the tests show ignoring letter case.
    if (connection.executePrepared(update, {now, computerName}, platform::kStatementTimeoutSeconds) > 0) return;
    static const QString largest = QStringLiteral("SELECT MAX(row_number) FROM ") + kHeartbeatTable;
    static const QString insert = QStringLiteral("INSERT INTO ") + kHeartbeatTable +
                                  QStringLiteral(" (row_number, computer_name, last_modified) VALUES (?, ?, ?)");
    for (int attempt = 1;; ++attempt) {
        // On an empty table MAX gives NULL, which converts to 0, so the first key is 1.
        const qint64 key = connection.scalarPrepared(largest, {}, platform::kStatementTimeoutSeconds).toLongLong() + 1;
        try {
            // Stored upper-cased, the form readHeartbeats gives back.
            connection.executePrepared(insert, {key, computerName.toUpper(), now}, platform::kStatementTimeoutSeconds);
            return;
        } catch (const platform::Error& e) {
            // Only a duplicate key is tried again, with a key read afresh; after 100 attempts the
            // duplicate error itself is thrown.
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
                // Rows with no name or an unreadable time are dropped. Names differing only in
                // case collapse into one entry holding the latest time.
                if (!computer.isEmpty() && at.isValid()) beats[computer] = std::max(beats.value(computer), at);
            }
        });
    } catch (const platform::Error& e) {
        // A missing table means no heartbeats; any other failure reaches the caller.
        if (e.number() != platform::adoerr::TableNotFound) throw;
        return std::nullopt;
    }
    return beats;
}

namespace {

// A note larger than this is not read.
constexpr qint64 kNoteLimit = 512;
const QString kNoteName = QStringLiteral("taskdb-wait");
const QByteArray kNoteWord = "waiting";

QString notePath(const QString& programFolder) {
    return platform::runtimeFolder(programFolder) + QLatin1Char('/') + kNoteName;
}

}  // namespace

bool writeDatabaseWaitNote(const QString& programFolder, const DatabaseWaitNote& note) {
    // Replaced by a rename in the service's own folder: a reader sees the
    // old note or the new one, never half of one.
    QSaveFile file(notePath(programFolder));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // One line: "waiting", the start time in ISO form with milliseconds, then the address. An
    // empty address leaves a trailing space that the reader trims, giving two words.
    file.write(kNoteWord + ' ' + note.since.toString(Qt::ISODateWithMs).toUtf8() + ' ' + note.address.toUtf8() + '\n');
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    return file.commit();
}

void removeDatabaseWaitNote(const QString& programFolder) { QFile::remove(notePath(programFolder)); }

std::optional<DatabaseWaitNote> readDatabaseWaitNote(const QString& programFolder) {
    // No note is read from a runtime folder that reports a problem.
    if (!platform::runtimeFolderProblem(programFolder).isEmpty()) return std::nullopt;
    QByteArray bytes;
    if (platform::readBoundedFile(notePath(programFolder), kNoteLimit, bytes, nullptr) != platform::ReadOutcome::Read)
        return std::nullopt;
    const QList<QByteArray> words = bytes.trimmed().split(' ');
    // Exactly two or three words, the first "waiting"; anything else is no note.
    if (words.size() < 2 || words.size() > 3 || words[0] != kNoteWord) return std::nullopt;
    DatabaseWaitNote note{QDateTime::fromString(QString::fromUtf8(words[1]), Qt::ISODateWithMs),
                          words.size() == 3 ? QString::fromUtf8(words[2]) : QString()};
    if (!note.since.isValid()) return std::nullopt;
    return note;
}

}  // namespace common
