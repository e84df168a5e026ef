/*
 * Builds the default connection string for the task database file in a program folder and turns
 * any connection string into words for messages. It also binds TaskDatabase's three key commands
 * to its connection and closes the tasks recordset and the connection without letting a failure
 * escape.
 */
#include "common/TaskDbConnection.h"

#include "common/TaskDbTables.h"
#include "platform/OleDbConnectionString.h"

#include <QDir>

namespace common {

QString defaultConnectionString(const QString& programFolder) {
    // The file name comes from TaskDatabaseFileName, joined to the given folder.
    const QString file = QDir(programFolder).filePath(TaskDatabaseFileName);
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") +
           platform::OleDbConnectionString::quoteValue(file) +
           QStringLiteral("; Mode=Read|Write|Share Deny None; Persist Security Info=False");
}

QString describeTaskDatabase(const QString& connectionString) {
    try {
        const auto cs = platform::OleDbConnectionString::parse(connectionString);
        const QString provider = cs.provider();
        // With "Data Source=/x/tasks.db", a Jet provider gives "the SQLite file /x/tasks.db".
        if (provider.startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
            return QStringLiteral("the SQLite file ") + cs.dataSource();
        if (provider.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("the PostgreSQL database %1 on %2 as %3")
                .arg(cs.value(QStringLiteral("Initial Catalog")), cs.dataSource(), cs.value(QStringLiteral("User ID")));
        return QStringLiteral("the database of provider \"%1\"").arg(provider);
    } catch (const std::exception&) {
        return QStringLiteral("a database whose connection string cannot be read");
    }
}

void TaskDatabase::prepareNextKeyCommands() {
    // All three key commands share the same connection and the same statement timeout.
    nextTaskKey = platform::AdoCommand(connection, kNextTaskKeySql, platform::kStatementTimeoutSeconds);
    nextResultKey = platform::AdoCommand(connection, kNextResultKeySql, platform::kStatementTimeoutSeconds);
    nextFileKey = platform::AdoCommand(connection, kNextFileKeySql, platform::kStatementTimeoutSeconds);
}

void TaskDatabase::close() noexcept {
    // Each step swallows its own failure, so the commands are still reset and the connection still
    // closed when closing tasks throws.
    try {
        tasks.close();
    } catch (...) {
    }
    nextTaskKey = nextResultKey = nextFileKey = platform::AdoCommand();
    try {
        connection.close();
    } catch (...) {
    }
}

}  // namespace common
