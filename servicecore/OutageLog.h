#pragma once
// One outage of something the service needs (the task database, a search
// server): its error is written when it starts, a reminder at most every few
// minutes while it lasts, and one line when it ends, however many ticks fail
// meanwhile. The caller words the lines; this keeps the time.
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace tavrelsvc {

class OutageLog {
public:
    // Milliseconds of a clock that never goes back.
    using Clock = std::function<qint64()>;
    static Clock steadyClock();
    // At most this often a reminder: five minutes.
    static constexpr qint64 kReminderMs = 5 * 60 * 1000;

    explicit OutageLog(Clock clock = steadyClock());

    enum class Say { Start, Reminder, Nothing };
    // A failure: whether it starts the outage, is due for a reminder, or
    // passes unwritten.
    Say failed();
    // A success: true once, when it ends an outage (minutesLost() tells how
    // long). `at`: when it ended, when that was earlier than now (the first
    // of the writes that had to go through a while before the end is said).
    bool ended(std::optional<qint64> at = std::nullopt);
    bool active() const { return active_; }
    // Whole minutes since the outage began.
    qint64 minutesLost() const;
    // How long the outage lasted, for its last line: span() of it.
    QString lasted() const;
    // A time span in words: "1 minute", "N minutes", or "1 second", "N
    // seconds" when it is shorter than a minute.
    static QString span(qint64 ms);

private:
    qint64 lostMs() const;

    Clock clock_;
    bool active_ = false;
    qint64 since_ = 0;
    qint64 lastLine_ = 0;
};

}  // namespace tavrelsvc
