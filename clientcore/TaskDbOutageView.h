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
    // The handler `where` starts: what became of the command before it has
    // been said long enough.
    virtual void commandGiven(const QString& where) { (void)where; }
    // What became of the command of handler `where` that failed: "Run: the
    // task was not stored; it stays in the Task Editor."; empty for a
    // handler that only shows something.
    virtual QString commandFate(const QString& where) const {
        (void)where;
        return QString();
    }
};

// Installs a view over the ones installed before and returns the one it
// covers; removeTaskDbOutageView takes a view out wherever it stands, so
// windows may come and go in any order.
TaskDbOutageView* setTaskDbOutageView(TaskDbOutageView* view);
void removeTaskDbOutageView(TaskDbOutageView* view);

// True when the failure was an outage of the task database and the view
// installed said it; false when the caller is to report it.
bool sayTaskDbOutage(const QString& where, const platform::Error& failure);
// Tells the installed view that the handler `where` starts.
void sayCommandGiven(const QString& where);
// The installed view's word on what became of a failed command.
QString taskDbCommandFate(const QString& where);

// The connection string of the client's task database: the open
// connection's, else the one the settings keep (never the empty one of a
// closed connection): what a message names.
QString storedTaskDbConnectionString();

}  // namespace tavrel
