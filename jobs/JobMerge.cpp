// The job's side of merging peak lists: which file of each Files row is
// merged, a merge that a pause request or shut-down stops, and the new row of
// the merged list, searched on the following ticks like any other file.
#include "jobs/JobMerge.h"

#include "common/ParameterFile.h"
#include "common/TaskRow.h"
#include "common/UncName.h"
#include "convert/PeakListMerge.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobFileTally.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "platform/SharedFolder.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <QFileInfo>

namespace tavrelsvc {

namespace {

// The sample number that marks the row of a merged list.
constexpr qint32 kMergedListSample = -1;

QString localPath(const QVariant& stored) { return common::modUncName_GetLocalPathFromUnc(stored.toString()); }

QList<MergeInput> mergeInputs(const ImportStepTools& t) {
    JobFiles& files = t.files;
    const QString formFormat = t.job.formValue(common::ParamKey::FORMAT, QString());
    QList<MergeInput> inputs;
    try {
        files.walk([&](const JobFiles::Row& row) {
            const auto input = mergeInputForRow(localPath(row.value(QStringLiteral("peak_list"))),
                                                localPath(row.value(QStringLiteral("file_name"))), t.importFilter,
                                                formFormat);
            if (!input) return Walk::Next;
            inputs << *input;
            inputs.last().fileNumber = row.number();
            return Walk::Next;
        });
    } catch (const platform::Error&) {
        // A list that cannot be walked has nothing to merge; what was read is kept.
    }
    return inputs;
}

}  // namespace

bool clsJob_MergePeakLists(const ImportStepTools& t) {
    try {
        const QString cache = t.peakListCache;
        if (cache.isEmpty() || !platform::makeSharedPath(cache).isEmpty()) {
            modGlobal_WriteEventLog(EventError, t.settings.uID, t.settings.task_label, QStringLiteral(" "),
                                    QStringLiteral("Cannot merge peak lists: no peak-list cache folder (") + cache +
                                        QLatin1Char(')'));
            return false;
        }
        const QString mergePath = mergeFilePath(cache);
        const QList<MergeInput> inputs = mergeInputs(t);

        bool pauseAsked = false;
        const auto stop = [&t, &pauseAsked] {
            pauseAsked = t.job.pauseRequested();
            return pauseAsked || !t.job.mayGoOn();  // the host may pause or cancel meanwhile
        };
        qint64 spectra = 0;
        QList<const MergeInput*> leftOut;  // said by the merge
        const auto count = [&](const MergeProgress& done) {
            spectra += done.result.spectra;
            if (done.result.spectra == 0 && done.index > 0) leftOut << &inputs[done.index - 1];
        };
        const MergeOutcome outcome = mergePeakLists(mergePath, inputs, jobImportContext(t), stop, count);
        if (outcome == MergeOutcome::Stopped) {
            if (pauseAsked && t.job.mayGoOn()) {
                t.job.dropPauseRequest();
                t.job.pauseAsAsked();
            }
            return false;
        }
        if (outcome == MergeOutcome::Failed) return false;  // logged by the merge

        // The merged list is stored like every other path the service hands on.
        const QString stored = common::modUncName_GetUncPath(mergePath);
        // Only its format line: no data, so the row is done from the start,
        // and counts among the task's failed files.
        const QString empty = QStringLiteral("The merged peak list holds no spectrum: no search is made");
        if (spectra == 0)
            modGlobal_WriteEventLog(EventError, t.settings.uID, t.settings.task_label, QStringLiteral(" "), empty);
        common::TaskFileRow merged;
        merged.task_UID = t.settings.uID;
        merged.file_name = stored;
        merged.next_action = spectra == 0 ? jetZeroDate() : clsJob_Now();
        merged.peak_list = stored;
        merged.sample_number = kMergedListSample;
        const long key = t.files.add(merged);
        if (key != 0 && spectra == 0) t.tally.failed(qint32(key), kMergeFileName + QStringLiteral(": ") + empty);
        // A list the merge could not take is a file that failed; with no
        // spectrum at all, the merged list's own failure says it.
        if (key != 0 && spectra > 0)
            for (const MergeInput* input : leftOut)
                t.tally.failed(input->fileNumber, QFileInfo(input->dataFile).fileName() +
                                                              QStringLiteral(": its peak list was left out of the merge"));
        return key != 0;
    } catch (const std::exception& e) {
        try {
            t.files.cancelChange();
        } catch (...) {
        }
        // The merge is made again once the database works.
        t.job.stepFault(e, QStringLiteral("Merging peak lists failed: "), StepFaultLog::Task);
        return false;
    }
}

bool isMergedListRow(const JobFiles::Row& row) {
    const QVariant sample = row.value(QStringLiteral("sample_number"));
    if (sample.isNull() || sample.toInt() != kMergedListSample) return false;
    const QString name = row.value(QStringLiteral("file_name")).toString();
    return name.right(kMergeFileName.size()).compare(kMergeFileName, Qt::CaseInsensitive) == 0;
}

}  // namespace tavrelsvc
