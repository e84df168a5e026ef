#include "common/TaskDbCreate.h"

#include "common/Heartbeat.h"
#include "common/TaskDbTables.h"
#include "platform/AdoConnection.h"

namespace common {

void createTaskDatabase(platform::AdoConnection& connection) {
    platform::TransactionGuard tx(connection);
    for (const auto& table : taskDbTables()) {
        // The services' table outlives an upgrade of the others, and a
        // service may have made it already.
        if (table.name == kHeartbeatTable && !heartbeatTableMissing(connection)) continue;
        connection.execute(createTableSql(table, connection));
    }
    for (const auto& index : taskDbIndexes()) connection.execute(createIndexSql(index));
    tx.commit();
}

}  // namespace common
