/*
 * Builds the message for a damaged part of the task database and holds it until say() shows it.
 * note() records each part's damage once and keeps only the first text not yet shown. say() shows
 * that text and clears it. readWell() forgets which parts were reported, so later damage is
 * reported again.
 */
#include "clientcore/TaskDbDamage.h"

#include "clientcore/TaskDbOutageView.h"
#include "common/TaskDbConnection.h"
#include "common/TaskDbTables.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"

#include <utility>

namespace tavrel {

QString taskListPart() { return QStringLiteral("the task list (") + common::kTasksTable + QLatin1Char(')'); }

QString searchResultsPart() { return QStringLiteral("the search results (") + common::kResultsTable + QLatin1Char(')'); }

QString taskDbDamageText(const platform::Error& failure, const QString& part) {
    return QStringLiteral("The task database is damaged: ") + part + QStringLiteral(" could not be read (") +
           failure.description() + QStringLiteral(").\r\n\r\nThe task database is ") +
           common::describeTaskDatabase(storedTaskDbConnectionString()) +
           QStringLiteral(". Sorvex Tavrel goes on with what it can read. To mend the database, stop the service and "
                          "close every client, then restore the database from its backup, or copy what it "
                          "still holds into a new one with sqlite3 as the README says (\"When the task "
                          "database fails\").");
}

// Only DatabaseDamaged counts. A part already in said_ is skipped. While one text waits, a second
// damaged part is marked as said but its text is not kept: task list, then search results before
// say(), shows the task list text alone.
bool TaskDbDamageNotice::note(const platform::Error& failure, const QString& part) {
    if (failure.number() != platform::adoerr::DatabaseDamaged) return false;
    if (!said_.contains(part)) {
        said_.insert(part);
        if (unsaid_.isEmpty()) unsaid_ = taskDbDamageText(failure, part);
    }
    return true;
}

void TaskDbDamageNotice::say() {
    if (unsaid_.isEmpty()) return;
    // The pending text is cleared before the box is shown, so a second say() finds nothing to
    // show.
    const QString text = std::exchange(unsaid_, QString());
    platform::MsgBox(text, platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
}

void TaskDbDamageNotice::readWell() { said_.clear(); }

}  // namespace tavrel
