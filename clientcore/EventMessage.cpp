/*
 * Builds the text of a client event report and shows it in a message box with any secrets masked.
 * modGlobal_WriteEventLog has the service logger's call shape but only hands its arguments to
 * modGlobal_ShowEventMessage.
 */
#include "clientcore/EventMessage.h"

#include "clientcore/ClientClock.h"
#include "common/EventLogLine.h"
#include "common/Secrets.h"
#include "platform/MessageBox.h"

#include <QDateTime>

namespace tavrel {

QString formatEventMessage(long taskNumber, const QString& taskLabel, const QString& dataFile,
                           const QString& message) {
    // Read once, so that the time and the date come from the same instant.
    const QDateTime now = clientNow();
    QString text = common::eventTimeText(now.time()) + QLatin1Char(' ') + common::eventDateText(now.date()) +
                   QStringLiteral("\r\n");
    // A task number of zero or below leaves out the task line; e.g. 12, "Blank", no file and
    // "Failed" give the time and date line, "Task:12 Blank", then "Failed".
    if (taskNumber > 0)
        text += QStringLiteral("Task:") + QString::number(taskNumber) + QLatin1Char(' ') + taskLabel +
                QStringLiteral("\r\n");
    if (!dataFile.isEmpty()) text += dataFile + QStringLiteral("\r\n");
    // The message comes last and gets no trailing CR LF.
    return text + message;
}

// The severity is not used: every report gets the same OK-only box.
void modGlobal_ShowEventMessage(short, long taskNumber, const QString& taskLabel, const QString& dataFile,
                                const QString& message) {
    // Reports quote request addresses and server replies; no password may reach the screen.
    platform::MsgBox(common::maskSecrets(formatEventMessage(taskNumber, taskLabel, dataFile, message)),
                     platform::vbOKOnly,
                     QStringLiteral("Sorvex Tavrel"));
}

void modGlobal_WriteEventLog(short severity, long taskNumber, const QString& taskLabel,
                             const QString& dataFile, const QString& message) {
    modGlobal_ShowEventMessage(severity, taskNumber, taskLabel, dataFile, message);
}

}  // namespace tavrel
