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
// 0 the step machine would take up a row at once while the cursor stands
// past the end of the list.
qint64 followerDelaySeconds() { return std::max<qint64>(1, FollowerActionDelay); }
}  // namespace

bool clsJob::NextFollowerFile() {
    const QDateTime now = clsJob_Now();
    try {
        NextActionTime = now.addDays(1);
        try {
            files_.toFirst();
        } catch (const platform::Error&) {
        }
        while (!files_.atEnd()) {
            const RowDue state = rowDue();
            if (state == RowDue::NoDueTime) noteRowWithoutDueTime();
            if (state == RowDue::Due) {
                const QDateTime due = common::fileRowDue(files_.row());
                const QString intermediate = files_.value(QStringLiteral("intermediate")).toString();
                const QString peakList = files_.value(QStringLiteral("peak_list")).toString();
                if (!intermediate.isEmpty() || !peakList.isEmpty()) {
                    NextActionTime = due;
                    break;
                }
                const QString path =
                    common::modUncName_GetLocalPathFromUnc(files_.value(QStringLiteral("file_name")).toString());
                const qint64 size = GetItemSize(path);
                if (size > 0) {
                    NextActionTime = due;
                    break;
                }
                if (size < 0) {
                    waitForWriter();  // looked at again after FollowerActionDelay
                } else if (!retireFailedRow(QStringLiteral(" does not exist"))) {
                    return false;
                }
            }
            files_.toNext();
        }
        const QDateTime latest = now.addSecs(followerDelaySeconds());
        if (NextActionTime.dateTime() > latest) NextActionTime = latest;
        return true;
    } catch (const std::exception& e) {
        if (taskDatabaseHolds(e)) throw;  // the tick holds its step (Take_Action)
        modGlobal_WriteEventLog(EventError, settings.uID, settings.task_label, QStringLiteral(" "),
                                jobErrorText(QStringLiteral("(TVS1030) "), e));
        NextActionTime = now.addSecs(followerDelaySeconds());
        return false;
    }
}

}  // namespace tavrelsvc
