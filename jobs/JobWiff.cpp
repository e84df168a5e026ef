// The WIFF conversion of a job: the checks before Pondrel starts, the start,
// and the poll on each tick until Pondrel has ended.
#include "jobs/JobVendorImports.h"

#include "common/Preferences.h"
#include "common/TaskDbTables.h"
#include "convert/ImportLog.h"
#include "convert/ImportWiff.h"
#include "convert/PeakListCache.h"
#include "filteropts/OptionString.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "platform/AutomationComponents.h"
#include "platform/ExitCodes.h"
#include "platform/Process.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/Probes.h"

#include <algorithm>

namespace tavrelsvc {

namespace {

using platform::automation::WiffFileInfo;

void log(const ImportStepTools& t, short type, const QString& message) { importLog(jobImportContext(t), type, message); }

// The option string Pondrel gets, or nothing when the task's options do not
// fit the library (logged).
std::optional<QString> checkedOptions(const ImportStepTools& t) {
    if (SciexOwnOptions) {
        const auto own = filteropts::splitLibraryOptions(t.settings.filter_options);
        if (!own || own->version != SciexLibraryVersion) {
            log(t, EventWarning, QStringLiteral("Data import filter options are for a different version of sorvex.dll"));
            return std::nullopt;
        }
        return t.settings.filter_options;
    }
    const filteropts::FilterOptions options =
        filteropts::readFilterOptions(filteropts::kAnalyst, t.settings.filter_options);
    if (options.replaced) {
        log(t, EventWarning, QStringLiteral("Analyst WIFF import filter options are out of date, using defaults"));
        // Kept for the rest of the job: later files take the default without a new warning.
        t.job.replaceFilterOptions(filteropts::composeOptions(filteropts::kAnalyst, options.fields));
    }
    return t.settings.filter_options;
}

// Ends the Pondrel process and lets the job go of it.
void endPondrel(const ImportStepTools& t) {
    t.job.setJob_import_wiff(false);
    std::unique_ptr<platform::Process>& process = t.vendor.WiffProcess;
    if (process) process->kill();
    process.reset();
}

// Pondrel's start, as for any error it traps: said, and no conversion runs.
bool pondrelFailed(const ImportStepTools& t, const platform::Failure& gone) {
    log(t, EventError, gone.report(QStringLiteral("(TVS1037) ")));
    return false;
}

const QString kWiffServiceFault = QStringLiteral("(TVS1084) ");

// The end of the conversion, as for any error it traps: said, and the task paused.
void wiffServiceFailed(const ImportStepTools& t, const QString& reason) {
    log(t, EventError, reason);
    if (t.job.mayGoOn()) t.job.PauseTask(PauseReason(reason));
}

// What the end of the conversion handed on came to: the row gone is its fault.
void wiffServiceDone(const ImportStepTools& t, const platform::Done& done) {
    if (!done) wiffServiceFailed(t, done.failure().report(kWiffServiceFault));
}

}  // namespace

bool clsJob_Pondrel(const ImportStepTools& t, qint32 sampleNumber, const QString& pondrelProgram) {
    std::shared_ptr<WiffFileInfo> info;
    try {
        info = platform::automation::create<WiffFileInfo>();
    } catch (const platform::Error& e) {
        log(t, EventError, QStringLiteral("Unable to access sorvex.dll: ") + e.description());
        return false;
    }
    try {
        QString comment;
        if (sampleNumber < 1) {
            info->setFileNameAndIndex(t.dataPath, 1, 0, 0, kWiffTrue);
            comment = info->getNumberOfSamples() > 1 ? QStringLiteral("All samples in file") : info->GetSampleName();
        } else {
            info->setFileNameAndIndex(t.dataPath, sampleNumber, 0, 0, kWiffTrue);
            comment = info->GetSampleName();
        }
        if (const platform::Done set = t.files.setCurrentValue(
                QStringLiteral("file_comment"), common::fitColumn(common::kFilesTable, QStringLiteral("file_comment"), comment));
            !set)
            return pondrelFailed(t, set.failure());
        if (!t.files.storeCurrent()) return false;

        const QString searchType = jobSearchType(t);
        if (const QString refused = wiffDataRefusal(info->isMSMS(), searchType, SciexLibraryVersion); !refused.isEmpty()) {
            log(t, EventWarning, refused);
            return false;
        }
        const std::optional<QString> options = checkedOptions(t);
        if (!options) return false;

        PondrelRequest request;
        request.sample = sampleNumber;
        request.dataPath = t.dataPath;
        const platform::Result<QString> output = jobPeakListCacheFile(t);
        if (!output) return pondrelFailed(t, output.failure());
        request.outputPath = *output;
        request.options = *options;
        request.analystKeyFound = AnalystKeyFound;
        request.libraryOptions = SciexOwnOptions;
        request.optionKeys = t.settings.filter_fields;
        request.searchType = searchType;
        log(t, EventInfo, QStringLiteral("Begin processing with sorvex.dll"));

        // Never two writers of one cache file: a Pondrel still held is ended first.
        if (t.vendor.WiffProcess) endPondrel(t);
        auto process = std::make_unique<platform::Process>();
        platform::ProcessOptions hidden;
        hidden.hidden = true;
        try {
            process->start(pondrelProgram, pondrelArguments(request), hidden);
        } catch (const platform::Error&) {
            log(t, EventError, QStringLiteral("Failed to execute Pondrel.exe"));
            return false;
        }
        t.vendor.WiffProcess = std::move(process);
        t.job.setJob_import_wiff(true);
        t.job.TimerOn();
        return true;
    } catch (const std::exception& e) {
        log(t, EventError, jobErrorText(QStringLiteral("(TVS1037) "), e));
        return false;
    }
}

void clsJob_SciexWiffService(const ImportStepTools& t) {
    try {
        if (t.job.pauseRequested()) {
            // The conversion is not used; Pondrel is ended so that the file's
            // next conversion is the only writer of its cache file.
            endPondrel(t);
            log(t, EventWarning, QStringLiteral("Import of Wiff file by sorvex.dll abandoned"));
            t.job.dropPauseRequest();
            t.job.pauseAsAsked();
            return;
        }
        int exitCode = -1;
        if (platform::Process* process = t.vendor.WiffProcess.get()) {
            process->waitForFinished(0);  // takes notice of an end that the event loop has not seen yet
            exitCode = process->exitCode();
        }
        if (exitCode == platform::exitcodes::StillActive) return t.job.TimerOn();
        endPondrel(t);

        const platform::Result<QString> cached = jobPeakListCacheFile(t);
        if (!cached) return wiffServiceFailed(t, cached.failure().report(kWiffServiceFault));
        const QString& output = *cached;
        if (exitCode == platform::exitcodes::PondrelCannotWrite)
            return pauseForUnwritablePeakList(t, output + QStringLiteral(": ") + peakListFolderProblem(output));
        if (exitCode != 0) {
            log(t, EventError, QStringLiteral("sorvex.dll exited without error message, presume crashed"));
            return wiffServiceDone(t, retireJobFile(t));
        }
        if (!PeakListSizeRule(output)) {
            log(t, EventError, QStringLiteral("No output from sorvex.dll"));
            return wiffServiceDone(t, retireJobFile(t));
        }
        t.files.file().PeakListFile = output;
        if (const platform::Done stored = storeJobPeakList(t, output); !stored) {
            if (JobFiles::isRowGone(stored.failure())) return wiffServiceDone(t, stored);
            return t.job.PauseTask(PauseReason(peakListNotRecorded(output, stored.failure().explanation())));
        }
        log(t, EventInfo, QStringLiteral("End processing with sorvex.dll"));

        if (t.job.mergesDataFiles()) {
            if (const platform::Done set = t.files.setCurrentValue(QStringLiteral("next_action"), jetZeroDate());
                !set)
                return wiffServiceDone(t, set);
            if (const platform::Done stored = t.files.storeCurrent(); !stored)
                return t.job.PauseTask(PauseReason(rowNotStored(stored.failure())));
            return t.job.TimerOn();
        }
        wiffServiceDone(t, t.job.searchOrRetireCurrentFile(QStringLiteral("FORMAT=Sorvex generic\r\n"), true));
    } catch (const std::exception& e) {
        wiffServiceFailed(t, jobErrorText(kWiffServiceFault, e));
    }
}

}  // namespace tavrelsvc
