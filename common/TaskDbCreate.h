#pragma once
// Making a new task database: Files, Results, Tasks with every column the
// table definitions name (TaskDbTables.h), the heartbeat table where no
// service made it yet, and their indexes.
namespace platform {
class AdoConnection;
}

namespace common {

// Runs in one transaction (or in the caller's), so a failure leaves no table
// behind. Throws platform::Error.
void createTaskDatabase(platform::AdoConnection& connection);

}  // namespace common
