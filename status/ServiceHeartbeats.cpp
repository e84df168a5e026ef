/*
 * Judges, from the heartbeat rows of successive refreshes, whether each computer's service still
 * works the task database. take replaces the remembered rows on every refresh, keeping when each
 * value was first seen and whether it was ever seen to change. stoppedSince and beatCurrent judge
 * staleness from that. markOf turns the judgement, or the local verdict for this computer, into a
 * task's mark.
 */
#include "status/ServiceHeartbeats.h"

#include "common/Heartbeat.h"
#include "common/TaskVocabulary.h"
#include "status/StatusNodes.h"

#include <QElapsedTimer>

namespace tavrel {

ServiceHeartbeats::ServiceHeartbeats()
    : wallClock([] { return QDateTime::currentDateTime(); }),
      monotonicMs([] {
          // A function-local static, started on the first call and shared by every instance, so
          // all monotonic readings count from the same point.
          static QElapsedTimer clock = [] {
              QElapsedTimer c;
              c.start();
              return c;
          }();
          return clock.elapsed();
      }),
      staleAfterMs(common::heartbeatStaleAfterMs()) {}

void ServiceHeartbeats::take(const std::optional<QHash<QString, QDateTime>>& beats) {
    if (!beats) {
        // With no heartbeat table, everything known is forgotten and no computer is judged until
        // rows return.
        seen_.clear();
        return;
    }
    const qint64 now = monotonicMs();
    QHash<QString, Seen> next;
    for (auto it = beats->begin(); it != beats->end(); ++it) {
        // An unchanged value keeps its first-seen time and changed flag, so staleness counts from
        // its last move. Computers absent from this read are dropped.
        Seen s = seen_.value(it.key(), Seen{it.value(), now, false});
        if (s.beat != it.value()) s = Seen{it.value(), now, true};
        next.insert(it.key(), s);
    }
    seen_ = std::move(next);
}

std::optional<QDateTime> ServiceHeartbeats::stoppedSince(const QString& computerName) const {
    // Names are looked up upper-cased, so the hash given to take must be keyed by upper-cased
    // names.
    const auto it = seen_.constFind(computerName.toUpper());
    if (it == seen_.constEnd()) return std::nullopt;
    const qint64 unchangedMs = monotonicMs() - it->seenMs;
    // Until it has been seen to move, a row counts by the clocks' agreement,
    // and by how long it has stood still here since.
    const bool stale = it->changed ? unchangedMs > staleAfterMs
                                   : unchangedMs > staleAfterMs || it->beat.msecsTo(wallClock()) > staleAfterMs;
    if (!stale) return std::nullopt;
    return it->beat;
}

std::optional<QDateTime> ServiceHeartbeats::lastBeat(const QString& computerName) const {
    const auto it = seen_.constFind(computerName.toUpper());
    if (it == seen_.constEnd()) return std::nullopt;
    return it->beat;
}

bool ServiceHeartbeats::beatCurrent(const QString& computerName) const {
    const auto it = seen_.constFind(computerName.toUpper());
    if (it == seen_.constEnd()) return false;
    // One beat period plus five seconds: with a 10 s period, a row counts as current for 15 s.
    const qint64 slack = common::heartbeatPeriodMs() + 5000;
    // A row not yet seen to move counts by the clocks' agreement (this
    // computer's own row is written by this computer's clock).
    return it->changed ? monotonicMs() - it->seenMs <= slack : it->beat.msecsTo(wallClock()) <= slack;
}

std::optional<ServiceMark> ServiceHeartbeats::markOf(const TaskState& task, const QString& localComputerName,
                                                     const ServiceStateVerdict& local) const {
    const bool running = common::taskStatusOf(task.status) == common::TaskStatus::Running;
    // Only a running task, or one with an open request or answer, on a known computer can carry a
    // mark.
    if (task.computerNull || !(running || task.pending())) return std::nullopt;
    QString waits = QStringLiteral("this task waits for it");
    if (!task.request.isEmpty())
        waits = QStringLiteral("the request \"%1\" waits for it").arg(task.request);
    const QString computer = task.computer.toUpper();
    if (task.isLocal(localComputerName)) {
        if (local.working()) return std::nullopt;
        const QString since = local.sinceText(wallClock());
        return ServiceMark{QStringLiteral("service ") + local.words(),
                           QStringLiteral("The service of computer %1 is %2%3: %4.")
                               .arg(computer, local.words(), since.isEmpty() ? QString() : QLatin1Char(' ') + since,
                                    waits)};
    }
    // Other computers are judged by their rows alone; one without a row gets no mark.
    const std::optional<QDateTime> since = stoppedSince(task.computer);
    if (!since) return std::nullopt;
    return ServiceMark{QStringLiteral("service silent"),
                       QStringLiteral("The service of computer %1 has not worked the task database since %2: %3.")
                           .arg(computer, sinceText(*since, wallClock()), waits)};
}

QString ServiceHeartbeats::sinceText(const QDateTime& beat, const QDateTime& now) {
    if (beat.date() == now.date()) return beat.toString(QStringLiteral("HH:mm:ss"));
    return beat.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace tavrel
