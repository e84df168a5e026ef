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

}  // namespace common
