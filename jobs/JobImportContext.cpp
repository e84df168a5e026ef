#include "jobs/JobImportContext.h"

#include "common/ParameterFile.h"
#include "common/Preferences.h"
#include "common/UncName.h"
#include "convert/PeakListCache.h"
#include "jobs/JobClock.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"

#include <algorithm>

using namespace common::preferencevalues;

namespace tavrelsvc {

PeakListJobContext jobImportContext(clsJob& job) {
    PeakListJobContext context;
    context.uID = job.settings.uID;
    context.task_label = job.settings.task_label;
    context.Data_file = job.Data_file().isEmpty() ? QStringLiteral(" ") : job.Data_file();
    context.GetFormValue = [&job](const QString& name, const QString& defaultValue) {
        return job.formValue(name, defaultValue);
    };
    context.CannotWritePeakList = [&job](const QString& reason) { pauseForUnwritablePeakList(job, reason); };
    context.ProblemLogged = [&job](short type, const QString& message) {
        job.noteFileProblem(type == EventError, message);
    };
    return context;
}

void pauseForUnwritablePeakList(clsJob& job, const QString& reason) {
    const QString text = QStringLiteral("The peak list cannot be written: ") + reason;
    modGlobal_WriteEventLog(EventError, job.settings.uID, job.settings.task_label, job.Data_file(), text);
    if (job.mayGoOn()) job.PauseTask(PauseReason(text));
}

QString jobSearchType(clsJob& job) {
    return job.formValue(common::ParamKey::SEARCH, QString()).toUpper();
}

platform::Result<QString> jobPeakListCacheFile(clsJob& job, const QString& extension) {
    const platform::Result<QVariant> sample = job.files().currentValue(QStringLiteral("sample_number"));
    if (!sample) return sample.failure();
    std::optional<qint64> sampleNumber;
    if (!sample->isNull()) sampleNumber = sample->toLongLong();
    return clsJob_PeakListCacheFileName(job.Data_path(), extension, job.Peak_list_cache().toString(),
                                        sampleNumber);
}

platform::Done storeJobPeakList(clsJob& job, const QString& path) {
    if (platform::Done set = job.files().setCurrentValue(QStringLiteral("peak_list"), common::modUncName_GetUncPath(path));
        !set)
        return set;
    platform::Done stored = job.files().storeCurrent();
    if (!stored && stored.failure().databaseFault()) job.keepPeakListToRecord(path);
    return stored;
}

QString peakListNotRecorded(const QString& path, const QString& problem) {
    return QStringLiteral("The task database did not take the row of the converted peak list %1%2")
        .arg(path, problem.isEmpty() ? QString() : QStringLiteral(": ") + problem);
}

platform::Done retireJobFile(clsJob& job) {
    job.noteCurrentFileFailed(QStringLiteral("no peak list was made"));
    if (platform::Done set = job.files().setCurrentValue(QStringLiteral("next_action"), jetZeroDate()); !set) return set;
    if (const platform::Done stored = job.files().storeCurrent(); !stored) {
        job.PauseTask(PauseReason(rowNotStored(stored.failure())));
        return {};
    }
    job.setNextActionTime(clsJob_Now().addSecs(std::max<qint64>(0, NoDataDelay)));
    job.TimerOn();
    return {};
}

}  // namespace tavrelsvc
