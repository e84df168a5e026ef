#include "status/ServiceState.h"

namespace tavrel {

QString ServiceStateVerdict::words() const {
    switch (condition) {
        case ServiceCondition::NotAnswering: return QStringLiteral("not answering");
        case ServiceCondition::NotRunning: return QStringLiteral("not running");
        case ServiceCondition::WaitingForDatabase: return QStringLiteral("waiting for the task database");
        case ServiceCondition::Working: break;
    }
    return QString();
}

QString ServiceStateVerdict::sinceText(const QDateTime& now) const {
    if (!since.isValid()) return QString();
    const QString format =
        since.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("since ") + since.toString(format);
}

ServiceState::ServiceState() : wallClock([] { return QDateTime::currentDateTime(); }) {}

const ServiceStateVerdict& ServiceState::take(const ServiceSigns& s) {
    const QDateTime now = wallClock();
    const bool alive = s.process.has_value();
    // Seen at work: answered a wake-up, or its process runs (not stopped)
    // while its beat is a current one.
    if (s.wakeDelivered || (alive && !s.processStopped && s.beatCurrent && !s.beatStale)) lastSeenWorking_ = now;

    // Once its process was seen here, its lock tells at once that it ended.
    if (alive) processSeen_ = true;
    ServiceCondition condition = ServiceCondition::Working;
    if (alive && s.processStopped) condition = ServiceCondition::NotAnswering;
    else if (s.beatStale || s.wakeFailed)
        condition = alive ? ServiceCondition::NotAnswering : ServiceCondition::NotRunning;
    else if (!alive && processSeen_)
        condition = ServiceCondition::NotRunning;
    // A live service that says its database keeps it waiting is believed:
    // its silence is the database's, not a hang of its own.
    if (alive && !s.processStopped && s.databaseWait) condition = ServiceCondition::WaitingForDatabase;

    if (condition == ServiceCondition::Working) {
        verdict_ = ServiceStateVerdict();
        return verdict_;
    }
    ServiceStateVerdict next{condition, verdict_.since, alive ? *s.process : 0, alive && s.processStopped, QString()};
    if (condition == ServiceCondition::WaitingForDatabase) {
        // Since when it says it waits; a wait is no end of its work.
        next.since = s.databaseWait->since.addMSecs(-s.databaseWait->since.time().msec());
        next.database = s.databaseWait->address;
        verdict_ = next;
        return verdict_;
    }
    // The time is that of the last sign of work, taken when the work ended
    // and kept while it stays ended (a stopped service that is then killed
    // is still out since the same moment).
    if (verdict_.working()) {
        QDateTime since = lastSeenWorking_;
        if (s.lastBeat && (!since.isValid() || *s.lastBeat > since)) since = *s.lastBeat;
        next.since = since.isValid() ? since.addMSecs(-since.time().msec()) : since;
    }
    verdict_ = next;
    return verdict_;
}

}  // namespace tavrel
