#include "status/ServiceHeartbeats.h"

#include "common/Heartbeat.h"
#include "common/TaskVocabulary.h"
#include "status/StatusNodes.h"

#include <QElapsedTimer>

namespace tavrel {

ServiceHeartbeats::ServiceHeartbeats()
    : wallClock([] { return QDateTime::currentDateTime(); }),
      monotonicMs([] {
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
        seen_.clear();
        return;
    }
    const qint64 now = monotonicMs();
    QHash<QString, Seen> next;
    for (auto it = beats->begin(); it != beats->end(); ++it) {
        Seen s = seen_.value(it.key(), Seen{it.value(), now, false});
        if (s.beat != it.value()) s = Seen{it.value(), now, true};
        next.insert(it.key(), s);
    }
    seen_ = std::move(next);
}

std::optional<QDateTime> ServiceHeartbeats::stoppedSince(const QString& computerName) const {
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

std::optional<ServiceMark> ServiceHeartbeats::markOf(const TaskState& task) const {
    const bool running = common::taskStatusOf(task.status) == common::TaskStatus::Running;
    if (task.computerNull || !(running || task.pending())) return std::nullopt;
    const std::optional<QDateTime> since = stoppedSince(task.computer);
    if (!since) return std::nullopt;
    QString waits = QStringLiteral("this task waits for it");
    if (!task.request.isEmpty())
        waits = QStringLiteral("the request \"%1\" waits for it").arg(task.request);
    return ServiceMark{QStringLiteral("service stopped"),
                       QStringLiteral("The service of computer %1 is not running since %2: %3.")
                           .arg(task.computer.toUpper(), sinceText(*since, wallClock()), waits)};
}

QString ServiceHeartbeats::sinceText(const QDateTime& beat, const QDateTime& now) {
    if (beat.date() == now.date()) return beat.toString(QStringLiteral("HH:mm"));
    return beat.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace tavrel
