#pragma once
// One running task of the service. The host makes it with the steps it is to
// use, gives it the settings of its task row, files the job in JobCollection
// under "T" + its Control_index and lets the job's own timer drive it: each
// tick calls Take_Action, which performs the next step of the task.
#include "common/ImportFilters.h"
#include "common/TaskSettings.h"
#include "common/TaskVocabulary.h"
#include "jobs/DataItems.h"
#include "jobs/JobClock.h"
#include "jobs/JobFileTally.h"
#include "jobs/JobFiles.h"
#include "jobs/JobPlaceholders.h"
#include "jobs/JobSearch.h"
#include "jobs/JobSteps.h"
#include "jobs/JobTimer.h"
#include "jobs/PauseReason.h"
#include "platform/AdoRecordset.h"
#include "platform/StackLocals.h"
#include "servicecore/GrowingPause.h"
#include "servicecore/TaskStatusWriter.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

namespace tavrelsvc {

class JobSession;
struct TaskDbFaultState;

// What a file chooser for a fixed list found.
enum class FileChoice {
    Chosen,     // the Files list picked the next row (none while rows are being written); NextActionTime is when
    Exhausted,  // no usable row is left
    Failed,     // the chooser could not go on (a row could not be stored, an error); logged
};

class clsJob : public QObject, public SearchStepOutcomes, public ImportStepOutcomes {
    Q_OBJECT

public:
    // Flags are 16-bit with True = -1, as the task database stores them.
    static constexpr qint16 True = -1;
    static constexpr qint16 False = 0;

    // Construction takes the host's current NextJobIndex as Control_index and
    // arms the job's timer for its first tick TimerTick seconds later. The
    // job keeps the steps it is given (the built-in ones for a part left out).
    explicit clsJob(JobParts parts = {});
    ~clsJob() override;

    // --- the task: its settings, and what the host gives it besides -------
    // The task row's settings, paths local to this computer, read-only: they
    // change only through setSettings, which takes schedule_type,
    // fu_interval and import_filter out into the values below (their
    // getters; an unknown word is ""), so those three texts stay empty here.
    const common::TaskSettings& settings{settings_};
    void setSettings(common::TaskSettings taskSettings);
    // Import filter options found out of date give way to their defaults for
    // the rest of the run, so later files take them without a new warning.
    void replaceFilterOptions(const QString& options) override { settings_.filter_options = options; }
    // A pause the user asked for: taken at the job's next step that can stop.
    void askPause() { PleasePause = True; }
    bool pauseRequested() const override { return PleasePause != False; }
    // The step that stopped for the pause asked for takes the request.
    void dropPauseRequest() override { PleasePause = False; }
    // The task's search server.
    void setServerUrl(const QString& url);
    const QString& serverUrl() const;
    // The search the job runs (or ran last) at that server.
    const JobSearch& search() const { return search_->search(); }

    // --- public methods ---------------------------------------------------
    void Take_Action();
    // Pauses the task for `reason`, which its status note keeps for the user.
    void PauseTask(const PauseReason& reason) override;
    // The pause of a task whose server could not be reached: it goes on by
    // itself once the server answers, also after a restart.
    void pauseForServer(const PauseReason& reason);
    // The pause the user asked for: the user knows why, the note stays.
    void pauseAsAsked() override;
    void ResumeTask();
    void CancelTask();
    // The task's row no longer says what this job wrote (the task database
    // was put back from a backup): the job ends here with `why` said once,
    // and writes nothing to the row, which stays as it is.
    void letGoOfTask(const QString& why);

    // The service's word to the user beside the task's status, with what it
    // is: why a running task waits, why a task ended in error. "" clears it.
    // Written only when it changes; a note that could not be written is
    // written at the next call.
    void setStatusNote(const QString& note, NoteKind kind) override { statusWriter_.writeNote(settings_.uID, note, kind); }
    // True while a request of the job's tick waits for the server.
    bool waitsForServer() const { return search().waits().requestsUnderWay > 0; }
    // The note of a wait for the server that an earlier run left (it was
    // killed while a request waited) goes: at the job's first tick, and at
    // recovery for a task that comes back paused and has none.
    void clearStaleServerWaitNote();
    // The note the task's row held when the job took it (Null read as ""),
    // and its kind: what the job last wrote, as far as it knows, and a row
    // that holds no wait's note has none for the first tick to clear.
    void knowStoredNote(const QString& note, NoteKind kind);
    // A fault of the task's server (a wait while it is out, or a refusal a
    // person must answer: ServerAnswerVerdict.h) is a wait, not an end: true when
    // the tick's own request met one (or the server's pause holds the task
    // off), and then the task stays running with the reason and what to do
    // in its note (said once) and tries again once the pause is over.
    // `reason`: what the step could not do.
    bool waitForServer(const QString& reason = QString()) override;
    // A task the service paused because its server could not be reached
    // goes on by itself once the server answers (recovery marks it).
    void resumeWhenServerAnswers();

    // --- properties -------------------------------------------------------
    QDateTime Created() const { return created_; }
    qint16 Control_index() const { return controlIndex_; }
    QString JobKey() const { return QStringLiteral("T") + QString::number(controlIndex_); }
    qint16 Job_searching() const { return jobSearching_; }
    qint16 Job_processing() const override { return jobProcessing_; }
    qint16 Job_quanting() const { return jobQuanting_; }
    qint16 Job_import_wiff() const { return jobImportWiff_; }
    bool isBusy() const { return jobSearching_ || jobProcessing_ || jobQuanting_ || jobImportWiff_; }
    const QString& Data_file() const { return dataFile_; }
    const QString& Data_path() const { return dataPath_; }

    // The stored words are taken as the task row holds them and kept as
    // values: a word that is none of ours leaves the value as it was. The
    // text getters give the stored word ("" while there is none).
    QString schedule_type() const { return scheduleType_ ? common::word(*scheduleType_) : QString(); }
    std::optional<common::ScheduleType> scheduleType() const { return scheduleType_; }
    void set_schedule_type(const QString& new_schedule_type);
    QString fu_interval() const { return fuInterval_ ? common::word(*fuInterval_) : QString(); }
    std::optional<common::FollowUpInterval> fuInterval() const { return fuInterval_; }
    void set_fu_interval(const QString& new_fu_interval);
    QString Status() const { return status_ ? common::word(*status_) : QString(); }
    std::optional<common::TaskStatus> taskStatus() const { return status_; }
    void set_Status(const QString& new_status);
    // The import filter's name as stored (messages, the current method) and
    // the filter it names (nothing for a name no filter has).
    const QString& import_filter() const { return importFilterName_; }
    std::optional<common::ImportFilterIndex> importFilter() const { return importFilter_; }
    void set_import_filter(const QString& name);
    QVariant Peak_list_cache() const { return peakListCache_; }
    void set_Peak_list_cache(const QVariant& new_path) { peakListCache_ = new_path; }

    // The job's element of the host's timer array. Its ticks come every
    // TickInterval() at the job's own phase, from FirstTick() on.
    const JobTimer& tmrJob() const { return timer_; }
    void stopTimer() { timer_.stop(); }
    // The next tick no sooner than `milliseconds` from now (the task
    // database's pause), at the job's interval after.
    void holdTickFor(int milliseconds) { timer_.start(milliseconds); }
    int TickInterval() const { return tickIntervalMs_; }
    // The ticks' interval the settings ask for: TimerTick seconds, 10 when
    // the setting is not above 0.
    static int settingsTickIntervalMs();
    QDateTime FirstTick() const { return QDateTime::fromMSecsSinceEpoch(firstTickMs_); }
    // Out of the phases new jobs keep apart from (the job is gone or going).
    void leaveTickPhases();

    // --- the task's Files rows and the current file, which the search and
    // conversion steps read and write through their owner
    JobFiles& files() { return files_; }
    const JobFiles& files() const { return files_; }
    // What the import steps are handed at a call (a test takes a step alone
    // through it).
    ImportStepTools importTools();

    static inline const QString FollowUpMethod = QStringLiteral("Follow-up search of selected queries");

    // --- the steps, and the state each keeps of the job --------------------
    const JobSearchSteps& searchSteps() const { return *search_; }
    JobImportSteps& importSteps() { return *import_; }
    // A value of the task's search form (or `defaultValue`) for the current file.
    QString formValue(const QString& name, const QString& defaultValue) override;
    const JobSessionState& sessionState() const { return search_->sessionState(); }
    const SearchFormState& searchForm() const { return search_->searchForm(); }
    // The titles of later searches come from somewhere else (a sample
    // list's comments): the form's title template is no longer used.
    void dropTitleTemplate() override { search_->searchForm().TitleTemplate.clear(); }
    const SearchProgressState& searchProgress() const { return search_->searchProgress(); }
    WatchedFolderState& watchedFolders() { return import_->watchedFolders(); }
    VendorImportState& vendorImports() { return import_->vendorImports(); }

    // --- step controls for the search and conversion steps ----------------
    JobSession& Session();  // the job's server session, made on first use
    // Arms the timer for the job's next tick that has something to do.
    void TimerOn() override;
    // The wall clock was stepped while the job waited (negative: put back).
    void clockStepped(qint64 stepMs);
    void SetTimerInterval(int milliseconds);
    void setJob_searching(bool on) override { jobSearching_ = on ? True : False; }
    void setJob_processing(bool on) override { jobProcessing_ = on ? True : False; }
    void setJob_quanting(bool on) override { jobQuanting_ = on ? True : False; }
    void setJob_import_wiff(bool on) override { jobImportWiff_ = on ? True : False; }
    void setData_file(const QString& name) { dataFile_ = name; }
    QDateTime nextActionTime() const override { return NextActionTime.dateTime(); }
    // The watched-folder chooser decides the job's next due time, and a
    // change in a watched folder brings it forward.
    void setNextActionTime(const QDateTime& when) override;
    // Brings the next due tick forward (once it is later than now) from
    // outside the job's tick; nothing once the job is gone.
    std::function<void()> waker() override;
    bool firstRun() const override { return FirstRun != False; }
    // Whether this run still merges the task's data files: the task's
    // setting until the run merged them, or found them not to be merged
    // (one file, a merged list already made, a search submitted already).
    // The setting itself stays as the task row gave it.
    bool mergesDataFiles() override {
        if (!mergesDataFiles_) mergesDataFiles_ = settings_.merge_data_files != False;
        return *mergesDataFiles_;
    }
    void stopMerging() { mergesDataFiles_ = false; }

    // "PreTask", "PreSearch", "PostSearch" or "PostTask": true to go on, false
    // when the command failed with its halt flag and the task was cancelled,
    // nothing after an error (the caller stops).
    std::optional<bool> RunExternalAction(const QString& kind, const QString& resultFilePath = QString(),
                                          const QString& resultUrl = QString()) override;
    // The current file's peak list is ready (PeakListFile or PeakListText):
    // search it, or retire the file when it holds no data.
    // searchOrRetireCurrentFile(header, false) sends the peak list without the
    // stop-mass filter (a format the filter cannot read).
    // Done, or the failure of the current row gone, which the caller says as
    // its step's fault.
    platform::Done searchOrRetireCurrentFile(const QString& searchHeader, bool stopMassFilter = true) override;
    const QStringList& ActionPlaceholders() const { return actionPlaceholders_; }
    // The task's table, and the current file's placeholders (commands and
    // the search title use both).
    QList<PlaceholderEntry> actionPlaceholderEntries() const;
    QList<PlaceholderEntry> filePlaceholderEntries() const;

    // The size probe of one data item: 0 missing or empty, > 0 present and
    // free, < 0 present but held by another process (magnitude = size): one
    // that keeps it open under a lock that denies reading, or an advisory
    // lock that a reader would wait for.
    qint64 GetItemSize(const QString& localPath) override;

    // A column of the task's own row beyond its settings (Null when the row
    // or the column is missing), and storing one: false when it could not be
    // stored (the row helper said why) or the table lacks the column.
    QVariant taskRowValue(const QString& column) override;
    bool storeTaskRowValue(const QString& column, const QVariant& value) override;

    // What became of the task's files in this run: searched, or given up.
    // A problem of the current file's conversion, kept for its failure note.
    void noteFileProblem(bool isError, const QString& message) { fileTally_.noteProblem(isError, message); }
    // The file `fileNumber` counts among the task's failed files, for `reason`.
    void noteFileFailed(qint32 fileNumber, const QString& reason) { fileTally_.failed(fileNumber, reason); }
    // The current file is given up without a search (or its import failed):
    // it counts among the task's failed files, with the first problem its
    // conversion logged, else `fallback`. Its search abandoned: `fallback` is
    // the reason.
    enum class FileFailure { Conversion, SearchAbandoned };
    void noteCurrentFileFailed(const QString& fallback, FileFailure kind = FileFailure::Conversion);
    // The task database failed the job's step (a write it took none of, a
    // page it could not read): the job stays as its row shows it and tries
    // again later, once the database's pause is over (JobDatabaseWait.cpp).
    void retryAfterTheDatabase();
    // The same with the database's state as the caller read it.
    void retryAfterTheDatabase(const TaskDbFaultState& database) override;
    // A peak list made of the current file whose row the task database took
    // no write of (a lock, a full disk): kept, and recorded when the job
    // comes back to the file, rather than made again or the file taken for
    // one without data (JobImportContext.cpp).
    void keepPeakListToRecord(const QString& path) override;

    // A step's catch block. A fault of the task database as a whole is
    // thrown on (holdOnDatabaseFault), for the tick holds its step and waits
    // it out (Take_Action); any other is said in the event log under `code`
    // (with the data file, the task alone, or as a problem of the file's
    // conversion) and its words handed back.
    using FaultLog = StepFaultLog;
    static void holdOnDatabaseFault(const std::exception& e);
    QString stepFault(const std::exception& e, const QString& code, FaultLog where = FaultLog::DataFile) override;
    // The same, and the task pauses for it: its search no longer runs, and a
    // pause asked for is this one.
    void pauseForStepFault(const std::exception& e, const QString& code, FaultLog where = FaultLog::DataFile);
    // The same two for a step that met the current file's row gone (the
    // failure JobFiles hands back): as for that error thrown, but where the
    // task database holds the jobs, the job waits for it at once
    // (retryAfterTheDatabase) and nothing is said: no words then.
    std::optional<QString> stepFault(const platform::Failure& gone, const QString& code,
                                     FaultLog where = FaultLog::DataFile) override;
    void pauseForStepFault(const platform::Failure& gone, const QString& code, FaultLog where = FaultLog::DataFile);
    // True when the task database holds the jobs as the row was found gone
    // (its connection lost, its tables missing): the job waits for it.
    bool heldByTheDatabase(const platform::Failure& gone);
    // A tick's answer to an error no step trapped, and to the current row
    // gone where its step has no answer of its own: the job waits for a task
    // database that holds, else the error is said and the task pauses.
    void tickFault(const std::exception& e);
    void tickRowGone(const platform::Failure& gone) override;

    // False once the job was paused, cancelled or completed, or the service
    // shuts down: a step that waited with the event loop running stops then.
    bool mayGoOn() const override;
    // True while the job's tick (or a wait inside it) runs.
    bool inTick() const { return tickDepth_ > 0; }

protected:
    bool event(QEvent* e) override;

private:
    // The pause asked for (askPause), taken at the job's next step that can stop.
    qint16 PleasePause = 0;
    // --- what the search steps lead the job to (SearchStepOutcomes); the
    // steps reach these through that interface alone
    // The server answered the search's status poll without a status: said
    // once for the search and polled again at the growing pause, for as
    // long as it takes.
    void searchHasNoStatus(const QString& serverWords) override;
    // The results reply of the search that ended with `code` was not whole
    // (`failure` says what it is): said once, the task's note says why, and
    // the results are read again at the growing pause (or once the server's
    // fault is over), without asking the search's status again.
    void resultsNotWhole(qint16 code, const QString& failure) override;
    // How long the results of the search have not been whole, nothing while
    // they were.
    std::optional<qint64> resultsNotWholeMs() const override;
    // The search's end was read (or came otherwise): its wait is over.
    void resultsWhole() override;
    // It named the search's state again.
    void searchHasStatus() override;
    // A step got an answer that was not its document (a task id refused):
    // its next try waits the task's growing pause.
    void turnedAway() override { waits().ownPause.turnedAway(); }
    bool isRunning() const override { return status_ == common::TaskStatus::Running; }
    bool recordSearchInProject() override;
    void quantitateSearch() override;
    // A conversion gave the current file up (ImportStepOutcomes).
    void currentFileFailed(const QString& fallback) override { noteCurrentFileFailed(fallback); }
    // The current file's search ended: its row is released and the job goes on.
    void EndFileSearch() override;
    // The server no longer knows the current file's search: the file is
    // given up, and counts as failed for `reason`.
    void AbandonSearch(const QString& reason = QString());
    // The same news at a poll: the file is submitted again (twice at most)
    // before its search is abandoned.
    void SearchUnknownToServer(const QString& reason) override;
    // The current file's search has ended and its row was released: a
    // repeat it is due for is timed from now on the steady clock too.
    void noteRepeatDue() override;

    common::TaskSettings settings_;
    // The access-control user of the task: the host leaves it empty, and
    // the <gkr_user_name> placeholder with it.
    QString gkrUserName_;
    QDateTime created_;
    qint16 controlIndex_ = 0;
    qint16 jobSearching_ = 0;
    qint16 jobProcessing_ = 0;
    qint16 jobQuanting_ = 0;
    qint16 jobImportWiff_ = 0;
    // Repeats set in this run, by file number: the due time their row was
    // given, and the moment on the steady clock at which they are due.
    struct RepeatDue {
        QDateTime stored;
        qint64 steadyMs = 0;
    };
    std::map<qint32, RepeatDue> repeatsDue_;
    QString dataFile_;
    QString dataPath_;
    std::optional<common::ScheduleType> scheduleType_;
    std::optional<common::FollowUpInterval> fuInterval_;
    std::optional<common::TaskStatus> status_;
    QString importFilterName_;
    std::optional<common::ImportFilterIndex> importFilter_;
    QVariant peakListCache_;

    qint16 FirstRun = True;
    std::optional<bool> mergesDataFiles_;  // mergesDataFiles(), read from the settings at first use
    JobDueTime NextActionTime;

    friend class JobTickGuard;

    // The search's bookkeeping of the job's waits for its server.
    ServerWaitBook& waits() { return search_->search().waits(); }
    const ServerWaitBook& waits() const { return search_->search().waits(); }
    // What the search steps are handed at a call.
    SearchStepTools searchTools();

    // Step machine and its parts.
    void takeActionSteps();
    // One poll of the submitted search, unless the server's pause holds it off.
    void pollSearch();
    bool loginSteps();
    bool convertCurrentFile(QString& searchHeader);
    // The search of the current file that a run before submitted, polled:
    // true when there is one, nothing when the tick must end (the row gone).
    std::optional<bool> goOnWithSubmittedSearch();
    // The current file's sample number, counted first when its row has none:
    // nothing when the tick must end (said, or the task paused).
    std::optional<qint32> currentSample(bool wiff);
    // The current file's kept peak list recorded in its row: false while
    // the database still takes no write of it (the job holds, or pauses).
    bool recordKeptPeakList();
    bool keepsPeakListOfCurrentFile() const;
    bool storeCurrentRow();
    QString logStepFault(const QString& text, FaultLog where);
    void pauseForStepFault(const QString& text);
    void stopWithError(const QString& message);

    std::optional<bool> PrepareTask();
    // False when the tick must end: the row was gone (said, and the task paused).
    bool SetCurrentFile();
    void CompleteTask();
    void BuildPlaceholders();
    qint32 RunCommandLine(const QStringList& arguments, const QString& commandLine, bool wait);
    FileChoice NextBatchFile();
    bool NextFollowerFile();
    // What the current row's next_action says: due (at a time), done, or
    // nothing a row may hold (Null, or no date).
    enum class RowDue { Due, Done, NoDueTime };
    static RowDue rowDue(const JobFiles::Row& row);
    // A row that holds no due time is named once and counted among the
    // task's files not searched; it stays as it is.
    void noteRowWithoutDueTime(const JobFiles::Row& row);
    bool retireRow(JobFiles::Row& row, const QString& message);
    bool retireFailedRow(JobFiles::Row& row, const QString& message);
    void waitForWriter(const JobFiles::Row& row);
    // One row of the task's own list as the chooser meets it; `waiting`
    // set when its item is still being written.
    Walk chooseBatchRow(JobFiles::Row& row, bool takeAsStored, bool& waiting, bool& failed);
    // Ends a task that searched nothing because every file failed: status
    // "cancelled" (what every program reads as a task that cannot go on)
    // with the reason as its note.
    void endInError(const QString& note);
    // Positions taskRow_ on the job's own task row; false when it is gone.
    bool findTaskRow();
    // Holds still until the database takes writes again; said once (an
    // event line and the task's note) however often it is tried again.
    void waitForTheDatabase(const TaskDbFaultState& database);
    // The start of a tick: a status that waits to be written is written
    // first (true: the tick ends there), and the note of a wait that is
    // over goes.
    bool writeWaitingStatus();
    void keepPendingPause();
    // A step failed while the service's process is out of open files,
    // memory or threads: the task is not paused for it but waits (its note
    // says what for) and takes the step again once the process has them.
    // False when the process lacks nothing.
    bool holdForProcessResources();
    // The start of a tick of a job that waits for them: true while they are
    // still out (the tick ends there); their note goes once they are back.
    bool stillShortOfResources();
    // Something other than a file (a named pipe, a socket, a device) stands
    // at the parameter set: the task waits, said once, until it is a file.
    bool waitForParameterFile(const QString& parameterPath);
    // Before the next file is chosen: the rows of repeats this run set are
    // written again where a step of the wall clock made their time wrong.
    // False when the task database took no write (the job waits for it).
    bool keepRepeatsOnElapsedTime();
    void pause(const std::optional<PauseReason>& reason, NoteKind kind = NoteKind::Paused);
    // Logs a paused task's session out and forgets it.
    void endServerSession();
    void cancelLater(std::optional<common::TaskStatus> before);
    // Stores the current file's row once its search has ended and goes on:
    // paused when asked (or when the row cannot be stored), else next tick.
    void storeFileRowAndGoOn();
    // The job's task row alone: a job writes its status and answers through
    // it, so that no step re-reads the whole task table.
    platform::AdoRecordset taskRow_;
    void removeFromCollection();
    void log(short type, const QString& message, bool withDataFile = true) const;

    // Among the phases new jobs keep apart from, at the job's interval.
    void enterTickPhases();

    JobFileTally fileTally_;

    // How the requests of the job's tick get on: one that waits long is
    // named to the user (the event log once, the note while it waits).
    void serverWaitProgress(const platform::RequestProgress& progress);
    void endTickOfServerWaits();
    // Clears the task's note when it names a wait for the server; false
    // when the database took no write.
    bool clearServerWaitNote();
    // A step that needs the server is held while the server's pause after
    // a fault lasts (true: the tick ends there).
    bool keepsOffServer();
    // After a tick whose requests went through: a wait for the server that
    // was said ends.
    void noteServerAnswers();
    // A paused task waiting for its server: the server is tried, at growing
    // pauses, and the task resumed once it answers.
    void tryServerOfPausedTask();
    // Clears the task's note when it names a wait for its server; false
    // when the database took no write.
    bool clearServerFaultNote();
    void resumeTask(bool byUser);
    JobTimer timer_;
    int tickIntervalMs_ = 10000;
    qint64 firstTickMs_ = 0;  // job clock, since the epoch
    qint64 phaseInterval_ = 0;  // the interval the job's phase is kept under, 0 when none
    JobFiles files_;
    QStringList actionPlaceholders_;
    TaskStatusWriter statusWriter_;  // the task's status and note, and the note last written
    // A pause or cancel the task database took no write of: the job stays
    // "running" as its row says and writes it at its next tick.
    std::optional<common::TaskStatus> statusToWrite_;
    std::optional<PauseReason> pauseNoteToWrite_;  // the reason of that pause; none for the user's
    NoteKind pauseKindToWrite_ = NoteKind::Paused;
    bool waitingForDatabase_ = false;  // said, and noted on the task, until a tick finds the database writable
    QString parameterFileWait_;         // the note of that wait, until the file is one again
    bool waitingForResources_ = false;  // noted on the task, until a tick finds the process has them
    struct KeptPeakList {
        qint32 fileNumber = 0;
        QString path;
    };
    std::optional<KeptPeakList> peakListToRecord_;
    int tickDepth_ = 0;          // > 0 while a tick (or a wait in it) runs
    bool deletePending_ = false; // a deleteLater that came during a tick
    bool removed_ = false;       // out of JobCollection: no further step

    // The job's steps, with what they keep of it. They go first when the job
    // goes: a conversion it still runs ends, its folder watch closes.
    std::unique_ptr<JobSearchSteps> search_;
    std::unique_ptr<JobImportSteps> import_;
};

}  // namespace tavrelsvc
