#pragma once
// Brings a task database made by an earlier release up to the table
// definitions (TaskDbTables.h) by additions only: a table the definitions
// name and the database lacks is made, a column is added with its default,
// a text column an earlier layout kept narrower is widened, and the indexes
// are made. No row is touched. Both programs run it at start, so a new
// service works on an older database whether or not a new client has
// opened it first; two programs that run it at once take turns, and the
// second finds nothing left to do.
//
// A column added to the definitions is all a new release needs: no list of
// its own names it here. What additions cannot do (the very old table names,
// a "not null" wait flag) is left to the client's copying upgrade
// (clientcore/TaskDbSchema.h).
#include "platform/Error.h"

#include <QStringList>

#include <optional>

namespace platform {
class AdoConnection;
}

namespace common {

struct TaskDbUpgrade {
    // What was done, one line each ("added the column status_note to
    // Sorvex_Tavrel_Tasks"); empty when the database was current.
    QStringList changes;
    // Why the additions could not be made (the user does not own the
    // tables, the database is locked, ...): then none of them was made, and
    // `wanted` holds the statements that would make them, for the tables'
    // owner to run.
    std::optional<platform::Error> failure;
    QStringList wanted;
};

// Does nothing to a database without the tasks table (an empty one, or one
// of the old table names) or to one of the Ostrane product.
TaskDbUpgrade upgradeTaskDatabase(platform::AdoConnection& connection);

// Throws platform::Error 3265 (adoerr::ItemNotFound) naming the first column
// the definitions name and the database lacks, 0x80040E37 for a missing
// table.
void requireTaskDbColumns(platform::AdoConnection& connection);

// Makes the indexes of the definitions that the database lacks. One that
// cannot be made (the user does not own the table) is left out: an index
// changes no row and no answer, only how fast a long history is read.
void addMissingTaskDbIndexes(platform::AdoConnection& connection);

}  // namespace common
