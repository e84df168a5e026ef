// One poll of a job's submitted search and the end of that search: results,
// result row, the "PostSearch" command and the follow-up decision.
#include "jobs/SearchStepsImpl.h"

#include "common/ProcessHelpers.h"
#include "common/ServerCodes.h"
#include "common/TaskVocabulary.h"
#include "jobs/FollowUpChange.h"
#include "jobs/JobClock.h"
#include "jobs/JobQuellmark.h"
#include "jobs/SearchStepsShared.h"
#include "jobs/clsJob.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"
#include "search/FollowUp.h"
#include "search/JobSession.h"
#include "search/SearchPoll.h"

#include "servicecore/Probes.h"


namespace tavrelsvc {

using namespace searchsteps;

namespace {

bool isRunning(const clsJob& job) { return job.taskStatus() == common::TaskStatus::Running; }

// The comment of the current row as it was before the submission wrote the
// title over it; a job restarted since then has only the row's value.
QString currentFileComment(clsJob& job) {
    const SearchFormState& form = job.searchForm();
    JobFiles& files = job.files();
    if (form.FileCommentFileNumber == files.number()) return form.FileComment;
    return files.toCurrent() ? files.currentValue(QStringLiteral("file_comment")).toString() : QString();
}

// The job's "PostSearch" command, once for a search. Its outcome does not
// change the search's end: the result is real. A halt that cancelled the
// task is seen by the caller.
void runPostSearch(clsJob& job, const SearchResultsRecord& record) {
    QString& ranFor = job.searchProgress().PostSearchRanFor;
    if (!job.sorvex_task_id.isEmpty() && ranFor == job.sorvex_task_id) return;
    job.RunExternalAction(QStringLiteral("PostSearch"), record.file, record.resultUrl);
    ranFor = job.sorvex_task_id;
}

// The search's end read, and carried out as the follow-up's answer says:
// the wait before a refused search goes again, the "PostSearch" command
// between the result and what is written of it.
FollowUpResult followUp(clsJob& job, qint16 code, const FollowUpInput& in) {
    FollowUpResult r = readSearchEnd(job.Session(), code, in, contextOf(job));
    if (r.outcome == FollowUpOutcome::EndFileSearch)
        common::modGlobal_WaitSeconds(r.waitSeconds, [&job] { return !job.mayGoOn(); });
    if (r.outcome != FollowUpOutcome::Read) return r;
    if (r.postSearch) runPostSearch(job, r.record);
    return carryOutFollowUp(job.files(), job.Session(), code, in, std::move(r), contextOf(job));
}

}  // namespace

namespace searchsteps {

void settleFollowUp(clsJob& job, qint16 code, const FollowUpResult& r) {
    switch (r.outcome) {
    case FollowUpOutcome::EndFileSearch:
        if (!job.mayGoOn()) {
            // Shut down (or stopped) during the wait: the row keeps its task
            // id, so the next start polls the refused search and retries it.
            job.setJob_searching(false);
            return;
        }
        job.EndFileSearch();
        return;
    case FollowUpOutcome::Done:
        job.noteRepeatDue();
        job.setJob_searching(false);
        if (job.PleasePause) {
            job.PleasePause = clsJob::False;
            if (isRunning(job)) job.pauseAsAsked();
        } else {
            job.TimerOn();
        }
        return;
    case FollowUpOutcome::WaitForDatabase:
        // Still searching: a pause asked for meanwhile waits for the search's end.
        job.retryAfterTheDatabase(r.database);
        return;
    case FollowUpOutcome::Read:
        // Every search's end read is carried out to one of the outcomes
        // above or below: one left "read" is a fault of the service itself,
        // said as one. The task pauses as for any error of the follow-up:
        // the row keeps its search, which a resume reads again.
        job.setJob_searching(false);
        job.PleasePause = clsJob::False;
        contextOf(job).log(EventError, platform::internalErrorReport(
                                           QStringLiteral("(TVS1025) "),
                                           QStringLiteral("the end of search %1 (code %2) was read but not carried out")
                                               .arg(job.sorvex_task_id)
                                               .arg(code)));
        if (isRunning(job)) job.PauseTask(PauseReason(QStringLiteral("The end of search ") + job.sorvex_task_id +
                                                      QStringLiteral(" was not carried out; the event log says why")));
        return;
    case FollowUpOutcome::Pause:
        job.setJob_searching(false);
        // The results could not be read for a fault of the server: the next
        // tick, once the server answers, reads them again.
        if (!job.PleasePause && job.waitForServer(QStringLiteral("The results of search ") + job.sorvex_task_id +
                                                                QStringLiteral(" could not be read")))
            return;
        job.PleasePause = clsJob::False;
        if (isRunning(job)) job.PauseTask(PauseReason(r.failure));  // a task its command cancelled stays cancelled
        return;
    }
}

}  // namespace searchsteps

void SearchStepsImpl::SearchRunning(clsJob& job) {
    SearchPollInput in;
    in.task_sorvex_url = job.task_sorvex_url;
    in.sorvex_task_id = job.sorvex_task_id;
    in.sinceSubmittedMs = job.msSinceSubmitted();
    in.PendingNiceValue = job.searchProgress().PendingNiceValue;
    in.PleasePause = job.PleasePause != clsJob::False;
    const PollResult r = clsJob_SearchRunning(job.Session(), in, contextOf(job));
    job.searchProgress().PendingNiceValue = r.PendingNiceValue;
    if (r.hasStatus) job.searchHasStatus();
    if (!r.statusMessage.isEmpty() && hasQuellmarkProject(job)) {
        job.searchProgress().SearchStatusRecord.statusMessage = r.statusMessage;
        clsJob_UpdateQuellmarkProjectStatus(job);
    }
    switch (r.outcome) {
    case PollOutcome::Pause:
        job.setJob_searching(false);
        job.PleasePause = clsJob::False;
        job.pauseAsAsked();  // the poll pauses only for the user's request
        return;
    case PollOutcome::RearmTimer:
        job.TimerOn();
        return;
    case PollOutcome::AbandonSearch:
        job.SearchUnknownToServer(r.statusMessage);
        return;
    case PollOutcome::EndFileSearch:
        job.EndFileSearch();
        return;
    case PollOutcome::FollowUp:
        FollowUp(job, r.completionCode);
        return;
    case PollOutcome::WaitForServer:
        // The search goes on at the server: polled again once it takes requests.
        if (!job.waitForServer(QStringLiteral("The status of search ") + job.sorvex_task_id + QStringLiteral(" could not be asked")))
            job.TimerOn();
        return;
    case PollOutcome::NoStatus:
        job.searchHasNoStatus(r.serverWords);
        return;
    case PollOutcome::LoginRefused:
        // A login the server refuses is a pause, as at the task's first step;
        // the search goes on at the server and is polled after the resume.
        job.setJob_searching(false);
        job.PleasePause = clsJob::False;
        job.PauseTask(PauseReason(r.serverWords));
        return;
    }
}

void SearchStepsImpl::FollowUp(clsJob& job, qint16 completionCode) {
    FollowUpInput in;
    in.settings = job.settings;
    in.fu_interval = job.fuInterval();
    in.task_sorvex_url = job.task_sorvex_url;
    in.sorvex_task_id = job.sorvex_task_id;
    in.Peak_list_cache = job.Peak_list_cache().toString();
    in.file_number = job.files().number();
    in.FileComment = currentFileComment(job);
    in.storedPeakList = job.files().file().StoredPeakList;
    in.PeakListFile = job.files().file().PeakListFile;
    in.row.uID = job.settings.uID;
    in.row.Data_path = job.Data_path();
    in.row.Search_title = job.Search_title().toString();
    in.row.Job_submitted = job.Job_submitted();
    in.row.auto_print = job.settings.auto_print != clsJob::False;
    in.row.QuellmarkProjectPath = hasQuellmarkProject(job) ? job.files().file().QuellmarkProjectPath : QString();
    in.row.now = clsJob_Now();
    // The intermediate file of a per-query follow-up is written into the
    // task's cache folder, which no conversion may have made yet.
    if (!in.Peak_list_cache.isEmpty()) platform::makeSharedPath(in.Peak_list_cache);

    using common::searchcode::TooManySearches;
    qint16 code = completionCode;
    SearchStatusValues& status = job.searchProgress().SearchStatusRecord;
    // The project shows the refusal while the service waits to submit again.
    if (code == TooManySearches && hasQuellmarkProject(job)) {
        status.statusMessage = QStringLiteral("Too many searches running");
        status.errorCode = code;
        clsJob_UpdateQuellmarkProjectStatus(job);
    }
    const FollowUpResult r = followUp(job, code, in);
    if (code != TooManySearches && !r.quellmarkStatus.isEmpty() && hasQuellmarkProject(job)) {
        status.statusMessage = r.quellmarkStatus;
        status.errorCode = code;
        status.resultsFile = r.result.resultFile;
        // The Quellmark program imports only a search the project knows is complete.
        if (clsJob_UpdateQuellmarkProjectStatus(job) && r.quellmarkStatus == u"Search complete" && QuellmarkResultImport)
            clsJob_QuellmarkQuantitateInit(job);
    }

    settleFollowUp(job, code, r);
}

}  // namespace tavrelsvc
