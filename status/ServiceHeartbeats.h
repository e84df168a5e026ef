#pragma once
// Whether the service of each computer works the task database, from the
// heartbeat rows the refresh reads (common/Heartbeat.h), and the mark a task
// of a stopped service carries in the tree and the lists.
//
// A row is stale when it is older than the stale age by this computer's
// clock; once this client has seen a row change, by this client's own
// monotonic clock since that change instead, so that the clock of another
// computer, set a little off, neither hides its stopped service for long nor
// marks a working one. A computer without a row is not judged.
#include "status/TaskStates.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace tavrel {

// The mark of a task that waits for a stopped service: a few words beside
// its status, and the sentence of its tool tip.
struct ServiceMark {
    QString words;    // "service stopped"
    QString toolTip;  // "The service of computer LABPC is not running since 14:05: ..."
    bool operator==(const ServiceMark&) const = default;
};

class ServiceHeartbeats {
public:
    ServiceHeartbeats();

    // The rows read now; nothing (the database has no heartbeat table)
    // forgets what was known.
    void take(const std::optional<QHash<QString, QDateTime>>& beats);
    // The last beat of a computer whose service is stale, by its own clock;
    // nothing while it beats (or has no row).
    std::optional<QDateTime> stoppedSince(const QString& computerName) const;

    // The mark of a task: one that runs, or whose request or answer is open,
    // on a computer whose service is stale. Nothing for the others.
    std::optional<ServiceMark> markOf(const TaskState& task) const;

    // "HH:MM" of a beat, with the date when it is not today's.
    static QString sinceText(const QDateTime& beat, const QDateTime& now);

    // Clocks for tests: the wall clock and a monotonic one in milliseconds.
    std::function<QDateTime()> wallClock;
    std::function<qint64()> monotonicMs;
    // The stale age (default common::heartbeatStaleAfterMs()).
    qint64 staleAfterMs = 0;

private:
    struct Seen {
        QDateTime beat;       // as the row holds it
        qint64 seenMs = 0;    // monotonic, when this client first saw this value
        bool changed = false; // this client has seen the row move
    };
    QHash<QString, Seen> seen_;  // by upper-cased computer name
};

}  // namespace tavrel
