// The start-up's checks of the task database: it is one this service may
// work (its tables and columns, brought up to this version where it can), and
// which database and engine it is, said once in the event log.
#include "servicehost/frmMain.h"

#include "common/Preferences.h"
#include "common/TaskDbConnection.h"
#include "common/TaskDbTables.h"
#include "common/TaskDbUpgrade.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "platform/NetworkFileSystem.h"
#include "platform/OleDbConnectionString.h"
#include "servicecore/EventLog.h"
#include "servicecore/TaskDb.h"
#include "servicehost/StartUpEvents.h"

using namespace common::preferencevalues;

namespace tavrelsvc {

using startup::kErrorEventId;
using startup::kNone;
using startup::kNoticeEventId;
using startup::systemEvent;

namespace {

// A field of the database test that must exist, as a lookup by name would demand.
void requireField(const platform::AdoRecordset& rs, const QString& name) {
    if (!rs.hasField(name))
        throw platform::Error(platform::adoerr::ItemNotFound,
                              QStringLiteral("Item cannot be found in the collection corresponding to the requested "
                                             "name or ordinal. (%1)")
                                  .arg(name));
}

// SQLite's locking holds on one computer only: a database file on a network
// file system, shared by several, can be damaged by their writes.
void warnOfNetworkFileSystem(const QString& connectionString) {
    try {
        const auto cs = platform::OleDbConnectionString::parse(connectionString);
        if (!cs.provider().startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)) return;
        const QString kind = platform::networkFileSystemOf(cs.dataSource());
        if (kind.isEmpty()) return;
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                QStringLiteral("The task database %1 lies on a network file system (%2), where "
                                               "SQLite's locking cannot be trusted; to share a task database between "
                                               "computers, use PostgreSQL")
                                    .arg(cs.dataSource(), kind));
    } catch (const std::exception&) {
    }
}

}  // namespace

bool frmMain::databaseTests() {
    try {
        // The columns only: the task start and the recovery read the rows
        // they need by key, never the whole table.
        platform::AdoRecordset tasks;
        tasks.openQuery(TaskDbConnection, QStringLiteral("SELECT * FROM Sorvex_Tavrel_Tasks WHERE 1=0"), {},
                        common::kTasksTable);
        if (tasks.hasField(QStringLiteral("gkr_user_name")))
            throw platform::Error(
                platform::errnum::OstraneDatabase,
                QStringLiteral("A standard Tavrel client is not permitted to connect to a Sorvex Ostrane database"));
        requireField(tasks, QStringLiteral("pre_task_wait"));
        if (!(tasks.fieldAttributes(QStringLiteral("pre_task_wait")) & platform::adFldIsNullable))
            throw platform::Error(platform::errnum::DatabaseNeedsUpdating,
                                  QStringLiteral("Sorvex Tavrel Database requires updating"));
        // A new service on a database of an earlier release adds what it
        // lacks itself, before it reads a row.
        upgradeTaskDatabase();
        common::requireTaskDbColumns(TaskDbConnection);
        prepareNextKeyCommands();
        return true;
    } catch (const platform::Error& e) {
        const long number = e.number();
        QString message;
        const bool missing = number == platform::adoerr::TableNotFound || number == platform::adoerr::ItemNotFound;
        if (!ADOConnect.contains(QLatin1String("Microsoft.Jet.OLEDB")) && missing) {
            message = QStringLiteral("Task database requires updating. Refer to the Tavrel documentation for instructions.");
        } else {
            int kind = 0;
            try {
                if (number == platform::adoerr::TableNotFound && TaskDbConnection.tableExists(QStringLiteral("Task")))
                    kind = 1;
            } catch (...) {
            }
            if (number == platform::adoerr::ItemNotFound) kind = 2;
            message = kind > 0 ? QStringLiteral("Task database is from an earlier version of Sorvex Tavrel and must be updated.")
                               : QStringLiteral("Cannot retrieve data from current task database. Modify the connection "
                                                "settings or create a new database. Error number ") +
                                     platform::adoerr::hexNumber(number) + e.description();
        }
        // The message as it always was, then which database it is about.
        message += QStringLiteral(" (") + common::describeTaskDatabase(ADOConnect) + QLatin1Char(')');
        systemEvent(1, kErrorEventId, message);
        modGlobal_WriteEventLog(EventError, 0, kNone, kNone, message);
        return false;
    }
}

void frmMain::upgradeTaskDatabase() {
    const common::TaskDbUpgrade done = common::upgradeTaskDatabase(TaskDbConnection);
    const QString database = common::describeTaskDatabase(ADOConnect);
    for (const QString& change : done.changes)
        modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone,
                                QStringLiteral("The task database was brought up to this version: ") + change +
                                    QStringLiteral(" (") + database + QLatin1Char(')'));
    if (done.failure)
        modGlobal_WriteEventLog(EventError, 0, kNone, kNone,
                                QStringLiteral("The task database cannot be brought up to this version (") +
                                    done.failure->description() + QStringLiteral("); its owner can run: ") +
                                    done.wanted.join(QLatin1Char(' ')) + QStringLiteral(" (") + database +
                                    QLatin1Char(')'));
}

void frmMain::connectionNotice() {
    const auto cs = platform::OleDbConnectionString::parse(ADOConnect);
    // The database itself, not only its server; the password stays out.
    const QString target = TaskDbConnection.target();
    // The engine that serves it: a file named by the old provider's name is an SQLite database.
    QString engine = cs.provider();
    if (TaskDbConnection.engine() == platform::AdoConnection::Engine::Sqlite) engine = QStringLiteral("SQLite");
    else if (TaskDbConnection.engine() == platform::AdoConnection::Engine::Postgres) engine = QStringLiteral("PostgreSQL");
    QString notice = QStringLiteral("Connected to ") + engine;
    if (!target.isEmpty()) notice = QStringLiteral("Connected to ") + target + QStringLiteral(" using ") + engine;
    systemEvent(4, kNoticeEventId, notice);
    modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone, notice);
    warnOfNetworkFileSystem(ADOConnect);
}

}  // namespace tavrelsvc
