// One tick of a job: login, the busy step, the first run, the choice of the
// next file, its conversion and its search. A tick that cannot go on pauses
// the task with an event the user can see; it never leaves the job "running"
// with its timer off.
#include "common/Preferences.h"
#include "common/TaskVocabulary.h"
#include "common/UncName.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "platform/Cp1252.h"
#include "platform/InetWait.h"
#include "platform/UniqueFd.h"
#include "search/JobSession.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDbFaults.h"
#include "servicecore/GrowingPause.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// Why a task pauses for a command of its own that could not be run.
QString commandFailed(const QString& kind) {
    return QStringLiteral("The task's %1 command could not be run; the event log says why").arg(kind);
}

}  // namespace

// Marks the job as inside its tick, so a removal that comes meanwhile
// (a cancel from the host's poll during a command wait) only deletes the job
// once the tick has returned to the event loop.
class JobTickGuard {
public:
    explicit JobTickGuard(clsJob& job) : job_(job) { ++job_.tickDepth_; }
    ~JobTickGuard() {
        if (--job_.tickDepth_ == 0 && job_.deletePending_) {
            job_.deletePending_ = false;
            job_.deleteLater();
        }
    }
    JobTickGuard(const JobTickGuard&) = delete;
    JobTickGuard& operator=(const JobTickGuard&) = delete;

private:
    clsJob& job_;
};

namespace {

const QString kGenericHeader = QStringLiteral("FORMAT=Sorvex generic\r\n");
const QString kStopMassFile = QStringLiteral("Sorvex_Tavrel_PMF_stop_masses.txt");
constexpr qint64 kLargestFilteredPeakList = 65535;

// The filter of the current file: nothing for a follow-up search, which
// searches what an earlier search chose, and for a name no filter has.
std::optional<common::ImportFilterIndex> currentFilter(const clsJob& job) {
    if (job.files().file().CurrentMethod == clsJob::FollowUpMethod) return std::nullopt;
    return job.importFilter();
}

QString noDataMessage(const clsJob& job) {
    if (job.files().file().CurrentMethod == clsJob::FollowUpMethod) return QStringLiteral("No queries selected for repeat search?");
    const std::optional<common::ImportFilterIndex> filter = currentFilter(job);
    if (!filter) return QString();
    switch (*filter) {
    case common::FilterNone:
    case common::FilterMassLynx: return QStringLiteral("Could not read data file, is it a text file?");
    case common::FilterLcq: return QStringLiteral("No output from extract_msn (check parameters)");
    case common::FilterAnalyst: return QStringLiteral("No data from WIFF file (check parameters)");
    case common::FilterVoyager: return QStringLiteral("No data from Voyager file (check parameters)");
    case common::FilterQuellmark: return QStringLiteral("No data from Sorvex Quellmark (check parameters)");
    case common::FilterTS2Sorvex: return QStringLiteral("No data from TS2Sorvex (check parameters)");
    }
    return QString();
}

// A peak list that opens with the generic header already (a merged list
// writes its own) must not reach the server with the header twice.
bool opensWithHeader(const QString& header, const QString& peakListFile, const QString& peakListText) {
    const QByteArray line = header.trimmed().toLatin1();
    QByteArray start;
    if (!peakListText.isEmpty()) {
        start = peakListText.left(line.size() + 2).toLatin1();
    } else {
        QFile file(peakListFile);
        if (!file.open(QIODevice::ReadOnly)) return false;
        start = file.read(line.size() + 2);
    }
    if (!start.startsWith(line)) return false;
    const QByteArray rest = start.mid(line.size());
    return rest.startsWith('\n') || rest.startsWith("\r\n") || rest.isEmpty();
}

// Never through a symbolic link, as every data file is read.
QString readWholeFile(const QString& path) {
    platform::UniqueFd fd = platform::openNoFollow(path, O_RDONLY);
    QFile file;
    if (!fd || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return QString();
    fd.release();
    return platform::fromCp1252(file.readAll());
}

}  // namespace

void clsJob::Take_Action() {
    if (removed_) return;
    // Never inside a wait that serves events on this stack (another job's
    // request waiting here, a database step): that wait could not return
    // before this tick's own requests. Nor while the job's own tick waits for
    // the server beside the others. The tick is put off to the job's next one
    // (its timer fires once, so it is armed again here).
    if (platform::requestWaiting() || (inTick() && waitsForServer())) {
        if (mayGoOn()) TimerOn();
        return;
    }
    JobTickGuard guard(*this);
    const platform::RequestObserverScope observe(
        [this](const platform::RequestProgress& progress) { serverWaitProgress(progress); });
    timer_.stop();
    waits().tickRequests = 0;
    waits().tickWaited = false;
    waits().tickStartedMs = serverClockMs();
    try {
        if (writeWaitingStatus()) return;
        if (stillShortOfResources()) return;
        clearStaleServerWaitNote();
        if (waits().resumeWhenServerAnswers && status_ == common::TaskStatus::Paused) return tryServerOfPausedTask();
        takeActionSteps();
        noteServerAnswers();
    } catch (const std::exception& e) {
        tickFault(e);
    }
    endTickOfServerWaits();
}

void clsJob::stopWithError(const QString& message) {
    log(EventError, message);
    PauseTask(PauseReason(message));
}

bool clsJob::storeCurrentRow() {
    const platform::Done stored = files_.storeCurrent();
    if (stored) return true;
    PauseTask(PauseReason(rowNotStored(stored.failure())));  // the helper has logged it
    return false;
}

bool clsJob::loginSteps() {
    JobSearchSteps& search = *search_;
    if (!search.ServerReachable()) {
        // A stop cut the request short, or it never went out: no word of the server.
        if (ShuttingDown) return false;
        // A fault of the server is its own verdict, named as what it is.
        if (waitForServer(QStringLiteral("The task could not log in"))) return false;
        const QString reason = QStringLiteral("Cannot connect to Sorvex server at ") + serverUrl();
        // Something else answered in the server's place: the task pauses,
        // and goes on by itself once the server answers.
        log(EventError, reason, false);
        pauseForServer(PauseReason(reason));
        resumeWhenServerAnswers();
        return false;
    }
    // Said once for the logins that follow, until one goes through.
    if (!std::exchange(waits().connectedSaid, true))
        log(EventInfo, QStringLiteral("Connected to Sorvex server at ") + serverUrl(), false);
    SearchStepTools tools = searchTools();
    if (!search.SorvexLogin(tools) || !search.CheckSessionPermitted(tools)) {
        // A stop cut the login short: no word of the server, no pause; the
        // next start logs in again.
        if (ShuttingDown) return false;
        // A login the server never answered says why; a refusal was logged
        // with the server's words.
        const QString unanswered = sessionState().loginFailure();
        if (waitForServer(QStringLiteral("The task could not log in"))) {
            // The next try logs in from the start.
            if (sessionState().server) sessionState().server->setSessionID(std::nullopt);
            return false;
        }
        if (!unanswered.isEmpty()) {
            log(EventError, unanswered, false);
            PauseTask(PauseReason(unanswered));
            return false;
        }
        PauseTask(PauseReason(QStringLiteral("Unable to login to Sorvex Server (") + serverUrl() +
                  QStringLiteral("); the event log says why")));
        return false;
    }
    waits().connectedSaid = false;
    search.FindTaskUser(tools);
    return mayGoOn();
}

void clsJob::pollSearch() {
    if (keepsOffServer()) return;
    SearchStepTools tools = searchTools();
    search_->SearchRunning(tools);
}

void clsJob::takeActionSteps() {
    // Every step below but a pause asked for needs the server: while its
    // fault's pause lasts, the task waits.
    if (!sessionState().loggedIn() && (keepsOffServer() || !loginSteps())) return;

    if (jobSearching_) return pollSearch();
    if (jobProcessing_) return import_->ServiceQuellmark(importTools());
    if (jobQuanting_) return import_->QuellmarkQuantitateService(importTools());
    if (jobImportWiff_) return import_->SciexWiffService(importTools());

    // A pause asked for while a step ran, that the step could not make.
    if (PleasePause) {
        PleasePause = False;
        return pauseAsAsked();
    }

    if (NextActionTime.isAfter(clsJob_NowMs())) return TimerOn();

    if (FirstRun) {
        const std::optional<bool> prepared = PrepareTask();
        if (!prepared || !*prepared) return;  // refused and paused (the lost connection held)
        const std::optional<bool> preTask = RunExternalAction(QStringLiteral("PreTask"));
        if (!preTask) return PauseTask(PauseReason(commandFailed(QStringLiteral("PreTask"))));
        if (!*preTask || !mayGoOn()) return;
    } else if (scheduleType_ == common::ScheduleType::Follower) {
        files_.requery();
    }
    if (!keepRepeatsOnElapsedTime()) return;

    if (scheduleType_ == common::ScheduleType::Monitor) {
        const bool chosen = import_->NextMonitoredFile(importTools());
        if (!mayGoOn()) return;
        if (!chosen) return stopWithError(QStringLiteral("The next file of the watched folder could not be chosen"));
    } else if (scheduleType_ == common::ScheduleType::Follower) {
        if (!NextFollowerFile()) return stopWithError(QStringLiteral("The next file of the follower task could not be chosen"));
    } else {
        switch (NextBatchFile()) {
        case FileChoice::Chosen:
            break;
        case FileChoice::Failed:
            return stopWithError(QStringLiteral("The next data file of the task could not be chosen"));
        case FileChoice::Exhausted:
            if (!mergesDataFiles()) return CompleteTask();
            if (import_->MergePeakLists(importTools())) {
                stopMerging();
                SetTimerInterval(settingsTickIntervalMs());
                FirstRun = False;
                return TimerOn();
            }
            // A merge that stopped never completes the task: a pause stays
            // paused, a shut-down just stops, anything else pauses.
            if (!mayGoOn()) return;
            return stopWithError(QStringLiteral("The peak lists could not be merged"));
        }
    }

    FirstRun = False;
    if (NextActionTime.isAfter(clsJob_NowMs()) || !files_.picked()) return TimerOn();
    if (keepsOffServer()) return;

    if (!SetCurrentFile() || !recordKeptPeakList()) return;
    if (const std::optional<bool> submitted = goOnWithSubmittedSearch(); !submitted || *submitted) return;

    QString searchHeader;
    if (!convertCurrentFile(searchHeader)) return;

    if (mergesDataFiles()) {
        if (const platform::Done done = files_.setCurrentValue(QStringLiteral("next_action"), jetZeroDate()); !done)
            return tickRowGone(done.failure());
        if (!storeCurrentRow()) return;
        SetTimerInterval(10);
        return TimerOn();
    }
    if (const platform::Done done = searchOrRetireCurrentFile(searchHeader); !done) tickRowGone(done.failure());
}

std::optional<bool> clsJob::goOnWithSubmittedSearch() {
    QString submittedId;
    QString title;
    const platform::Result<Walk> read = files_.visitCurrent([&](const JobFiles::Row& row) {
        submittedId = row.value(QStringLiteral("sorvex_task_id")).toString();
        title = row.value(QStringLiteral("file_comment")).toString();
        return Walk::Stop;
    });
    if (!read) {
        tickRowGone(read.failure());
        return std::nullopt;
    }
    if (submittedId.isEmpty()) return false;
    stopMerging();
    jobSearching_ = True;
    JobSearch& running = search_->search();
    running.submitted(clsJob_Now());
    running.setTaskId(submittedId);
    running.setTitle(title);
    const QString& project = files_.file().QuellmarkProjectPath;
    if (!project.isEmpty() && QFileInfo(project).isFile()) {
        // Nothing of the previous file's search may reach this one's entry.
        SearchStatusValues& status = search_->searchProgress().SearchStatusRecord;
        status = {};
        status.taskId = search().taskId();
    }
    fileTally_.searched(files_.number());
    log(EventInfo, QStringLiteral("Search has already been submitted"));
    TimerOn();
    return true;
}

bool clsJob::convertCurrentFile(QString& header) {
    JobImportSteps& import = *import_;
    const ImportStepTools tools = importTools();
    CurrentFile& file = files_.file();
    if (file.CurrentMethod == FollowUpMethod) {
        const platform::Result<QVariant> stored = files_.currentValue(QStringLiteral("intermediate"));
        if (!stored) {
            tickRowGone(stored.failure());
            return false;
        }
        const QString intermediate = stored->toString();
        if (intermediate.startsWith(QStringLiteral("--"))) {
            file.PeakListFile.clear();
            file.PeakListText = intermediate;
        } else {
            file.PeakListFile = common::modUncName_GetLocalPathFromUnc(intermediate);
            file.PeakListText.clear();
        }
        return mayGoOn();
    }
    // A name no filter has converts nothing: the file is retired for want of data.
    const std::optional<common::ImportFilterIndex> filter = currentFilter(*this);
    if (!filter) return mayGoOn();
    switch (*filter) {
    case common::FilterNone:
        if (file.PeakListFile.isEmpty())
            file.PeakListFile = dataPath_;
        else if (!PeakListRoot.isEmpty() && file.PeakListFile.startsWith(PeakListRoot))
            header = kGenericHeader;
        break;
    case common::FilterLcq:
        header = kGenericHeader;
        if (file.PeakListFile.isEmpty()) file.PeakListFile = import.ImportLcq(tools);
        break;
    case common::FilterMassLynx:
        if (dataFile_.toLower().endsWith(QStringLiteral(".spl"))) {
            import.ExpandMassLynxSampleList(tools);
            if (mayGoOn()) TimerOn();
            return false;
        }
        file.PeakListFile = dataPath_;
        break;
    case common::FilterAnalyst:
    case common::FilterQuellmark: {
        const bool wiff = *filter == common::FilterAnalyst;
        const std::optional<qint32> sample = currentSample(wiff);
        if (!sample) return false;
        if (*sample != 0 && file.PeakListFile.isEmpty()) {
            if (wiff) {
                if (import.Pondrel(tools, *sample)) return false;
            } else {
                if (import.ImportQuellmark(tools, *sample)) return false;
                import.ReleaseQuellmarkObjects(tools);
            }
        }
        break;
    }
    case common::FilterVoyager:
        header = kGenericHeader;
        if (file.PeakListFile.isEmpty()) file.PeakListFile = import.ImportVoyager(tools);
        break;
    case common::FilterTS2Sorvex:
        header = kGenericHeader;
        if (file.PeakListFile.isEmpty()) file.PeakListFile = import.ImportTS2Sorvex(tools);
        break;
    }
    // A list whose row the database took no write of is no file without
    // data: the job holds until the row takes it (a pause only when the
    // database will not mend by itself).
    if (keepsPeakListOfCurrentFile()) {
        if (mayGoOn()) PauseTask(PauseReason(peakListNotRecorded(peakListToRecord_->path, QString())));
        return false;
    }
    // A conversion that paused or cancelled the task (or outlasted the
    // service) must not go on to a search or retire the file.
    return mayGoOn();
}

std::optional<qint32> clsJob::currentSample(bool wiff) {
    JobImportSteps& import = *import_;
    platform::Result<QVariant> stored = files_.currentValue(QStringLiteral("sample_number"));
    if (stored && stored->isNull()) {
        // The file's samples are counted first (and their rows added).
        const ImportStepTools tools = importTools();
        const qint32 sample = wiff ? import.ExpandWiffSamples(tools) : import.CreateNewQuellmarkEntries(tools);
        if (!mayGoOn()) return std::nullopt;
        if (const platform::Done set = files_.setCurrentValue(QStringLiteral("sample_number"), sample); !set) {
            tickRowGone(set.failure());
            return std::nullopt;
        }
        if (!storeCurrentRow()) return std::nullopt;
        stored = files_.currentValue(QStringLiteral("sample_number"));
    }
    if (!stored) {
        tickRowGone(stored.failure());
        return std::nullopt;
    }
    return stored->toInt();
}

platform::Done clsJob::searchOrRetireCurrentFile(const QString& searchHeader, bool stopMassFilter) {
    CurrentFile& file = files_.file();
    const QFileInfo peakList(file.PeakListFile);
    const bool hasData = !file.PeakListText.isEmpty() ||
                         (!file.PeakListFile.isEmpty() && peakList.isFile() && peakList.size() > 3);
    if (hasData) {
        const QString header =
            !searchHeader.isEmpty() && opensWithHeader(searchHeader, file.PeakListFile, file.PeakListText)
                ? QString()
                : searchHeader;
        if (stopMassFilter && file.CurrentMethod != FollowUpMethod &&
            QFileInfo(ProgramFolder + QLatin1Char('/') + kStopMassFile).isFile()) {
            if (!file.PeakListFile.isEmpty() && peakList.size() <= kLargestFilteredPeakList) {
                file.PeakListText = readWholeFile(file.PeakListFile);
                file.PeakListFile.clear();
            }
            if (!file.PeakListText.isEmpty()) {
                SearchStepTools tools = searchTools();
                search_->FilterStopMasses(tools);
            }
        }
        SearchStepTools tools = searchTools();
        if (const platform::Done built = search_->BuildSearchTitle(tools, header); !built) return built;
        const std::optional<bool> preSearch = RunExternalAction(QStringLiteral("PreSearch"));
        if (!preSearch) {
            PauseTask(PauseReason(commandFailed(QStringLiteral("PreSearch"))));
            return {};
        }
        if (!*preSearch || !mayGoOn()) return {};
        search_->SubmitSearch(tools);
        return {};
    }
    const QString message = noDataMessage(*this);
    if (!message.isEmpty()) log(EventError, message);
    noteCurrentFileFailed(message.isEmpty() ? QStringLiteral("no peak list was made") : message);
    if (const platform::Done done = files_.setCurrentValue(QStringLiteral("next_action"), jetZeroDate()); !done)
        return done;
    if (!storeCurrentRow()) return {};
    NextActionTime = clsJob_Now().addSecs(std::max<qint64>(0, NoDataDelay));
    TimerOn();
    return {};
}

}  // namespace tavrelsvc
