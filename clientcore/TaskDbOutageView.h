#pragma once
// A command that finds the task database out of reach says so in the main
// window (its status line, the tree's "(off-line)"), never in a box that
// stops the window: the window that can say it installs itself here. With
// none installed (start-up before the window, a page tested alone) the
// handler guard's error box says it, as for any other error.
#include <QString>

namespace platform {
class Error;
}

namespace tavrel {

class TaskDbOutageView {
public:
    virtual ~TaskDbOutageView() = default;
    // The handler `where` failed with `failure`, an error of the task
    // database that says it could not be reached. False when the view finds
    // the database answering after all: the error is then shown as any other.
    virtual bool commandMetOutage(const QString& where, const platform::Error& failure) = 0;
};

// Installs a view (null: none) and returns the previous one.
TaskDbOutageView* setTaskDbOutageView(TaskDbOutageView* view);

// True when the failure was an outage of the task database and the view
// installed said it; false when the caller is to report it.
bool sayTaskDbOutage(const QString& where, const platform::Error& failure);

// The connection string of the client's task database: the open
// connection's, else the one the settings keep (never the empty one of a
// closed connection): what a message names.
QString storedTaskDbConnectionString();

}  // namespace tavrel
