#pragma once
// The services' heartbeat in the task database: each service that works the
// database keeps one row of Sorvex_Tavrel_Heartbeat, its computer's, at the
// time it last said it is alive, and refreshes it every period while it
// runs. The client reads the rows at each refresh: a row older than the
// stale age says that computer's service is not working the database (it
// was killed, stopped, or lost the database), whatever the way it runs (a
// unit, the tray, in the foreground, on another computer).
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace platform {
class AdoConnection;
}

namespace common {

// How often a service writes its row: 20 seconds, or the whole seconds of
// TAVREL_HEARTBEAT_SECONDS (tests run the two programs with a short one).
int heartbeatPeriodMs();
// A row older than this (three periods: a minute by default) is stale.
int heartbeatStaleAfterMs();

// Makes the table when the database lacks it: either program may be the
// first to meet a database from before it. Throws what the database
// answers (a user without the right to make tables, say); a table another
// program made meanwhile is no failure.
void ensureHeartbeatTable(platform::AdoConnection& connection);
// True when the database has no heartbeat table yet.
bool heartbeatTableMissing(platform::AdoConnection& connection);

// This computer's row gets the time `now` (the first beat adds the row).
void writeHeartbeat(platform::AdoConnection& connection, const QString& computerName, const QDateTime& now);

// The last beat of every computer, by its upper-cased name; nothing when
// the database has no heartbeat table.
std::optional<QHash<QString, QDateTime>> readHeartbeats(platform::AdoConnection& connection);

// While its task database keeps it waiting (a statement or an open that
// has not answered for a while, or a connection lost and not yet made
// again) the service can write no heartbeat and may not answer its socket:
// it says so in a note of its runtime folder, which only it may write, so
// that clients do not take it for a service that hangs.
struct DatabaseWaitNote {
    QDateTime since;  // when the wait began
    QString address;  // the database server it waits for ("HOST:PORT"), or ""
    bool operator==(const DatabaseWaitNote&) const = default;
};
// A step is said once it has waited this long: three seconds, or one beat
// period where that is shorter, so that the note comes before the beat is
// stale.
int databaseWaitSayAfterMs();
// The service's side. Writing replaces the note whole; false when it could not.
bool writeDatabaseWaitNote(const QString& programFolder, const DatabaseWaitNote& note);
void removeDatabaseWaitNote(const QString& programFolder);
// The client's side: the note, when the runtime folder may be trusted and
// holds one that reads whole.
std::optional<DatabaseWaitNote> readDatabaseWaitNote(const QString& programFolder);

}  // namespace common
