/*
 * Connects a job's import tools to the conversion code. It builds a PeakListJobContext whose hooks
 * read the job's search form, pause the task over an unwritable peak list and count logged
 * problems in the file tally. It also finds the cache file for the current Files row, and it
 * either stores a made peak list in that row or retires the row. Every function here works on the
 * row that JobFiles holds as current.
 */
#include "jobs/JobImportContext.h"

#include "common/ParameterFile.h"
#include "common/Preferences.h"
#include "common/UncName.h"
#include "convert/PeakListCache.h"
#include "jobs/JobClock.h"
#include "jobs/JobFileTally.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"

#include <algorithm>

using namespace common::preferencevalues;

namespace tavrelsvc {

PeakListJobContext jobImportContext(const ImportStepTools& t) {
    PeakListJobContext context;
    context.uID = t.settings.uID;
    context.task_label = t.settings.task_label;
    // An empty data file name is passed on as a single space, which matches the " " that these
    // files log when there is no file.
    context.Data_file = t.dataFile.isEmpty() ? QStringLiteral(" ") : t.dataFile;
    // The hooks hold what the tools refer to (the job's own), so a context
    // kept longer than the tools it was made of still works.
    ImportStepOutcomes& job = t.job;
    JobFileTally& tally = t.tally;
    context.GetFormValue = [&job](const QString& name, const QString& defaultValue) {
        return job.formValue(name, defaultValue);
    };
    // The tools are captured by value, so the pause hook can rebuild the log fields and reach the
    // job without the caller's ImportStepTools object.
    context.CannotWritePeakList = [t](const QString& reason) { pauseForUnwritablePeakList(t, reason); };
    context.ProblemLogged = [&tally](short type, const QString& message) {
        // Only the type EventError reaches the tally as an error, and every other event type is
        // passed as false.
        tally.noteProblem(type == EventError, message);
    };
    return context;
}

void pauseForUnwritablePeakList(const ImportStepTools& t, const QString& reason) {
    const QString text = QStringLiteral("The peak list cannot be written: ") + reason;
    modGlobal_WriteEventLog(EventError, t.settings.uID, t.settings.task_label, t.dataFile, text);
    // When mayGoOn is false, the reason is still logged but no second pause is asked for.
    if (t.job.mayGoOn()) t.job.PauseTask(PauseReason(text));
}

QString jobSearchType(const ImportStepTools& t) {
    return t.job.formValue(common::ParamKey::SEARCH, QString()).toUpper();
}

platform::Result<QString> jobPeakListCacheFile(const ImportStepTools& t, const QString& extension) {
    const platform::Result<QVariant> sample = t.files.currentValue(QStringLiteral("sample_number"));
    // A failure to read the row, such as the row being gone, is handed back unchanged.
    if (!sample) return sample.failure();
    std::optional<qint64> sampleNumber;
    // A NULL sample_number leaves the optional empty, so the cache name is made without a sample.
    if (!sample->isNull()) sampleNumber = sample->toLongLong();
    return clsJob_PeakListCacheFileName(t.dataPath, extension, t.peakListCache, sampleNumber);
}

platform::Done storeJobPeakList(const ImportStepTools& t, const QString& path) {
    if (platform::Done set = t.files.setCurrentValue(QStringLiteral("peak_list"), common::modUncName_GetUncPath(path));
        !set)
        return set;
    platform::Done stored = t.files.storeCurrent();
    // Only a database fault keeps the path in the job so it can be written later; any other store
    // failure is simply returned.
    if (!stored && stored.failure().databaseFault()) t.job.keepPeakListToRecord(path);
    return stored;
}

QString peakListNotRecorded(const QString& path, const QString& problem) {
    return QStringLiteral("The task database did not take the row of the converted peak list %1%2")
        .arg(path, problem.isEmpty() ? QString() : QStringLiteral(": ") + problem);
}

platform::Done retireJobFile(const ImportStepTools& t) {
    t.job.currentFileFailed(QStringLiteral("no peak list was made"));
    if (platform::Done set = t.files.setCurrentValue(QStringLiteral("next_action"), jetZeroDate()); !set) return set;
    if (const platform::Done stored = t.files.storeCurrent(); !stored) {
        // A store failure pauses the task yet returns success, because the pause already carries
        // the reason.
        t.job.PauseTask(PauseReason(rowNotStored(stored.failure())));
        return {};
    }
    // The max clamps a negative NoDataDelay to 0 seconds; for example, 300 schedules the next try
    // five minutes from now.
    t.job.setNextActionTime(clsJob_Now().addSecs(std::max<qint64>(0, NoDataDelay)));
    t.job.TimerOn();
    return {};
}

}  // namespace tavrelsvc
