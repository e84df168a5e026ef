// The first run of a task, the current file, the end of one file's search and
// the completion of the task.
#include "common/ParameterFile.h"
#include "common/Preferences.h"
#include "common/RowTimes.h"
#include "common/TaskDbTables.h"
#include "common/TaskVocabulary.h"
#include "common/UncName.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobMerge.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sys/stat.h>

#include <utility>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// How often a task waiting for its parameter file to be a file looks again.
constexpr int kParameterFileLookMs = 2000;
// An earlier run merged already: its merged list is searched (or was) as a
// row of its own, and merging again would search the same data twice.
bool holdsMergedList(JobFiles& files) {
    bool holds = false;
    files.walk([&holds](const JobFiles::Row& row) {
        holds = isMergedListRow(row);
        return holds ? Walk::Stop : Walk::Next;
    });
    return holds;
}

// What an earlier run of the service made of the task's rows. A search it
// gave up is abandoned in this run's tally too, so the task's end still says
// so. The rows it finished count as searched when it left results: what this
// run makes of the rest cannot show the task as searching nothing.
void recallEarlierRun(JobFiles& files, qint32 taskUID, JobFileTally& tally) {
    int done = 0;
    files.walk([&](const JobFiles::Row& row) {
        if (common::fileRowDue(row.fields()).isValid() || !common::fileRowDueProblem(row.fields()).isEmpty())
            return Walk::Next;
        const QString abandoned = row.value(kAbandonReasonColumn).toString();
        if (abandoned.isEmpty()) {
            ++done;
            return Walk::Next;
        }
        tally.searched(row.number());
        tally.failed(row.number(), abandoned);
        return Walk::Next;
    });
    if (done == 0) return;
    QSqlQuery q = TaskDbConnection.query(
        QStringLiteral("SELECT COUNT(*) FROM Sorvex_Tavrel_Results WHERE task_UID = ?"), {taskUID},
        platform::kStatementTimeoutSeconds);
    tally.setDoneBefore(q.next() && q.value(0).toLongLong() > 0 ? done : 0);
}
}  // namespace

bool clsJob::waitForParameterFile(const QString& parameterPath) {
    struct stat st {};
    const QByteArray path = QFile::encodeName(parameterPath);
    const bool odd = ::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    if (!odd) {
        // A wait that ends is said to have ended, in the note it leaves.
        if (!std::exchange(parameterFileWait_, QString()).isEmpty())
            statusWriter_.clearNoteOfKind(settings_.uID, {NoteKind::ResourceWait});
        return false;
    }
    const QString what = S_ISFIFO(st.st_mode)  ? QStringLiteral("a named pipe")
                         : S_ISSOCK(st.st_mode) ? QStringLiteral("a socket")
                                                : QStringLiteral("a device");
    const QString note = QStringLiteral("Waiting: the parameter set (%1) is %2, not a file; the task goes on once it "
                                        "is a file again")
                             .arg(settings_.parameter_set, what);
    if (parameterFileWait_ != note) {
        parameterFileWait_ = note;
        log(EventWarning, note, false);
        setStatusNote(note, NoteKind::ResourceWait);
    }
    timer_.start(kParameterFileLookMs);
    return true;
}

std::optional<bool> clsJob::PrepareTask() {
    try {
        BuildPlaceholders();
        files_.open(settings_.uID);
        const QString parameterPath = common::modUncName_GetLocalPathFromUnc(settings_.parameter_set);
        if (!settings_.parameter_set.isEmpty() && waitForParameterFile(parameterPath)) return false;
        if (settings_.parameter_set.isEmpty() || !QFileInfo(parameterPath).isFile()) {
            const QString reason = QStringLiteral("Parameter set (") + settings_.parameter_set + QStringLiteral(") not found");
            log(EventError, reason, false);
            PauseTask(PauseReason(reason));
            return false;
        }
        if (SearchStepTools tools = searchTools(); !search_->BuildSearchForm(tools)) {
            PauseTask(PauseReason(QStringLiteral("The search form could not be made from the parameter set (") +
                      settings_.parameter_set + QStringLiteral("); the event log says why")));
            return false;
        }
        if (scheduleType_ == common::ScheduleType::Monitor || scheduleType_ == common::ScheduleType::Follower ||
            files_.count() < 2 || holdsMergedList(files_)) {
            stopMerging();
            SetTimerInterval(settingsTickIntervalMs());
        }
        if (scheduleType_ != common::ScheduleType::Monitor) recallEarlierRun(files_, settings_.uID, fileTally_);
        if (mergesDataFiles() &&
            formValue(common::ParamKey::SEARCH, QString()).toUpper() != common::ParamValue::Mis) {
            const QString reason = QStringLiteral("Data files can only be merged for MS/MS search");
            log(EventError, reason, false);
            PauseTask(PauseReason(reason));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // A connection lost as the task starts is no reason to pause it.
        PauseTask(PauseReason(stepFault(e, QStringLiteral("(TVS1014) "), FaultLog::Task)));
        return false;
    }
}

bool clsJob::SetCurrentFile() {
    // A row gone is said as an error of this step and of the tick, which
    // must not go on with half a current file.
    const auto gone = [this](const platform::Failure& failure) {
        if (stepFault(failure, QStringLiteral("(TVS1033) "))) tickRowGone(failure);
        return false;
    };
    try {
        // Chosen first: everything below reads the current file's row.
        const platform::Result<qint32> chosen = files_.choose();
        if (!chosen) return gone(chosen.failure());
        QString fileName;
        CurrentFile& file = files_.file();
        bool followUp = false;
        const platform::Result<Walk> read = files_.visitCurrent([&](const JobFiles::Row& row) {
            fileName = row.value(QStringLiteral("file_name")).toString();
            file.StoredPeakList = row.value(QStringLiteral("peak_list")).toString();
            followUp = !row.value(QStringLiteral("intermediate")).isNull();
            return Walk::Stop;
        });
        if (!read) return gone(read.failure());
        const bool namesAsStored = importFilter_ == common::FilterTS2Sorvex;
        dataPath_ = namesAsStored ? fileName : common::modUncName_GetLocalPathFromUnc(fileName);

        file.PeakListFile = common::modUncName_GetLocalPathFromUnc(file.StoredPeakList);
        if (!file.PeakListFile.isEmpty() && !QFileInfo(file.PeakListFile).isFile()) file.PeakListFile.clear();
        file.PeakListText.clear();

        if (file.PeakListFile.isEmpty()) {
            file.QuellmarkProjectPath.clear();
        } else if (!PeakListRoot.isEmpty() && file.PeakListFile.startsWith(PeakListRoot)) {
            // Named as the processing named it: the cache file of the data with "rov".
            const platform::Result<QString> project = jobPeakListCacheFile(importTools(), QStringLiteral("rov"));
            if (!project) return gone(project.failure());
            file.QuellmarkProjectPath = QFileInfo(*project).isFile() ? *project : QString();
        }

        if (!namesAsStored) {
            const QFileInfo info(dataPath_);
            dataFile_ = info.isDir() ? QDir(dataPath_).dirName() : info.fileName();
        }
        fileTally_.startFile(*chosen);
        repeatsDue_.erase(*chosen);  // its repeat has come
        file.CurrentMethodCode = followUp ? QStringLiteral("?4") : QStringLiteral("?1");
        file.CurrentMethod = followUp ? FollowUpMethod : importFilterName_;
        return true;
    } catch (const std::exception& e) {
        stepFault(e, QStringLiteral("(TVS1033) "));
        throw;  // the tick must not go on with half a current file
    }
}

void clsJob::storeFileRowAndGoOn() {
    // A row that cannot be stored still names the search: pause rather than
    // leave the job with its timer off for ever.
    if (const platform::Done stored = files_.storeCurrent(); !stored) {
        PleasePause = False;
        PauseTask(PauseReason(rowNotStored(stored.failure())));
        return;
    }
    if (PleasePause) {
        PleasePause = False;
        pauseAsAsked();
        return;
    }
    TimerOn();
}

void clsJob::EndFileSearch() {
    try {
        jobSearching_ = False;
        if (const platform::Done set = files_.setCurrentValue(QStringLiteral("sorvex_task_id"), QVariant()); !set)
            return pauseForStepFault(set.failure(), QStringLiteral("(TVS1021) "));
        storeFileRowAndGoOn();
    } catch (const std::exception& e) {
        pauseForStepFault(e, QStringLiteral("(TVS1021) "));
    }
}

void clsJob::noteCurrentFileFailed(const QString& fallback, FileFailure kind) {
    const QString problem = kind == FileFailure::Conversion ? fileTally_.currentProblem() : QString();
    const QString name = dataFile_.trimmed().isEmpty() ? QString() : dataFile_ + QStringLiteral(": ");
    fileTally_.failed(files_.number(), name + (problem.isEmpty() ? fallback : problem));
}

void clsJob::endInError(const QString& note) {
    status_ = common::TaskStatus::Cancelled;
    if (!findTaskRow()) {
        log(EventError, QStringLiteral("Could not find task in table when trying to complete"), false);
        removeFromCollection();
        return;
    }
    // The note first: a cancelled task with a note is one that failed. Only
    // the status is stored in the row: a request waiting there is the
    // user's, as on completion.
    setStatusNote(note, NoteKind::Ended);
    if (const platform::Done written = statusWriter_.writeStatus(taskRow_, *status_, {}, std::nullopt); !written) {
        status_ = common::TaskStatus::Running;
        PauseTask(PauseReason(rowNotStored(written.failure())));
        return;
    }
    log(EventError, QStringLiteral("Task ended in error: ") + note, false);
    // The task's end, as on completion: a site's clean-up or notice is run
    // exactly when something failed too. Its halt flag has nothing left to
    // stop: the task stays ended with its note.
    RunExternalAction(QStringLiteral("PostTask"));
    if (removed_) return;
    if (sessionState().holdsServerSession()) search_->Logout();
    removeFromCollection();
}

void clsJob::CompleteTask() {
    try {
        const QString note = fileFailureNote(fileTally_);
        if (fileTally_.nothingSucceeded()) return endInError(note);
        status_ = common::TaskStatus::Completed;
        if (!findTaskRow()) {
            // The task was deleted: there is nothing left to complete or to run.
            log(EventError, QStringLiteral("Could not find task in table when trying to complete"), false);
            removeFromCollection();
            return;
        }
        setStatusNote(note, NoteKind::Ended);  // how many files failed, or nothing
        if (const platform::Done written = statusWriter_.writeStatus(taskRow_, *status_, {}, std::nullopt); !written) {
            status_ = common::TaskStatus::Running;
            // The database took no write: the task is completed once it does.
            if (written.failure().databaseFault()) return retryAfterTheDatabase();
            PauseTask(PauseReason(rowNotStored(written.failure())));
            return;
        }
        const std::optional<bool> goOn = RunExternalAction(QStringLiteral("PostTask"));
        if (goOn && !*goOn) return;  // its halt flag cancelled the task
        if (!note.isEmpty()) log(EventWarning, note, false);
        log(EventInfo, QStringLiteral("Task completed"), false);
        if (sessionState().holdsServerSession()) search_->Logout();
        removeFromCollection();
    } catch (const std::exception& e) {
        if (removed_) return;
        status_ = common::TaskStatus::Running;
        // A task row the database could not read (a damaged page, a lock):
        // the task is completed once it can, never left "running" idle.
        if (noteTaskDatabaseFault(e)) return retryAfterTheDatabase();
        const QString reason = jobErrorText(QStringLiteral("(TVS1020) "), e);
        log(EventError, reason, false);
        PauseTask(PauseReason(reason));
    }
}

}  // namespace tavrelsvc
