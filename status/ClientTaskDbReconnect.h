#pragma once
// The client's task database connection across an outage (the database
// server restarted or went silent, the connection was cut). The loss is said
// in the window (lossText), never in a box; the connection is then opened again beside the window, again and
// again with growing pauses, while every refresh goes on at once without it.
// Once it is back, the next refresh (or the one onBack starts) catches up
// with whatever was written meanwhile. Other failures are not its business
// and go on to their caller as before.
#include "clientcore/HandlerGuard.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

#include <functional>

namespace platform {
class AdoConnection;
class Error;
}  // namespace platform

namespace tavrel {

class TaskDbReconnect {
public:
    explicit TaskDbReconnect(platform::AdoConnection& connection);

    // True when the connection can be used: it was never lost, or it is
    // back. False at once while the database is still out of reach.
    bool ready();
    // After a failure of the connection: true when it is gone; false for any
    // other failure.
    bool noteFailure(const platform::Error& failure);
    bool lost() const { return lost_; }
    // The database it reaches, for a message (never its password).
    QString database() const;
    // While lost: which database, since
    // when, and that it is connected again by itself; empty otherwise.
    QString lossText() const;
    // The engine's words for the loss.
    const QString& reason() const { return reason_; }
    // When the loss was met.
    const QDateTime& since() const { return since_; }

    // Runs from the event loop when the connection came back between two
    // refreshes.
    std::function<void()> onBack;

private:
    // One turn of the attempts: starts one when its pause is over, or asks
    // the one under way how it went. True once the connection is back.
    bool attempt();

    platform::AdoConnection& connection_;
    bool lost_ = false;
    QString reason_;
    QString connectionString_;  // of the connection lost
    QDateTime since_;
    QTimer turns_;    // the attempts' own turns while the connection is lost
    TimerGuard turnsGuard_{QStringLiteral("TaskDbReconnect_Timer")};
    QDeadlineTimer nextAttempt_;
    int pauseMs_ = 0;  // before the attempt after the next failed one
};

}  // namespace tavrel
