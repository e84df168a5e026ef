/*
 * Maps an external-process stage to its command column in the task table, reads the distinct
 * commands already stored there, and builds the combo items. Those items are the current command,
 * then the no-process entry, then that history. externalCommandOf turns the box text back into a
 * command, with the no-process entry becoming an empty string.
 */
#include "taskeditor/ExternalProcesses.h"

#include "platform/AdoConnection.h"
#include "platform/Error.h"

#include <QSqlQuery>

namespace tavrel {

QString externalCommandColumn(int stage) {
    // A stage outside 0 to kExternalStageCount - 1 throws SubscriptOutOfRange before the cast to
    // TaskStageId is reached.
    if (stage < 0 || stage >= kExternalStageCount)
        throw platform::Error(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return common::stageCommandColumn(static_cast<common::TaskStageId>(stage));
}

QStringList externalCommandHistory(platform::AdoConnection& connection, int stage) {
    // The column comes from the task table's own definition, never from data.
    const QString column = externalCommandColumn(stage);
    // GROUP BY returns each stored command once, and rows where the column is NULL are left out.
    QSqlQuery q = connection.query(QStringLiteral("SELECT %1 FROM Sorvex_Tavrel_Tasks WHERE %1 IS NOT NULL GROUP BY %1")
                                       .arg(column),
                                   {}, platform::kStatementTimeoutSeconds);
    QStringList commands;
    while (q.next()) commands << q.value(0).toString();
    return commands;
}

QStringList externalCommandItems(const QString& current, const QStringList& history) {
    QStringList items;
    // With no current command the list starts at the no-process entry; current "a.exe" with
    // history {"b.exe"} gives {"a.exe", no-process entry, "b.exe"}.
    if (!current.isEmpty()) items << current;
    items << kNoExternalProcess;
    items << history;
    return items;
}

QString externalCommandOf(const QString& boxText) {
    const QString command = boxText.trimmed();
    // Trimming first means a padded copy of the no-process entry still maps to an empty command.
    return command == kNoExternalProcess ? QString() : command;
}

}  // namespace tavrel
