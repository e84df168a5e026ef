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
#include "jobs/JobFileTally.h"
#include "jobs/JobFiles.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"
#include "search/FollowUp.h"
#include "search/JobSession.h"
#include "search/SearchPoll.h"

#include "servicecore/OutageLog.h"
#include "servicecore/Probes.h"
#include "servicecore/ServerWaits.h"


namespace tavrelsvc {

using namespace searchsteps;

namespace {

// The comment of the current row as it was before the submission wrote the
// title over it; a job restarted since then has only the row's value.
QString currentFileComment(JobSearchSteps& steps, SearchStepTools& t) {
    const SearchFormState& form = steps.searchForm();
    JobFiles& files = t.files;
    if (form.FileCommentFileNumber == files.number()) return form.FileComment;
    // A row gone has no comment: the search's end is said without it.
    const platform::Result<QVariant> comment = files.currentValue(QStringLiteral("file_comment"));
    return comment ? comment->toString() : QString();
}

// The job's "PostSearch" command, once for a search. Its outcome does not
// change the search's end: the result is real. A halt that cancelled the
// task is seen by the caller.
void runPostSearch(JobSearchSteps& steps, SearchStepTools& t, const SearchResultsRecord& record) {
    QString& ranFor = steps.searchProgress().PostSearchRanFor;
    if (!steps.search().taskId().isEmpty() && ranFor == steps.search().taskId()) return;
    t.job.RunExternalAction(QStringLiteral("PostSearch"), record.file, record.resultUrl);
    ranFor = steps.search().taskId();
}

// The search's end read, and carried out as the follow-up's answer says:
// the wait before a refused search goes again, the "PostSearch" command
// between the result and what is written of it.
FollowUpResult followUp(JobSearchSteps& steps, SearchStepTools& t, qint16 code, const FollowUpInput& in,
                        std::optional<SearchStepsImpl::KeptSearchEnd>& kept) {
    // Read once: what the task database could not take a moment ago is
    // stored now, and the search's command has run already.
    if (kept && kept->sorvexTaskId == in.sorvex_task_id && kept->code == code) {
        SearchRead read = std::exchange(kept, std::nullopt)->read;
        FollowUpResult r = carryOutFollowUp(t.files, steps.session(t.settings), code, in, read, contextOf(t));
        if (r.outcome == FollowUpOutcome::WaitForDatabase)
            kept = SearchStepsImpl::KeptSearchEnd{in.sorvex_task_id, code, std::move(read)};
        return r;
    }
    kept.reset();
    SearchEnd end = readSearchEnd(steps.session(t.settings), code, in, contextOf(t));
    // Results that stayed not whole for long are given up: the file gets an
    // error result that says what the reply lacks, and the task goes on.
    bool givenUpNow = false;
    if (const FollowUpResult* unread = std::get_if<FollowUpResult>(&end)) {
        if (unread->outcome == FollowUpOutcome::EndFileSearch)
            common::modGlobal_WaitSeconds(unread->waitSeconds, [&t] { return !t.job.mayGoOn(); });
        if (unread->outcome != FollowUpOutcome::NotWhole) return *unread;
        const std::optional<qint64> waited = t.job.resultsNotWholeMs();
        if (!waited || *waited < serverWaits().notWholeMs) return *unread;
        contextOf(t).log(EventError, unread->failure + QStringLiteral(" for %1: the file gets an error result")
                                                           .arg(OutageLog::span(*waited)));
        end = givenUp(*unread, *waited);
        givenUpNow = true;
    }
    SearchRead& read = std::get<SearchRead>(end);
    if (read.postSearch) runPostSearch(steps, t, read.record);
    const SearchRead unstored = read;
    FollowUpResult r = carryOutFollowUp(t.files, steps.session(t.settings), code, in, std::move(read), contextOf(t));
    if (r.outcome == FollowUpOutcome::WaitForDatabase && !givenUpNow)
        kept = SearchStepsImpl::KeptSearchEnd{in.sorvex_task_id, code, unstored};
    // A project learns that the search gave no results, whatever its code.
    if (givenUpNow) r.quellmarkStatus = r.result.title;
    return r;
}

}  // namespace

namespace searchsteps {

void settleFollowUp(JobSearchSteps& steps, SearchStepTools& t, qint16 code, const FollowUpResult& r) {
    if (r.outcome == FollowUpOutcome::EndFileSearch || r.outcome == FollowUpOutcome::Done) t.job.resultsWhole();
    switch (r.outcome) {
    case FollowUpOutcome::NotWhole:
        // The search stays the job's; its results are read again later.
        t.job.resultsNotWhole(code, r.failure);
        return;
    case FollowUpOutcome::EndFileSearch:
        if (!t.job.mayGoOn()) {
            // Shut down (or stopped) during the wait: the row keeps its task
            // id, so the next start polls the refused search and retries it.
            t.job.setJob_searching(false);
            return;
        }
        t.job.EndFileSearch();
        return;
    case FollowUpOutcome::Done:
        if (!r.repeatRefused.isEmpty()) {
            // Said beside the task's status now, and with its end.
            t.tally.notRepeated(r.repeatRefused);
            t.job.setStatusNote(r.repeatRefused, NoteKind::Other);
        }
        t.job.noteRepeatDue();
        t.job.setJob_searching(false);
        if (t.job.pauseRequested()) {
            t.job.dropPauseRequest();
            if (t.job.isRunning()) t.job.pauseAsAsked();
        } else {
            t.job.TimerOn();
        }
        return;
    case FollowUpOutcome::WaitForDatabase:
        // Still searching: a pause asked for meanwhile waits for the search's end.
        t.job.retryAfterTheDatabase(r.database);
        return;
    case FollowUpOutcome::Pause:
        t.job.setJob_searching(false);
        // The results could not be read for a fault of the server: the next
        // tick, once the server answers, reads them again.
        if (!t.job.pauseRequested() && t.job.waitForServer(QStringLiteral("The results of search ") + steps.search().taskId() +
                                                                QStringLiteral(" could not be read")))
            return;
        t.job.dropPauseRequest();
        if (t.job.isRunning()) t.job.PauseTask(PauseReason(r.failure));  // a task its command cancelled stays cancelled
        return;
    }
}

}  // namespace searchsteps

void SearchStepsImpl::SearchRunning(SearchStepTools& t) {
    JobSearchSteps& steps = *this;
    SearchPollInput in;
    in.task_sorvex_url = steps.search().serverUrl();
    in.sorvex_task_id = steps.search().taskId();
    in.sinceSubmittedMs = steps.search().msSinceSubmitted();
    in.PendingNiceValue = steps.searchProgress().PendingNiceValue;
    in.PleasePause = t.job.pauseRequested();
    // A search whose results were not whole is over at the server: its
    // results are read again, its status is not asked again.
    if (const std::optional<qint16> code = steps.search().resultsAwaited(); code && !in.PleasePause) return FollowUp(t, *code);
    const PollResult r = pollSearch(steps.session(t.settings), in, contextOf(t));
    steps.searchProgress().PendingNiceValue = r.PendingNiceValue;
    if (r.hasStatus) t.job.searchHasStatus();
    if (!r.statusMessage.isEmpty() && hasQuellmarkProject(t.files)) {
        steps.searchProgress().SearchStatusRecord.statusMessage = r.statusMessage;
        t.job.recordSearchInProject();
    }
    switch (r.outcome) {
    case PollOutcome::Pause:
        t.job.setJob_searching(false);
        t.job.dropPauseRequest();
        t.job.pauseAsAsked();  // the poll pauses only for the user's request
        return;
    case PollOutcome::RearmTimer:
        t.job.TimerOn();
        return;
    case PollOutcome::AbandonSearch:
        t.job.SearchUnknownToServer(r.statusMessage);
        return;
    case PollOutcome::EndFileSearch:
        t.job.EndFileSearch();
        return;
    case PollOutcome::FollowUp:
        FollowUp(t, r.completionCode);
        return;
    case PollOutcome::WaitForServer:
        // The search goes on at the server: polled again once it takes requests.
        if (!t.job.waitForServer(QStringLiteral("The status of search ") + steps.search().taskId() + QStringLiteral(" could not be asked")))
            t.job.TimerOn();
        return;
    case PollOutcome::NoStatus:
        t.job.searchHasNoStatus(r.serverWords);
        return;
    case PollOutcome::LoginRefused:
        // A login the server refuses is a pause, as at the task's first step;
        // the search goes on at the server and is polled after the resume.
        t.job.setJob_searching(false);
        t.job.dropPauseRequest();
        t.job.PauseTask(PauseReason(r.serverWords));
        return;
    }
}

void SearchStepsImpl::FollowUp(SearchStepTools& t, qint16 completionCode) {
    JobSearchSteps& steps = *this;
    FollowUpInput in;
    in.settings = t.settings;
    in.fu_interval = t.fuInterval;
    in.task_sorvex_url = steps.search().serverUrl();
    in.sorvex_task_id = steps.search().taskId();
    in.Peak_list_cache = t.peakListCache;
    in.file_number = t.files.number();
    in.FileComment = currentFileComment(steps, t);
    in.storedPeakList = t.files.file().StoredPeakList;
    in.PeakListFile = t.files.file().PeakListFile;
    in.row.uID = t.settings.uID;
    in.row.Data_path = t.dataPath;
    in.row.Search_title = steps.search().title().toString();
    in.row.Job_submitted = steps.search().submittedAt();
    in.row.auto_print = t.settings.auto_print != 0;
    in.row.QuellmarkProjectPath = hasQuellmarkProject(t.files) ? t.files.file().QuellmarkProjectPath : QString();
    in.row.now = clsJob_Now();
    in.row.sorvex_task_id = steps.search().taskId();
    // The intermediate file of a per-query follow-up is written into the
    // task's cache folder, which no conversion may have made yet.
    if (!in.Peak_list_cache.isEmpty()) platform::makeSharedPath(in.Peak_list_cache);

    using common::searchcode::TooManySearches;
    qint16 code = completionCode;
    SearchStatusValues& status = steps.searchProgress().SearchStatusRecord;
    // The project shows the refusal while the service waits to submit again.
    if (code == TooManySearches && hasQuellmarkProject(t.files)) {
        status.statusMessage = QStringLiteral("Too many searches running");
        status.errorCode = code;
        t.job.recordSearchInProject();
    }
    const FollowUpResult r = followUp(steps, t, code, in, keptSearchEnd_);
    if (code != TooManySearches && !r.quellmarkStatus.isEmpty() && hasQuellmarkProject(t.files)) {
        status.statusMessage = r.quellmarkStatus;
        status.errorCode = code;
        status.resultsFile = r.result.resultFile;
        // The Quellmark program imports only a search the project knows is complete.
        if (t.job.recordSearchInProject() && r.quellmarkStatus == u"Search complete" && QuellmarkResultImport)
            t.job.quantitateSearch();
    }

    settleFollowUp(steps, t, code, r);
}

}  // namespace tavrelsvc
