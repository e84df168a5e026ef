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
#include "status/ServiceState.h"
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
    QString words;    // "service not running"
    QString toolTip;  // "The service of computer LABPC is not running since 14:05:03: ..."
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
    // The row of a computer as last read, stale or not.
    std::optional<QDateTime> lastBeat(const QString& computerName) const;
    // True when the row moved within one beat period (and a little) by this
    // client's clock: the service beat just now.
    bool beatCurrent(const QString& computerName) const;

    // The mark of a task: one that runs, or whose request or answer is open,
    // on a computer whose service does not work. This computer's service is
    // judged by `local` (ServiceState's verdict), the others by their rows.
    std::optional<ServiceMark> markOf(const TaskState& task, const QString& localComputerName,
                                      const ServiceStateVerdict& local) const;

    // "HH:MM:SS" of a beat, with the date when it is not today's.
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
