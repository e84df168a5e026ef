/*
 * Keeps one outage record for the task database connection, shared by every caller in the process.
 * noteTaskDatabaseFailure opens an outage only when an open connection fails its ping. While an
 * outage is active, reconnectTaskDatabase reopens the connection and either closes the outage or
 * counts one more failed try, and taskDatabaseLost reads the same record. The outage reads time
 * through a clock that tests can replace.
 */
#include "servicecore/ServiceTaskDbReconnect.h"

#include "servicecore/OutageLog.h"

#include "platform/Error.h"
#include "servicecore/EventLog.h"
#include "servicecore/TaskDb.h"
#include "common/Preferences.h"
#include "common/TaskDbConnection.h"

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

OutageLog::Clock& outageClock() {
    static OutageLog::Clock clock = OutageLog::steadyClock();
    return clock;
}

OutageLog& outage() {
    // The lambda looks up outageClock() at each call instead of copying it, so the outage always
    // uses the clock most recently set.
    static OutageLog value([] { return outageClock()(); });
    return value;
}

void log(short type, const QString& message) {
    modGlobal_WriteEventLog(type, 0, QStringLiteral(" "), QStringLiteral(" "), message);
}

QString database() { return common::describeTaskDatabase(ADOConnect); }

}  // namespace

bool taskDatabaseLost() { return outage().active(); }

// A fresh OutageLog replaces the old one, so any outage in progress is forgotten along with the
// old clock.
OutageLog::Clock setTaskDbOutageClock(OutageLog::Clock clock) {
    OutageLog::Clock previous = std::move(outageClock());
    outageClock() = std::move(clock);
    outage() = OutageLog([] { return outageClock()(); });
    return previous;
}

bool noteTaskDatabaseFailure(const QString& engineText) {
    // Once an outage is active, the connection is not pinged again, so the loss is logged only
    // once.
    if (outage().active()) return true;
    // If the connection is closed, or still answers the ping, the failure was something else, and
    // the caller reports it.
    if (!TaskDbConnection.isOpen() || TaskDbConnection.ping()) return false;
    outage().failed();
    log(EventError, QStringLiteral("The connection to the task database is lost (") + engineText +
                        QStringLiteral("); the service holds its tasks and connects again (") + database() +
                        QLatin1Char(')'));
    return true;
}

Reconnect reconnectTaskDatabase() {
    if (!outage().active()) return Reconnect::Connected;
    try {
        // When reopen returns false, the outage is closed without the line saying the connection
        // is back.
        if (!TaskDbConnection.reopen()) {
            outage().ended();
            return Reconnect::TakenOver;
        }
    } catch (const platform::Error& e) {
        // Every failed try goes through failed(). Only a try that returns Reminder writes a line,
        // with the lost minutes turned into milliseconds for span.
        if (outage().failed() == OutageLog::Say::Reminder)
            log(EventError, QStringLiteral("The task database is still out of reach after %1 (%2); the "
                                           "service holds its tasks and keeps trying (%3)")
                                .arg(OutageLog::span(outage().minutesLost() * 60000), e.description(), database()));
        return Reconnect::StillLost;
    }
    outage().ended();
    log(EventInfo, QStringLiteral("The connection to the task database is back; the service goes on (out of reach "
                                  "for %1)")
                       .arg(outage().lasted()));
    // The server had not noticed that the lost connection was gone.
    if (TaskDbConnection.lockHolder() == platform::AdoConnection::LockHolder::Ended)
        log(EventInfo, QStringLiteral("The service's lost session still held its computer's lock on the server; the "
                                      "service ended it"));
    return Reconnect::Back;
}

}  // namespace tavrelsvc
