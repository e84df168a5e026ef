/*
 * Reloads the shared tasks recordset: a requery when it is open, otherwise a fresh open of the
 * tasks table.
 */
#include "clientcore/TaskDatabase.h"

#include "common/TaskDbTables.h"

namespace tavrel {

void rereadTasksRecordset() {
    if (TasksRecordset.isOpen()) TasksRecordset.requery();
    else TasksRecordset.openTable(TaskDbConnection, common::kTasksTable);
}

}  // namespace tavrel
