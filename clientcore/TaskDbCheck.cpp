/*
 * Decides at start-up whether the client's task database is usable, leading the user to the
 * connection settings, an upgrade or exit. modGlobal_CheckTaskDatabase loops: it applies the
 * additive upgrades and reads the layout code from taskDatabaseLayoutCode. It maps errors either
 * to a code or to an early answer. With the user's consent it runs the full upgrade once and then
 * checks again. A layout that is still not current after that upgrade ends the client instead of
 * asking again.
 */
#include "clientcore/TaskDbCheck.h"

#include "common/EventLogLine.h"
#include "clientcore/EventMessage.h"
#include "common/Secrets.h"
#include "clientcore/TaskDbSchema.h"
#include "common/TaskDbTables.h"
#include "common/TaskDbUpgrade.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"

namespace tavrel {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Sorvex Tavrel");

// Opens the table's columns without reading its rows.
platform::AdoRecordset openColumns(platform::AdoConnection& c, const QString& table) {
    platform::AdoRecordset rs;
    // The always-false condition gives the field list with no rows to fetch.
    rs.openQuery(c, QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table), {}, table);
    return rs;
}

bool isFileDatabase(const platform::AdoConnection& c) {
    // Only a connection string that names this file provider counts as a file database; only those
    // are upgraded from here.
    return c.connectionString().contains(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive);
}

void showUnreadable(const platform::Error& e) {
    // The error's description is followed by its number in hex.
    platform::MsgBox(QStringLiteral("Cannot retrieve data from current task database.") + kCrLf +
                         QStringLiteral("Modify the connection settings or create a new database.") + kCrLf + kCrLf +
                         e.description() + kCrLf + QStringLiteral("(Error number ") +
                         platform::adoerr::hexNumber(e.number()) + QLatin1Char(')'),
                     platform::vbOKOnly, kTitle);
}

}  // namespace

int taskDatabaseLayoutCode(platform::AdoConnection& connection) {
    platform::AdoRecordset tasks = openColumns(connection, common::kTasksTable);
    // A gkr_user_name column marks a database of the other program named in the message. Throwing,
    // rather than returning a code, makes the check loop treat it as unreadable and send the user
    // to the connection settings.
    if (tasks.hasField(QStringLiteral("gkr_user_name")))
        throw platform::Error(platform::errnum::OstraneDatabase,
                              QStringLiteral("A standard Tavrel client is not permitted to connect to a Sorvex "
                                             "Ostrane database"));
    // A pre_task_wait column that is not nullable reports the same code as a missing column.
    if (!(tasks.fieldAttributes(QStringLiteral("pre_task_wait")) & platform::adFldIsNullable))
        return kLayoutMissingColumn;
    // Every column the definitions name: a column added there is checked here too.
    common::requireTaskDbColumns(connection);
    // 0 means the layout is current.
    return 0;
}

TaskDbCheckResult modGlobal_CheckTaskDatabase(platform::AdoConnection& connection, const QString& localUserName,
                                              const QString& localComputerName) {
    // This is set after one full upgrade, so a check that still fails afterwards ends the client
    // instead of asking again.
    bool upgraded = false;
    for (;;) {
        int code = 0;
        try {
            // What additions can do is done without a question: they change
            // no row. A database they cannot bring up to date (its owner must
            // run them) is found lacking below, as before.
            common::upgradeTaskDatabase(connection);
            code = taskDatabaseLayoutCode(connection);
        } catch (const platform::Error& e) {
            // Only a missing table or column is treated as an old layout. Any other error, the
            // other program's database included, goes to the connection settings.
            const bool missingTable = e.number() == platform::adoerr::TableNotFound;
            const bool missingColumn = e.number() == platform::adoerr::ItemNotFound;
            if (!missingTable && !missingColumn) {
                showUnreadable(e);
                return TaskDbCheckResult::ShowConnectionSettings;
            }
            // A database that is not a file is not upgraded from here. Retry goes to the settings;
            // Cancel ends the client so the database can be changed with the SQL script.
            if (!isFileDatabase(connection)) {
                // The connection string is shown with its secrets masked.
                const int answer = platform::MsgBox(
                    QStringLiteral("The Sorvex Tavrel task database requires updating.") + kCrLf + kCrLf +
                        QStringLiteral("To modify the connection settings, choose Retry.") + kCrLf + kCrLf +
                        QStringLiteral("To exit, so that the current database can be modified, choose Cancel.") +
                        kCrLf + kCrLf + QStringLiteral("Refer to the Tavrel documentation for instructions on") +
                        QStringLiteral(" using the SQL script for ") +
                        common::maskSecrets(connection.connectionString()),
                    platform::vbRetryCancel, kTitle);
                return answer == platform::vbRetry ? TaskDbCheckResult::ShowConnectionSettings
                                                   : TaskDbCheckResult::EndClient;
            }
            // A missing column maps to the same code as a pre_task_wait that is not nullable.
            if (missingColumn) {
                code = kLayoutMissingColumn;
            } else {
                // A missing table, while a table named "Task" exists, is the older naming. A
                // failing lookup counts as absent.
                bool oldNames = false;
                try {
                    oldNames = connection.tableExists(QStringLiteral("Task"));
                } catch (const platform::Error&) {
                }
                // With neither the current tables nor the old ones, there is nothing this client
                // can upgrade.
                if (!oldNames) {
                    showUnreadable(e);
                    return TaskDbCheckResult::ShowConnectionSettings;
                }
                code = kLayoutOldTableNames;
            }
        }
        if (code == 0) return TaskDbCheckResult::Ready;
        if (upgraded) {
            // The upgrade ran and the layout is still old: asking again would loop.
            modGlobal_ShowEventMessage(common::EventError, 0, QStringLiteral(" "), QStringLiteral(" "),
                                       QStringLiteral("Task database is still from an earlier version of Sorvex "
                                                      "Tavrel after its update."));
            return TaskDbCheckResult::EndClient;
        }
        // Only OK goes on; any other answer ends the client before the upgrade touches any row.
        const int answer = platform::MsgBox(
            QStringLiteral("Task database is from an earlier version of Sorvex Tavrel and must be updated.") + kCrLf +
                QStringLiteral("If the database contains valuable information, you should press cancel") +
                kCrLf + QStringLiteral("and make a backup before proceeding"),
            platform::vbOKCancel, kTitle);
        if (answer != platform::vbOK) return TaskDbCheckResult::EndClient;
        // A failed upgrade ends the client; a successful one loops back to check the layout again.
        if (!modGlobal_UpgradeTaskDatabase(connection, code, localUserName, localComputerName))
            return TaskDbCheckResult::EndClient;
        upgraded = true;
    }
}

}  // namespace tavrel
