// One poll of a running Quellmark processing per tick: a finished sample is
// exported into the cache file (and the project made), the next sample is
// started, and after the last one the peak list is recorded and searched.
#include "common/VersionText.h"
#include "convert/ImportLog.h"
#include "convert/ImportQuellmarkOptions.h"
#include "convert/ImportQuellmarkProject.h"
#include "convert/PeakListCache.h"
#include "jobs/JobClock.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobQuellmark.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/SharedFile.h"
#include "servicecore/DbRows.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/Probes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace tavrelsvc {

namespace {

using namespace platform::automation;

constexpr qint32 kAppendToFile = 22;
// The library's answer for processing that found nothing to export.
constexpr long kNoPeakLists = -2147219416;  // 0x80040828
const QString kGenericHeader = QStringLiteral("FORMAT=Sorvex generic\r\n");

const QString kProcessingFault = QStringLiteral("(TVS1067) ");

bool libraryAtLeast(const char* version) { return common::isVersionAtLeast(QuellmarkLibraryVersion, QLatin1String(version)); }

// Closes the file stream however the export ends.
class FileStream {
public:
    explicit FileStream(const QString& path) : stream_(create<QuellmarkFileIOStream>()) { stream_->Open(path, kAppendToFile); }
    ~FileStream() {
        if (stream_) platform::tryAutomation([&] { stream_->Close(); });
    }
    QuellmarkStreamPtr get() const { return stream_; }
    void close() { std::exchange(stream_, nullptr)->Close(); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

private:
    std::shared_ptr<QuellmarkFileIOStream> stream_;
};

// The finished sample's peak lists added to the cache file.
platform::Done exportSample(const ImportStepTools& t, QuellmarkRun& run, const QuellmarkOptions& options,
                            const QString& cacheFile, const PeakListJobContext& context) {
    QuellmarkProcessing& processing = *run.QuellmarkProcessing;
    if (!libraryAtLeast("2")) {
        // An older library gives the lines and the cache file is written
        // here, never through a link another account put at its name.
        PeakListOutput file(cacheFile, context, PeakListOutput::Mode::Append);
        if (processing.Count() > 0) {
            for (const QString& line : processing.MergeFormattedPeakData(run.QuellmarkFormatOptions))
                file.write(platform::toCp1252(line) + "\r\n");
            file.write("\r\n");
        }
        file.close();
        return {};
    }
    // The library opens the file it is given as it likes, links included:
    // it exports into a new file of the service's own folder, whose bytes are
    // then appended to the cache file.
    QTemporaryFile made(QDir(TempFolder.isEmpty() ? QFileInfo(cacheFile).path() : TempFolder)
                            .filePath(QStringLiteral("quellmark-XXXXXX.") + run.PeakListExtension));
    if (!made.open()) throw peakListUnwritable(context, made.fileTemplate(), made.errorString());
    made.close();
    FileStream stream(made.fileName());
    processing.ExportPeakLists(stream.get(), run.QuellmarkFormatOptions);
    stream.close();
    if (const QString problem = appendToPeakList(made.fileName(), cacheFile); !problem.isEmpty())
        throw peakListUnwritable(context, cacheFile, problem);
    if (!options.saveProject()) return {};
    const platform::Result<QString> project = jobPeakListCacheFile(t, QStringLiteral("rov"));
    if (!project) return project.failure();
    t.files.file().QuellmarkProjectPath = *project;
    createQuellmarkProject(t.files.file().QuellmarkProjectPath, QuellmarkSession, run.QuellmarkSources, processing, context);
    return {};
}

// A sample whose processing did not finish is logged and left out: the
// file's other samples are still exported and searched.
void logUnfinished(QuellmarkProcessing& processing, qint32 status, const PeakListJobContext& context) {
    QString message;
    if (status == QuellmarkProcessing::Failed) {
        const auto error = platform::tryAutomation([&] { processing.GetLastError(); });
        message = platform::numberedReport(QStringLiteral("qeldProcessingStatusError "), error ? error->number() : 0,
                                           error ? error->description() : QString());
    } else if (status == QuellmarkProcessing::Cancelled) {
        message = QStringLiteral("qeldProcessingStatusCancelled");
    } else if (status == QuellmarkProcessing::Unknown) {
        platform::tryAutomation([&] { processing.CancelProcessing(); });
        message = QStringLiteral("qeldProcessingStatusUnknown");
    } else {
        return;
    }
    importLog(context, EventError, message);
}

// After the last sample: the cache file is the file's peak list when it holds any.
// Done, or the failure of the current row gone.
platform::Done finishFile(const ImportStepTools& t, const QString& cacheFile, const QString& extension,
                          const PeakListJobContext& context) {
    importLog(context, EventInfo, QStringLiteral("End Sorvex Quellmark processing"));
    t.job.setJob_processing(false);
    clsJob_ReleaseQuellmarkObjects(t);
    if (PeakListSizeRule(cacheFile)) {
        t.files.file().PeakListFile = cacheFile;
        if (platform::Done stored = storeJobPeakList(t, cacheFile); !stored) {
            if (JobFiles::isRowGone(stored.failure())) return stored;
            t.job.PauseTask(PauseReason(peakListNotRecorded(cacheFile, stored.failure().explanation())));
            return {};
        }
        if (t.job.mergesDataFiles()) {
            if (platform::Done set = t.files.setCurrentValue(QStringLiteral("next_action"), jetZeroDate()); !set)
                return set;
            if (const platform::Done stored = t.files.storeCurrent(); !stored)
                t.job.PauseTask(PauseReason(rowNotStored(stored.failure())));
            else
                t.job.TimerOn();
            return {};
        }
    }
    // mzData is no text the stop-mass filter can read.
    return t.job.searchOrRetireCurrentFile(kGenericHeader, extension != u"mzData");
}

// An error of the processing's step (thrown, or the current row gone): said,
// the processing's objects released, and the task paused; a file that gave
// no peak lists is retired instead.
void processingFailed(const ImportStepTools& t, const PeakListJobContext& context, const QString& report,
                      bool noPeakLists) {
    importLog(context, EventError, report);
    clsJob_ReleaseQuellmarkObjects(t);
    t.job.setJob_processing(false);
    if (noPeakLists) {
        // Its catch had no answer to the row gone: the tick's.
        if (const platform::Done retired = retireJobFile(t); !retired) t.job.tickRowGone(retired.failure());
        return;
    }
    t.job.dropPauseRequest();
    if (t.job.mayGoOn()) t.job.PauseTask(PauseReason(report));
}

}  // namespace

void clsJob_ServiceQuellmark(const ImportStepTools& t) {
    const PeakListJobContext context = jobImportContext(t);
    const std::shared_ptr<QuellmarkRun> run = t.vendor.Quellmark;
    try {
        if (t.job.pauseRequested()) {
            clsJob_ReleaseQuellmarkObjects(t);  // cancels the processing
            t.job.setJob_processing(false);
            importLog(context, EventWarning, QStringLiteral("Sorvex Quellmark processing cancelled"));
            t.job.dropPauseRequest();
            t.job.pauseAsAsked();
            return;
        }
        if (!run || !run->QuellmarkProcessing)
            throw platform::Error(platform::errnum::ObjectNotSet,
                                  QStringLiteral("Object variable or With block variable not set"));
        const qint32 status = run->QuellmarkProcessing->Status();
        if (status == QuellmarkProcessing::Running) return t.job.TimerOn();

        const QuellmarkOptions options = readQuellmarkOptions(t.settings.filter_options);
        const platform::Result<QString> cached = jobPeakListCacheFile(t, run->PeakListExtension);
        if (!cached) return processingFailed(t, context, cached.failure().report(kProcessingFault), false);
        const QString& cacheFile = *cached;
        if (status == QuellmarkProcessing::Finished) {
            if (const platform::Done exported = exportSample(t, *run, options, cacheFile, context); !exported)
                return processingFailed(t, context, exported.failure().report(kProcessingFault), false);
        } else {
            logUnfinished(*run->QuellmarkProcessing, status, context);
        }
        // Only the first sample's export carries the user parameters.
        if (libraryAtLeast("2.2")) run->QuellmarkFormatOptions->setQPLUserParams(false);

        if (run->CurrentSample < run->LastSample) {
            run->QuellmarkSources->CloseAll();
            ++run->CurrentSample;
            run->QuellmarkSources->Open(options.dataFormat(), t.dataPath, run->CurrentSample,
                                        run->QuellmarkSourceParams);
            // The scan range is the first sample's alone.
            run->QuellmarkProcessing = run->QuellmarkEngine->CreatePeakLists(run->QuellmarkSources->Scans());
            return t.job.TimerOn();
        }
        if (const platform::Done finished = finishFile(t, cacheFile, run->PeakListExtension, context); !finished)
            processingFailed(t, context, finished.failure().report(kProcessingFault), false);
    } catch (const std::exception& e) {
        const auto* error = dynamic_cast<const platform::Error*>(&e);
        processingFailed(t, context, platform::errorReport(kProcessingFault, e),
                         error && error->number() == kNoPeakLists);
    }
}

}  // namespace tavrelsvc
