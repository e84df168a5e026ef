#pragma once
// What the client tells a user whose task database does not open: which
// database it tried (never the password), why in words, and what to do.
#include <QString>

namespace platform {
class Error;
}

namespace common {

// The title of the preferences dialog's page that holds the connection settings.
inline const QString AdoConnectionPageTitle = QStringLiteral("ADO connection");

// Lines for the message of a failed open of `connectionString`: the
// database, the reason in words when the engine's text gives one, and the
// way to mend it (the preferences page; for a server, the README's section).
QString taskDatabaseProblemAdvice(const platform::Error& failure, const QString& connectionString);

// True for an error of the task database layer (platform/AdoErrors.h): the
// engine's errors and the connection's, not the other run-time errors.
bool isTaskDatabaseError(const platform::Error& failure);
// True for one that says the database could not be reached (the connection
// closed or lost, no answer in time, the wait cancelled), not that it refused.
bool isTaskDatabaseOutage(const platform::Error& failure);

// True when the task database's server could not be reached at all: nothing
// answers at its address, no route to it, no answer in time, the server
// is starting up or shutting down, or every connection it allows is taken. Such a failure passes once the server is
// back; a refusal by a server that answered (user, password, pg_hba.conf, a
// database that does not exist, TLS), another service holding the
// computer's lock, and every failure of a database file do not.
bool isTaskDatabaseServerDown(const platform::Error& failure, const QString& connectionString);

// What a command that met such an error says, words first: that the task
// database could not be reached (or refused), which database it is (never the
// password), why in words, what to do; then, in brackets, where it happened
// and the error's number and text.
// A fault of the database itself (full, read-only or failing on its disk,
// damaged) says so first, then `fate` (what became of the command: "Run: the
// task was not stored; it stays in the Task Editor."), which database it is
// and what to do.
QString taskDatabaseCommandError(const QString& where, const platform::Error& failure,
                                 const QString& connectionString, const QString& fate = QString());

}  // namespace common
