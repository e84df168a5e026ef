#pragma once
// This computer's service as the window says it: working, waiting for the
// task database (it says so itself: the database keeps it waiting, which no
// end of the service would mend), not answering (its process lives but does
// not work the task database, and says of no wait) or not running, and
// since when, to the second. Decided here alone, from what each refresh saw:
// the service's heartbeat, the process that holds its lock and the last
// wake-up; the status bar, the root node and every task row of this computer
// take their words from the one verdict, so they never disagree.
#include "common/Heartbeat.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tavrel {

enum class ServiceCondition { Working, WaitingForDatabase, NotAnswering, NotRunning };

struct ServiceStateVerdict {
    ServiceCondition condition = ServiceCondition::Working;
    QDateTime since;        // its last sign of work; invalid when none was ever seen
    qint64 process = 0;     // the process that does not answer (0: not known)
    bool stopped = false;   // that process was stopped by a signal
    QString database;       // the database server it waits for ("HOST:PORT"), when it says
    bool operator==(const ServiceStateVerdict&) const = default;

    bool working() const { return condition == ServiceCondition::Working; }
    // "not running" / "not answering" / "waiting for the task database"; empty while it works.
    QString words() const;
    // "since 14:05:03" (the date too when it is not today's), or "" when not known.
    QString sinceText(const QDateTime& now) const;
};

// What one refresh saw of this computer's service.
struct ServiceSigns {
    std::optional<QDateTime> lastBeat;  // its heartbeat row, as read
    bool beatStale = false;             // by ServiceHeartbeats' judgement
    bool beatCurrent = false;           // no older than one period and a little: it beat just now
    std::optional<qint64> process;      // the process that holds its lock (0: id not known)
    bool processStopped = false;
    bool wakeFailed = false;            // the last wake-up reached no service
    bool wakeDelivered = false;         // the last wake-up was answered
    // The service's own word that its task database keeps it waiting
    // (common/Heartbeat.h), as its runtime folder holds it.
    std::optional<common::DatabaseWaitNote> databaseWait;
};

class ServiceState {
public:
    ServiceState();

    // The verdict after this refresh's signs. A service without any sign
    // either way (no row, no lock: it may run from another folder) counts as
    // working; one whose process was seen and is gone, or is stopped, does
    // not, as soon as that is seen.
    const ServiceStateVerdict& take(const ServiceSigns& signs);
    const ServiceStateVerdict& verdict() const { return verdict_; }

    std::function<QDateTime()> wallClock;

private:
    ServiceStateVerdict verdict_;
    QDateTime lastSeenWorking_;  // the last refresh that saw it at work
    bool processSeen_ = false;   // its lock was held in this program folder once
};

}  // namespace tavrel
