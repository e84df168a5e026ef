/*
 * Times a search from its submission on the steady clock, and records when and for which
 * completion code its results first came back not whole.
 */
#include "jobs/JobSearch.h"

#include "jobs/JobClock.h"

namespace tavrelsvc {

void JobSearch::submitted(const QDateTime& when) {
    submittedAt_ = when;
    submittedSteadyMs_ = clsJob_SteadyMs();
}

qint64 JobSearch::msSinceSubmitted() const { return clsJob_SteadyMs() - submittedSteadyMs_; }

void JobSearch::notWholeSince(qint16 code, qint64 nowMs) {
    // Only the first call records; later calls keep the earlier start and code.
    if (!notWhole_) notWhole_ = NotWhole{nowMs, code};
}

// True only once per record, since std::exchange marks it said.
bool JobSearch::notWholeFirstSaid() { return notWhole_ && !std::exchange(notWhole_->said, true); }

std::optional<qint64> JobSearch::resultsNotWholeMs(qint64 nowMs) const {
    if (!notWhole_) return std::nullopt;
    return nowMs - notWhole_->sinceMs;
}

std::optional<qint16> JobSearch::resultsAwaited() const {
    if (!notWhole_) return std::nullopt;
    return notWhole_->code;
}

}  // namespace tavrelsvc
