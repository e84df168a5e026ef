#include "clientcore/TaskDbForeign.h"

#include "common/TaskDbTables.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "platform/OleDbConnectionString.h"

#include <QDir>
#include <QSqlQuery>

namespace tavrel {

QString foreignSqliteDatabaseProblem(const QString& connectionString) {
    QString file;
    QString readOnly;
    try {
        const auto cs = platform::OleDbConnectionString::parse(connectionString);
        if (!cs.provider().startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)) return QString();
        file = cs.dataSource();
        readOnly = platform::OleDbConnectionString::withValues(connectionString, {{QStringLiteral("Mode"), QStringLiteral("Read")}});
    } catch (const platform::Error&) {
        return QString();  // the open names what is wrong with the text
    }
    try {
        platform::AdoConnection probe;
        probe.open(readOnly);
        // The tasks table under its name, or under the name of the very old
        // release that the upgrade copies from.
        if (probe.tableExists(common::kTasksTable) || probe.tableExists(QStringLiteral("Task"))) return QString();
        QSqlQuery q = probe.query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        if (q.next() && q.value(0).toLongLong() == 0) return QString();
    } catch (const platform::Error&) {
        return QString();
    }
    return QStringLiteral("%1 is no task database of Sorvex Tavrel: it holds other tables, and it was left as it is. "
                          "Choose the task database in the preferences.")
        .arg(QDir::toNativeSeparators(file));
}

}  // namespace tavrel
