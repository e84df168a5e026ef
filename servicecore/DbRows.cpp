#include "servicecore/DbRows.h"

#include "common/NewKey.h"
#include "common/TaskDbTables.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

namespace tavrelsvc {

namespace {

void logError(const QString& message) {
    modGlobal_WriteEventLog(EventError, 0, QStringLiteral(" "), QStringLiteral(" "), message);
}

}  // namespace

long modGlobal_AddRowWithNewKey(platform::AdoRecordset& rs, const platform::AdoCommand& nextKeyCommand,
                                const QString& keyColumn) {
    const common::NewKeyOutcome outcome = common::addRowWithNewKey(rs, nextKeyCommand, keyColumn);
    if (outcome.key != 0) noteTaskDatabaseWrote();
    // A fault of the database is said once, not at every row it refuses.
    if (outcome.error && noteTaskDatabaseFault(*outcome.error)) return outcome.key;
    if (outcome.error)
        logError(platform::numberedReport(QStringLiteral("(TVS1061) ActivX automation error updating ") + rs.source() +
                                              QLatin1Char(' '),
                                          outcome.error->number(), outcome.error->description(),
                                          platform::NumberShown::Hex));
    else if (outcome.exhausted)
        logError(QStringLiteral("(TVS1062) Unable to update ") + rs.source() + QStringLiteral(" after ") +
                 QString::number(common::kNewKeyAttempts) + QStringLiteral(" attempts"));
    return outcome.key;
}

bool modGlobal_UpdateRecord(platform::AdoRecordset& rs) { return storeRow(rs).ok(); }

bool storeInTaskRow(qint32 taskUID, const QString& column, const QVariant& value) {
    platform::AdoRecordset row;
    row.openQuery(TaskDbConnection, QStringLiteral("SELECT * FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?"), {taskUID},
                  common::kTasksTable, platform::kStatementTimeoutSeconds);
    if (row.eof()) return false;
    row.setValue(column, value);
    return modGlobal_UpdateRecord(row);
}

QString rowNotStored(const platform::Failure& failure) {
    const QString& problem = failure.explanation();
    return QStringLiteral("The task database did not take a row of the task") +
           (problem.isEmpty() ? QString() : QStringLiteral(": ") + problem);
}

platform::Done storeRow(platform::AdoRecordset& rs) {
    const QString source = rs.source();
    const auto failure = common::updateAndReread(rs);
    if (!failure) {
        noteTaskDatabaseWrote();
        return {};
    }
    platform::Failure stored(failure->number(), failure->description());
    if (noteTaskDatabaseFault(*failure)) return stored.asDatabaseFault();  // said once, not at every row
    const QString said = failure->report(QStringLiteral("(TVS1059) ActivX automation error updating ") + source +
                                         QLatin1Char(' '));
    logError(said);
    return stored.saidAs(said);
}

QVariant modGlobal_NullToDefault(const QVariant& value, const QVariant& defaultValue) {
    return value.isNull() ? defaultValue : value;
}

bool isThisComputersTask(const QVariant& computer) {
    if (computer.isNull()) return LocalComputerName.isEmpty();
    return computer.toString().toUpper() == LocalComputerName.toUpper();
}

bool modGlobal_IsTaskOfThisComputer(const QString& taskUID, short) {
    platform::AdoRecordset rs;
    try {
        bool ok = false;
        const qint32 key = taskUID.trimmed().toInt(&ok);
        if (!ok)
            throw platform::Error(platform::adoerr::InvalidArgument,
                                  QStringLiteral("Invalid task number \"%1\"").arg(taskUID));
        rs.openQuery(TaskDbConnection,
                     QStringLiteral("SELECT user_name,computer_name FROM Sorvex_Tavrel_Tasks where task_UID = ?"),
                     {key}, QString(), platform::kStatementTimeoutSeconds);
    } catch (const platform::Error& e) {
        if (!noteTaskDatabaseFault(e)) logError(e.report(QStringLiteral("(TVS1049) ")));
        return false;
    }
    try {
        return isThisComputersTask(rs.value(QStringLiteral("computer_name")));
    } catch (const platform::Error& e) {
        logError(e.report(QStringLiteral("(TVS1049) ")));
        return true;
    }
}

}  // namespace tavrelsvc
