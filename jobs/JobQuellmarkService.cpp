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
void exportSample(const ImportStepTools& t, QuellmarkRun& run, const QuellmarkOptions& options, const QString& cacheFile,
                  const PeakListJobContext& context) {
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
        return;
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
    if (!options.saveProject()) return;
    t.files.file().QuellmarkProjectPath = jobPeakListCacheFile(t, QStringLiteral("rov"));
    createQuellmarkProject(t.files.file().QuellmarkProjectPath, QuellmarkSession, run.QuellmarkSources, processing, context);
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
void finishFile(const ImportStepTools& t, const QString& cacheFile, const QString& extension, const PeakListJobContext& context) {
    importLog(context, EventInfo, QStringLiteral("End Sorvex Quellmark processing"));
    t.job.setJob_processing(false);
    clsJob_ReleaseQuellmarkObjects(t);
    if (PeakListSizeRule(cacheFile)) {
        t.files.file().PeakListFile = cacheFile;
        if (const platform::Done stored = storeJobPeakList(t, cacheFile); !stored)
            return t.job.PauseTask(PauseReason(peakListNotRecorded(cacheFile, stored.failure().explanation())));
        if (t.job.mergesDataFiles()) {
            t.files.setCurrentValue(QStringLiteral("next_action"), jetZeroDate());
            if (const platform::Done stored = t.files.storeCurrent(); !stored)
                return t.job.PauseTask(PauseReason(rowNotStored(stored.failure())));
            return t.job.TimerOn();
        }
    }
    // mzData is no text the stop-mass filter can read.
    t.job.searchOrRetireCurrentFile(kGenericHeader, extension != u"mzData");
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
        const QString cacheFile = jobPeakListCacheFile(t, run->PeakListExtension);
        if (status == QuellmarkProcessing::Finished)
            exportSample(t, *run, options, cacheFile, context);
        else
            logUnfinished(*run->QuellmarkProcessing, status, context);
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
        finishFile(t, cacheFile, run->PeakListExtension, context);
    } catch (const std::exception& e) {
        importLogError(context, QStringLiteral("(TVS1067) "), e);
        clsJob_ReleaseQuellmarkObjects(t);
        t.job.setJob_processing(false);
        const auto* error = dynamic_cast<const platform::Error*>(&e);
        if (error && error->number() == kNoPeakLists) return retireJobFile(t);
        t.job.dropPauseRequest();
        if (t.job.mayGoOn()) t.job.PauseTask(PauseReason(platform::errorReport(QStringLiteral("(TVS1067) "), e)));
    }
}

}  // namespace tavrelsvc
