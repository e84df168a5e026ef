// A repeated search comes the task's interval after the search before it
// ended, in time that passed. Its row keeps the due time as a time of the
// wall clock, which every program reads; when that clock is set (by hand, or
// by a time server) while the repeat waits, the row's time no longer says
// when the interval is over, and the job writes it again.
#include "common/RowTimes.h"
#include "jobs/JobClock.h"
#include "jobs/clsJob.h"
#include "platform/Error.h"
#include "servicecore/DbRows.h"

#include <cstdlib>

namespace tavrelsvc {

namespace {

// Two readings of one due time differ by less: a row's time as the database
// gives it back, and the two clocks read a moment apart.
constexpr qint64 kSameTimeMs = 2000;

bool sameTime(const QDateTime& a, const QDateTime& b) { return std::llabs(a.msecsTo(b)) <= kSameTimeMs; }

}  // namespace

void clsJob::noteRepeatDue() {
    const qint32 number = files_.number();
    repeatsDue_.erase(number);
    try {
        QDateTime due;
        // A row gone is not known as a repeat either.
        if (!files_.visitCurrent([&due](const JobFiles::Row& row) {
                due = common::fileRowDue(row.fields());
                return Walk::Stop;
            }))
            return;
        const QDateTime now = clsJob_Now();
        if (!due.isValid() || due <= now) return;
        repeatsDue_[number] = RepeatDue{due, clsJob_SteadyMs() + now.msecsTo(due)};
    } catch (const platform::Error&) {
        // Not known as a repeat: its row's time holds.
    }
}

bool clsJob::keepRepeatsOnElapsedTime() {
    if (repeatsDue_.empty()) return true;
    const QDateTime now = clsJob_Now();
    const qint64 steadyNow = clsJob_SteadyMs();
    if (files_.isEmpty()) {
        repeatsDue_.clear();
        return true;
    }
    for (auto it = repeatsDue_.begin(); it != repeatsDue_.end();) {
        bool keep = false, databaseFault = false;
        files_.visitFile(it->first, [&](JobFiles::Row& row) {
            const QDateTime stored = common::fileRowDue(row.fields());
            // Given another time since (by a program or a person): the row's
            // time is the one that holds.
            if (!stored.isValid() || !sameTime(stored, it->second.stored)) return Walk::Stop;
            const QDateTime due = now.addMSecs(std::max<qint64>(0, it->second.steadyMs - steadyNow));
            if (sameTime(due, stored)) {
                keep = true;
                return Walk::Stop;
            }
            row.setTime(QStringLiteral("next_action"), due);
            const platform::Done written = row.store();
            // Not stored: said by the row helper; the repeat comes by the row's time.
            databaseFault = !written && written.failure().databaseFault();
            keep = written.ok();
            if (keep) it->second.stored = due;
            return Walk::Stop;
        });
        if (databaseFault) {
            retryAfterTheDatabase();
            return false;
        }
        // Gone, or its time no longer ours.
        it = keep ? std::next(it) : repeatsDue_.erase(it);
    }
    return true;
}

}  // namespace tavrelsvc
