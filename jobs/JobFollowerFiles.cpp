// Choosing the next row of a follower task, whose list another task fills
// (follow-up searches moved to it) while this one runs.
#include "common/Preferences.h"
#include "common/RowTimes.h"
#include "common/UncName.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/clsJob.h"
#include "servicecore/EventLog.h"
#include "servicecore/TaskDbFaults.h"

#include <algorithm>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {
// An idle follower looks again after this many seconds. At least one: with
// 0 the step machine would look again at once with no row picked.
qint64 followerDelaySeconds() { return std::max<qint64>(1, FollowerActionDelay); }
}  // namespace

bool clsJob::NextFollowerFile() {
    const QDateTime now = clsJob_Now();
    try {
        NextActionTime = now.addDays(1);
        bool failed = false;
        files_.walk([&](JobFiles::Row& row) {
            const RowDue state = rowDue(row);
            if (state == RowDue::NoDueTime) noteRowWithoutDueTime(row);
            if (state != RowDue::Due) return Walk::Next;
            const QDateTime due = common::fileRowDue(row.fields());
            const QString intermediate = row.value(QStringLiteral("intermediate")).toString();
            const QString peakList = row.value(QStringLiteral("peak_list")).toString();
            if (!intermediate.isEmpty() || !peakList.isEmpty()) {
                NextActionTime = due;
                return Walk::Pick;
            }
            const QString path =
                common::modUncName_GetLocalPathFromUnc(row.value(QStringLiteral("file_name")).toString());
            const qint64 size = GetItemSize(path);
            if (size > 0) {
                NextActionTime = due;
                return Walk::Pick;
            }
            if (size < 0) {
                waitForWriter(row);  // looked at again after FollowerActionDelay
                return Walk::Next;
            }
            failed = !retireFailedRow(row, QStringLiteral(" does not exist"));
            return failed ? Walk::Stop : Walk::Next;
        });
        if (failed) return false;
        const QDateTime latest = now.addSecs(followerDelaySeconds());
        if (NextActionTime.dateTime() > latest) NextActionTime = latest;
        return true;
    } catch (const std::exception& e) {
        stepFault(e, QStringLiteral("(TVS1030) "), FaultLog::Task);
        NextActionTime = now.addSecs(followerDelaySeconds());
        return false;
    }
}

}  // namespace tavrelsvc
