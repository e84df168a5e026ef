#include "clientcore/TaskDbOutageView.h"

#include "clientcore/TaskDatabase.h"
#include "common/Preferences.h"
#include "common/TaskDbProblem.h"
#include "platform/Error.h"

#include <utility>

namespace tavrel {

namespace {

TaskDbOutageView*& installedView() {
    static TaskDbOutageView* view = nullptr;
    return view;
}

}  // namespace

TaskDbOutageView* setTaskDbOutageView(TaskDbOutageView* view) { return std::exchange(installedView(), view); }

bool sayTaskDbOutage(const QString& where, const platform::Error& failure) {
    TaskDbOutageView* view = installedView();
    if (!view || !common::isTaskDatabaseError(failure) || !common::isTaskDatabaseOutage(failure)) return false;
    try {
        return view->commandMetOutage(where, failure);
    } catch (...) {
        return false;  // the box says it then
    }
}

QString storedTaskDbConnectionString() {
    // A closed connection has forgotten its string (an outage closes it
    // between attempts); the settings it was opened from have not.
    if (TaskDbConnection.isOpen()) return TaskDbConnection.connectionString();
    return common::ProgramPreferences.ADOConnect;
}

}  // namespace tavrel
