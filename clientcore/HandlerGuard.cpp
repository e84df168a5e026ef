/*
 * Runs command handlers and timer ticks so that nothing they throw gets past them. guardHandler
 * and TimerGuard::run catch every exception and let sayTaskDbOutage claim a task-database error
 * first. Anything else becomes one line through unexpectedErrorText and is shown with
 * modGlobal_ShowEventMessage. Each TimerGuard keeps a RepeatedErrorBox, which shows a text only
 * when it differs from the last one shown and no box of its own is open.
 */
#include "clientcore/HandlerGuard.h"

#include "common/EventLogLine.h"
#include "common/TaskDbProblem.h"
#include "clientcore/EventMessage.h"
#include "clientcore/TaskDatabase.h"
#include "clientcore/TaskDbOutageView.h"
#include "platform/Error.h"

#include <new>

namespace tavrel {

namespace {

void showUnexpected(const QString& text) {
    modGlobal_ShowEventMessage(common::EventError, 0, QString(), QString(), text);
}

}  // namespace

QString unexpectedErrorText(const QString& where, std::exception_ptr error) {
    const QString prefix = where + QStringLiteral(": ");
    try {
        // Rethrowing is how the stored exception's type is found: each catch below words it its
        // own way, and bad_alloc is caught before std::exception because it is one.
        std::rethrow_exception(error);
    } catch (const platform::Error& e) {
        // A database error is said in words first: which database, why, what to do.
        if (common::isTaskDatabaseError(e))
            return common::taskDatabaseCommandError(where, e, storedTaskDbConnectionString(), taskDbCommandFate(where));
        return e.report(prefix);
    } catch (const std::bad_alloc&) {
        return platform::numberedReport(prefix, platform::errnum::OutOfMemory, QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        return prefix + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return prefix + QStringLiteral("unknown error");
    }
}

bool guardHandler(const QString& where, const std::function<void()>& body) {
    try {
        sayCommandGiven(where);
        body();
        return true;
    } catch (const platform::Error& e) {
        // The task database out of reach is said in the window, not in a box on every click.
        if (sayTaskDbOutage(where, e)) return false;
        // Showing the box can throw as well; that is swallowed so the caller still gets false.
        try {
            showUnexpected(unexpectedErrorText(where, std::current_exception()));
        } catch (...) {
        }
        return false;
    } catch (...) {
        const QString text = unexpectedErrorText(where, std::current_exception());
        try {
            showUnexpected(text);
        } catch (...) {
            // The box itself failed: there is nowhere left to report; the program goes on.
        }
        return false;
    }
}

bool RepeatedErrorBox::show(const QString& text) {
    if (open_ || text == lastShown_) return false;
    // Recorded before the box opens: with A shown, a second A returns false at once while B is
    // shown, and only forget() lets A through again.
    lastShown_ = text;
    const ReentryGuard open(open_);
    try {
        showUnexpected(text);
    } catch (...) {
    }
    return true;
}

bool TimerGuard::run(const std::function<void()>& tick) {
    const ReentryGuard guard(running_);
    // entered() is false while this timer's previous tick, or its error box, has not returned yet;
    // the tick is then skipped.
    if (!guard.entered()) return false;
    try {
        tick();
        // A good tick clears the last text, so the same failure later is shown anew.
        box_.forget();
        return true;
    } catch (const platform::Error& e) {
        if (!sayTaskDbOutage(name_, e)) box_.show(unexpectedErrorText(name_, std::current_exception()));
        return false;
    } catch (...) {
        box_.show(unexpectedErrorText(name_, std::current_exception()));
        return false;
    }
}

}  // namespace tavrel
