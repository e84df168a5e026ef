#pragma once
// The file engine's faults as a lab meets them: a database file that is
// locked by another program, full, failing on its disk or damaged, and the
// engine's side files (its write-ahead log "-wal", its shared index "-shm",
// its rollback journal "-journal") planted as something other than a plain
// file. The engine itself names neither the file nor what to do; these
// texts do.
#include <QString>

namespace platform {

// Empty when every side file of the database is absent or a plain file;
// else what is wrong with the first that is not, its path, and what to do.
// Never opens anything: a named pipe is looked at, not waited on.
QString sqliteSideFileProblem(const QString& databaseFile);
// The same for the database a connection string names; empty for a server's.
QString sqliteSideFileProblemOf(const QString& connectionString);

// The error number of one of the engine's result codes (the primary code,
// the low byte of an extended one); 0 for one that is none of the faults.
long sqliteFaultNumber(int primaryCode);

// The description of a fault of the database: the engine's own text and
// the file, or what sqliteSideFileProblem finds when one of the side files
// is to blame.
QString sqliteFaultText(long number, const QString& engineText, const QString& databaseFile);

}  // namespace platform
