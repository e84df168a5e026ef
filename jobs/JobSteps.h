#pragma once
// The steps a job's tick hands to the search (server session, search form,
// submission, polling) and to the conversion of data files (import filters,
// merging, watched folders, sample lists). The step machine calls them
// through these two interfaces. Each job is given steps of its own when it is
// made (the service host decides which); they keep the job's state of their
// part from tick to tick. A job made without search steps gets the service's
// (makeSearchSteps), so there is one login; one made without import steps
// gets the built-in ones, of which every step logs that it is not available
// and pauses the task, so no task is lost or marked done by a missing
// component.
//
// A step holds nothing of its job. The job hands a search step, at each
// call, what the step works with (SearchStepTools): the task's settings and
// facts, the Files list, the task's file tally, and the job's answers to what
// the step came to (SearchStepOutcomes: the timer, a pause, the end of the
// file's search ...). An import step is handed the same way what it converts
// with (ImportStepTools) and what it may lead the job to (ImportStepOutcomes).
#include "common/ImportFilters.h"
#include "common/TaskSettings.h"
#include "common/TaskVocabulary.h"
#include "jobs/JobImportState.h"
#include "jobs/JobSearch.h"
#include "jobs/JobSearchState.h"
#include "jobs/JobSessionState.h"
#include "jobs/PauseReason.h"
#include "platform/Result.h"
#include "servicecore/TaskStatusWriter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tavrelsvc {

class JobFiles;
class JobFileTally;
class JobSession;
struct TaskDbFaultState;

// What a search step may lead its job to. The job answers: it arms its
// timer, pauses, waits for its server or its database, ends the file's search.
class SearchStepOutcomes {
public:
    virtual void TimerOn() = 0;
    virtual void PauseTask(const PauseReason& reason) = 0;
    virtual void pauseAsAsked() = 0;
    // True when the step's fault is its server's: the task waits, running.
    virtual bool waitForServer(const QString& reason) = 0;
    virtual void turnedAway() = 0;
    virtual bool mayGoOn() const = 0;
    virtual bool isRunning() const = 0;
    virtual void setJob_searching(bool on) = 0;
    // The user's request to pause, which waits for the search's end.
    virtual bool pauseRequested() const = 0;
    virtual void dropPauseRequest() = 0;
    virtual void EndFileSearch() = 0;
    virtual void SearchUnknownToServer(const QString& reason) = 0;
    virtual void searchHasNoStatus(const QString& serverWords) = 0;
    virtual void searchHasStatus() = 0;
    virtual void resultsNotWhole(qint16 code, const QString& failure) = 0;
    virtual void resultsWhole() = 0;
    virtual std::optional<qint64> resultsNotWholeMs() const = 0;
    virtual void retryAfterTheDatabase(const TaskDbFaultState& database) = 0;
    virtual void noteRepeatDue() = 0;
    virtual void setStatusNote(const QString& note, NoteKind kind) = 0;
    virtual std::optional<bool> RunExternalAction(const QString& kind, const QString& resultFilePath,
                                                  const QString& resultUrl) = 0;
    // The search's status record into the current file's Quellmark project:
    // true when the project was saved.
    virtual bool recordSearchInProject() = 0;
    // The project's search completed: its quantitation starts.
    virtual void quantitateSearch() = 0;

protected:
    ~SearchStepOutcomes() = default;
};

// What a search step is handed at each call.
struct SearchStepTools {
    const common::TaskSettings& settings;
    const QString& dataFile;
    const QString& dataPath;
    std::optional<common::ImportFilterIndex> importFilter;
    std::optional<common::FollowUpInterval> fuInterval;
    QString peakListCache;
    const QStringList& actionPlaceholders;
    JobFiles& files;
    JobFileTally& tally;
    SearchStepOutcomes& job;
};

// Where a step's fault is said in the event log: with the data file, for
// the task alone, or as a problem of the file's conversion.
enum class StepFaultLog { DataFile, Task, Conversion };

// What an import step may lead its job to. The job answers: it arms its
// timer, pauses, takes the busy flag of a conversion that runs over several
// ticks, moves its next due time, goes on to the search of a converted file.
class ImportStepOutcomes {
public:
    virtual void TimerOn() = 0;
    virtual void PauseTask(const PauseReason& reason) = 0;
    virtual void pauseAsAsked() = 0;
    virtual bool mayGoOn() const = 0;
    // The user's request to pause, which a running conversion takes.
    virtual bool pauseRequested() const = 0;
    virtual void dropPauseRequest() = 0;
    // The busy flags of the conversions that run over several ticks.
    virtual qint16 Job_processing() const = 0;
    virtual void setJob_processing(bool on) = 0;
    virtual void setJob_quanting(bool on) = 0;
    virtual void setJob_import_wiff(bool on) = 0;
    // When the job's next step is due; a watched folder's chooser decides it.
    virtual QDateTime nextActionTime() const = 0;
    virtual void setNextActionTime(const QDateTime& when) = 0;
    // A function that brings the job's next due tick forward from outside
    // its tick (a change in a watched folder); it does nothing once the job
    // is gone.
    virtual std::function<void()> waker() = 0;
    virtual bool firstRun() const = 0;
    // Whether this run still merges the task's data files.
    virtual bool mergesDataFiles() = 0;
    // A value of the task's search form (or `defaultValue`) for the current file.
    virtual QString formValue(const QString& name, const QString& defaultValue) = 0;
    // Later titles come from a sample list's comments, not the form's template.
    virtual void dropTitleTemplate() = 0;
    // Filter options found out of date give way to these for the rest of the run.
    virtual void replaceFilterOptions(const QString& options) = 0;
    // The current file's peak list is ready: it is searched, or the file
    // retired. Done, or the failure of the current row gone, which the
    // step says as its fault.
    virtual platform::Done searchOrRetireCurrentFile(const QString& searchHeader, bool stopMassFilter) = 0;
    // A made peak list whose row the task database took no write of: kept,
    // and recorded when the job comes back to the file.
    virtual void keepPeakListToRecord(const QString& path) = 0;
    // The current file counts among the task's failed files, with the first
    // problem its conversion logged, else `fallback`.
    virtual void currentFileFailed(const QString& fallback) = 0;
    // A step's catch block: a fault of the task database as a whole is
    // thrown on, any other said under `code` and its words handed back.
    virtual QString stepFault(const std::exception& e, const QString& code, StepFaultLog where) = 0;
    // The same for the current file's row found gone (the failure JobFiles
    // hands back): nothing said, and no words, where the task database holds
    // the jobs; the job waits for it then.
    virtual std::optional<QString> stepFault(const platform::Failure& gone, const QString& code,
                                             StepFaultLog where) = 0;
    // The current file's row gone where the step has no answer of its own:
    // the tick's, as for an error no step trapped.
    virtual void tickRowGone(const platform::Failure& gone) = 0;
    // The size probe of one data item: 0 missing or empty, > 0 present and
    // free, < 0 present but held by another process (magnitude = size).
    virtual qint64 GetItemSize(const QString& localPath) = 0;
    // A column of the task's own row beyond its settings, and storing one.
    virtual QVariant taskRowValue(const QString& column) = 0;
    virtual bool storeTaskRowValue(const QString& column, const QVariant& value) = 0;

protected:
    ~ImportStepOutcomes() = default;
};

// What an import step is handed at each call: references to the job's
// own, which stay the job's.
struct ImportStepTools {
    const common::TaskSettings& settings;
    const QString& dataFile;
    const QString& dataPath;
    const QString& importFilter;  // the filter's name as stored
    std::optional<common::ScheduleType> scheduleType;
    QString peakListCache;
    QString serverUrl;
    // What the search steps keep that a conversion reads: the form's title
    // template and quantitation method, the search's status record and id.
    const SearchFormState& searchForm;
    const SearchProgressState& searchProgress;
    const JobSearch& search;
    JobFiles& files;
    JobFileTally& tally;
    // What the import steps keep of the job between its ticks.
    WatchedFolderState& watch;
    VendorImportState& vendor;
    ImportStepOutcomes& job;
};

class JobSearchSteps {
public:
    JobSearchSteps() = default;
    virtual ~JobSearchSteps() = default;
    JobSearchSteps(const JobSearchSteps&) = delete;
    JobSearchSteps& operator=(const JobSearchSteps&) = delete;

    // The job's login, search form and current search.
    JobSessionState& sessionState() { return session_; }
    const JobSessionState& sessionState() const { return session_; }
    SearchFormState& searchForm() { return form_; }
    SearchProgressState& searchProgress() { return progress_; }
    const SearchProgressState& searchProgress() const { return progress_; }
    JobSearch& search() { return search_; }
    const JobSearch& search() const { return search_; }
    // The job's server session, made on first use for the task's user.
    JobSession& session(const common::TaskSettings& settings);

    // Login of a job that has not logged in yet.
    virtual bool ServerReachable() = 0;                     // the server test
    virtual bool SorvexLogin(SearchStepTools& t) = 0;       // may set the session id
    virtual bool CheckSessionPermitted(SearchStepTools& t) = 0;  // not quiet
    virtual void FindTaskUser(SearchStepTools& t) = 0;      // fills the session's TaskUser
    // Completion and cancellation: ends the server session (reply ignored).
    virtual void Logout() = 0;

    // First run: builds the search form from the task's parameter set. False
    // when the form cannot be built (the step has logged why); the task pauses.
    virtual bool BuildSearchForm(SearchStepTools& t) = 0;
    // A value of the search form, or the default when the form has none.
    virtual QString GetFormValue(const SearchStepTools& t, const QString& name, const QString& defaultValue) = 0;
    // Sets the search's title from the form's title template (and the
    // current file's row): done, or the failure of that row gone.
    virtual platform::Done BuildSearchTitle(SearchStepTools& t, const QString& searchHeader) = 0;
    // Removes the stop masses from the current file's PeakListText.
    virtual void FilterStopMasses(SearchStepTools& t) = 0;
    // Submits the current file's search; decides about the timer and the
    // searching flag.
    virtual void SubmitSearch(SearchStepTools& t) = 0;
    // One poll of the submitted search (Job_searching is set); leaves through
    // TimerOn, PauseTask, AbandonSearch, EndFileSearch or the follow-up.
    virtual void SearchRunning(SearchStepTools& t) = 0;

private:
    JobSessionState session_;
    SearchFormState form_;
    SearchProgressState progress_;
    JobSearch search_;
};

class JobImportSteps {
public:
    JobImportSteps() = default;
    virtual ~JobImportSteps() = default;
    JobImportSteps(const JobImportSteps&) = delete;
    JobImportSteps& operator=(const JobImportSteps&) = delete;

    // The job's folder watch and its vendor conversions.
    WatchedFolderState& watchedFolders() { return watch_; }
    VendorImportState& vendorImports() { return vendor_; }

    // Watched folders: chooses the next row (see NextBatchFile for the
    // meaning of the answer); CloseWatch ends the folder's watch on cancel.
    virtual bool NextMonitoredFile(const ImportStepTools& t) = 0;
    virtual void CloseWatch(const ImportStepTools& t) = 0;

    // Merges the peak lists of every row into one new row. False when the
    // merge stopped (pause, shut-down) or its row was not stored.
    virtual bool MergePeakLists(const ImportStepTools& t) = 0;

    // Import filters: the peak-list path made for the current file, or "".
    virtual QString ImportLcq(const ImportStepTools& t) = 0;
    virtual QString ImportVoyager(const ImportStepTools& t) = 0;
    virtual QString ImportTS2Sorvex(const ImportStepTools& t) = 0;

    // Sample lists: expand the current file into rows of its own.
    virtual void ExpandMassLynxSampleList(const ImportStepTools& t) = 0;
    virtual qint32 ExpandWiffSamples(const ImportStepTools& t) = 0;          // the row's sample_number
    virtual qint32 CreateNewQuellmarkEntries(const ImportStepTools& t) = 0;  // the row's sample_number

    // Conversions that run over several ticks: True when started (the step
    // has set its busy flag).
    virtual bool Pondrel(const ImportStepTools& t, qint32 sampleNumber) = 0;
    virtual bool ImportQuellmark(const ImportStepTools& t, qint32 sampleNumber) = 0;
    virtual void ReleaseQuellmarkObjects(const ImportStepTools& t) = 0;

    // One poll of a busy conversion (its flag is set).
    virtual void ServiceQuellmark(const ImportStepTools& t) = 0;
    virtual void QuellmarkQuantitateService(const ImportStepTools& t) = 0;
    virtual void SciexWiffService(const ImportStepTools& t) = 0;

private:
    // Declared first: a conversion still running ends before the watch goes.
    WatchedFolderState watch_;
    VendorImportState vendor_;
};

// What a job is given when it is made: its own search and import steps. A
// search part left empty is the service's, an import part the built-in one.
struct JobParts {
    std::unique_ptr<JobSearchSteps> search;
    std::unique_ptr<JobImportSteps> import;
};

// How a host makes the parts of each new job.
using JobPartsMaker = std::function<JobParts()>;

// The built-in import steps: none is available.
std::unique_ptr<JobImportSteps> makeBuiltInImportSteps();

}  // namespace tavrelsvc
