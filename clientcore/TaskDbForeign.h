#pragma once
// The settings that name the task database are written by every member of a
// lab's folder: the SQLite file they name may be any database of the user's
// own. Opening it as the task database changes it (its journal mode, at the
// least), so it is looked at read-only first.
#include <QString>

namespace tavrel {

// Empty when the connection string names no SQLite file, or one that holds a
// task table or nothing at all (a new database), or one that cannot be read
// (opening it says why); else the text that says it is no task database and
// was left unchanged.
QString foreignSqliteDatabaseProblem(const QString& connectionString);

}  // namespace tavrel
