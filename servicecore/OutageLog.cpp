#include "servicecore/OutageLog.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tavrelsvc {

OutageLog::Clock OutageLog::steadyClock() {
    return [] {
        static QElapsedTimer started = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return started.elapsed();
    };
}

OutageLog::OutageLog(Clock clock) : clock_(std::move(clock)) {}

OutageLog::Say OutageLog::failed() {
    const qint64 now = clock_();
    if (!active_) {
        active_ = true;
        since_ = lastLine_ = now;
        return Say::Start;
    }
    if (now - lastLine_ < kReminderMs) return Say::Nothing;
    lastLine_ = now;
    return Say::Reminder;
}

bool OutageLog::ended(std::optional<qint64> at) {
    if (!active_) return false;
    active_ = false;
    lastLine_ = at ? std::max(since_, *at) : clock_();
    return true;
}

qint64 OutageLog::minutesLost() const { return lostMs() / 60000; }

qint64 OutageLog::lostMs() const { return (active_ ? clock_() : lastLine_) - since_; }

QString OutageLog::lasted() const { return span(lostMs()); }

QString OutageLog::span(qint64 ms) {
    const qint64 minutes = ms / 60000;
    if (minutes >= 1) return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
    const qint64 seconds = ms / 1000;
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

}  // namespace tavrelsvc
