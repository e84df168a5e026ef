#pragma once
// This computer's service as the window says it: working, not answering (its
// process lives but does not work the task database) or not running, and
// since when, to the second. Decided here alone, from what each refresh saw:
// the service's heartbeat, the process that holds its lock and the last
// wake-up; the status bar, the root node and every task row of this computer
// take their words from the one verdict, so they never disagree.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tavrel {

enum class ServiceCondition { Working, NotAnswering, NotRunning };

struct ServiceVerdict {
    ServiceCondition condition = ServiceCondition::Working;
    QDateTime since;        // its last sign of work; invalid when none was ever seen
    qint64 process = 0;     // the process that does not answer (0: not known)
    bool stopped = false;   // that process was stopped by a signal
    bool operator==(const ServiceVerdict&) const = default;

    bool working() const { return condition == ServiceCondition::Working; }
    // "not running" / "not answering"; empty while it works.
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
};

class ServiceState {
public:
    ServiceState();

    // The verdict after this refresh's signs. A service without any sign
    // either way (no row, no lock: it may run from another folder) counts as
    // working; one whose process was seen and is gone, or is stopped, does
    // not, as soon as that is seen.
    const ServiceVerdict& take(const ServiceSigns& signs);
    const ServiceVerdict& verdict() const { return verdict_; }

    std::function<QDateTime()> wallClock;

private:
    ServiceVerdict verdict_;
    QDateTime lastSeenWorking_;  // the last refresh that saw it at work
    bool processSeen_ = false;   // its lock was held in this program folder once
};

}  // namespace tavrel
