/*
 * Keeps a list of installed outage views, with the one installed last answering. It passes a
 * handler's outage, its start and the question of its fate to that view. It also supplies the
 * connection string that messages name.
 */
#include "clientcore/TaskDbOutageView.h"

#include "clientcore/TaskDatabase.h"
#include "common/Preferences.h"
#include "common/TaskDbProblem.h"
#include "platform/Error.h"

#include <QList>

namespace tavrel {

namespace {

// A function-local static exists from its first use, whatever order other statics are built in.
QList<TaskDbOutageView*>& views() {
    static QList<TaskDbOutageView*> installed;
    return installed;
}

TaskDbOutageView* installedView() { return views().isEmpty() ? nullptr : views().last(); }

}  // namespace

TaskDbOutageView* setTaskDbOutageView(TaskDbOutageView* view) {
    TaskDbOutageView* covered = installedView();
    if (view) {
        // Removing the view first means installing one already present moves it to the top rather
        // than listing it twice.
        views().removeAll(view);
        views().append(view);
    }
    return covered;
}

void removeTaskDbOutageView(TaskDbOutageView* view) { views().removeAll(view); }

bool sayTaskDbOutage(const QString& where, const platform::Error& failure) {
    TaskDbOutageView* view = installedView();
    // Only errors that are both task-database errors and outages reach the view; anything else
    // answers false so the caller reports it.
    if (!view || !common::isTaskDatabaseError(failure) || !common::isTaskDatabaseOutage(failure)) return false;
    try {
        return view->commandMetOutage(where, failure);
    } catch (...) {
        return false;  // the box says it then
    }
}

void sayCommandGiven(const QString& where) {
    if (TaskDbOutageView* view = installedView()) view->commandGiven(where);
}

QString taskDbCommandFate(const QString& where) {
    const TaskDbOutageView* view = installedView();
    return view ? view->commandFate(where) : QString();
}

QString storedTaskDbConnectionString() {
    // A closed connection has forgotten its string (an outage closes it
    // between attempts); the settings it was opened from have not.
    if (TaskDbConnection.isOpen()) return TaskDbConnection.connectionString();
    return common::ProgramPreferences.ADOConnect;
}

}  // namespace tavrel
