// Login, search form, title, stop masses and submission of a job's search.
// The login and the session id are the job's JobSession's: the steps ask it.
#include "jobs/SearchStepsImpl.h"

#include "common/UncName.h"
#include "jobs/JobClock.h"
#include "jobs/JobQuellmark.h"
#include "jobs/SearchStepsShared.h"
#include "jobs/JobFileTally.h"
#include "jobs/JobFiles.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/InetWait.h"
#include "search/JobSession.h"
#include "search/SearchForm.h"
#include "search/SearchSubmit.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServiceHttpGet.h"
#include "common/Preferences.h"
#include "servicecore/Probes.h"
#include "servicecore/SmallConversions.h"

#include <QFileInfo>

namespace tavrelsvc {

namespace searchsteps {

SearchJobContext contextOf(const SearchStepTools& t) {
    return SearchJobContext{t.settings.uID, t.settings.task_label, t.dataFile};
}

bool hasQuellmarkProject(const JobFiles& files) {
    return !files.file().QuellmarkProjectPath.isEmpty() && QFileInfo(files.file().QuellmarkProjectPath).isFile();
}

}  // namespace searchsteps

using namespace searchsteps;

std::unique_ptr<JobSearchSteps> makeSearchSteps() { return std::make_unique<SearchStepsImpl>(); }

bool SearchStepsImpl::ServerReachable() { return modGlobal_ProbeGetErrorScript(search().serverUrl()); }

bool SearchStepsImpl::SorvexLogin(SearchStepTools& t) { return session(t.settings).login(); }

bool SearchStepsImpl::CheckSessionPermitted(SearchStepTools& t) { return session(t.settings).loginPermitted(); }

void SearchStepsImpl::FindTaskUser(SearchStepTools& t) { session(t.settings).findTaskUser(); }

void SearchStepsImpl::Logout() {
    // Its reply is not read: it waits beside everything else (a cancel asked
    // by the host's poll too), and holds nothing of the job, which may be gone
    // before a slow server answers.
    const QString url = sessionState().logoutUrl();
    if (url.isEmpty()) return;
    platform::runBesideRequests([url] {
        QByteArray ignored;
        modGlobal_HttpGet(url, true, ignored);
    });
}

bool SearchStepsImpl::BuildSearchForm(SearchStepTools& t) {
    JobSearchSteps& steps = *this;
    SearchFormInput in;
    in.parameter_set = common::modUncName_GetLocalPathFromUnc(t.settings.parameter_set);
    in.import_filter = t.importFilter;
    in.sorvex_user_id = t.settings.sorvex_user_id;
    const JobSession& session = steps.session(t.settings);
    in.taskUserId = session.TaskUser ? session.TaskUser->user_id : session.ServerUserList.value(0).user_id;
    in.ActionPlaceholders = t.actionPlaceholders;
    in.multiSiteMods = QuellmarkMultiSiteMods;
    const auto built = buildSearchForm(in, contextOf(t));
    if (!built) return false;  // logged; the preparation pauses the task
    SearchFormState& form = steps.searchForm();
    form.SearchFormHead = built->SearchFormHead;
    form.TitleTemplate = built->TitleTemplate;
    form.QuantitationMethod = built->QuantitationMethod;
    return true;
}

QString SearchStepsImpl::GetFormValue(const SearchStepTools& t, const QString& name, const QString& defaultValue) {
    const QString value = getFormValue(name, platform::toCp1252(t.files.file().PeakListText), searchForm().SearchFormHead);
    return value.isEmpty() ? defaultValue : value;
}

platform::Done SearchStepsImpl::BuildSearchTitle(SearchStepTools& t, const QString& searchHeader) {
    JobSearchSteps& steps = *this;
    JobFiles& files = t.files;
    SearchFormState& form = steps.searchForm();
    SearchTitleInput in;
    in.SearchFormHead = form.SearchFormHead;
    in.TitleTemplate = form.TitleTemplate;
    in.ActionPlaceholders = t.actionPlaceholders;
    in.Data_file = t.dataFile;
    in.Data_path = t.dataPath;
    const platform::Result<Walk> read = files.visitCurrent([&in](const JobFiles::Row& row) {
        in.file_comment = row.value(QStringLiteral("file_comment"));
        in.peak_list = row.value(QStringLiteral("peak_list"));
        in.sample_number = row.value(QStringLiteral("sample_number"));
        return Walk::Stop;
    });
    if (!read) return read.failure();
    in.CurrentMethod = files.file().CurrentMethod;
    const auto built = buildSearchTitle(in, platform::toCp1252(searchHeader), contextOf(t));
    if (!built) {
        // The prefix of the previous file would send this file under that
        // file's name and title: with no prefix the submission refuses
        // ("No data to upload") and the task pauses.
        form.SearchFormPrefix.clear();
        return {};
    }
    steps.search().setTitle(built->Search_title);
    form.FileComment = built->FileComment;
    form.FileCommentFileNumber = files.number();
    form.SearchFormPrefix = built->SearchFormPrefix;
    return {};
}

void SearchStepsImpl::FilterStopMasses(SearchStepTools& t) {
    JobSearchSteps& steps = *this;
    QByteArray list = platform::toCp1252(t.files.file().PeakListText);
    filterStopMasses(list, steps.searchForm().SearchFormHead,
                     ProgramFolder + QLatin1Char('/') + kStopMassFileName, contextOf(t));
    t.files.file().PeakListText = platform::fromCp1252(list);
}

void SearchStepsImpl::SubmitSearch(SearchStepTools& t) {
    JobSearchSteps& steps = *this;
    SubmissionInput in;
    in.SearchFormPrefix = steps.searchForm().SearchFormPrefix;
    in.PeakListText = platform::toCp1252(t.files.file().PeakListText);
    in.PeakListFile = t.files.file().PeakListFile;
    in.CurrentMethodCode = t.files.file().CurrentMethodCode;
    in.task_sorvex_url = steps.search().serverUrl();
    in.Search_title = steps.search().title().toString();
    SubmitResult r = submitSearch(steps.session(t.settings), in, contextOf(t));
    bool rowStored = false;
    if (r.outcome == SubmitOutcome::Submitted) {
        // The search runs at the server: its task id goes into the file's
        // row, so that a restart polls it rather than submit it again.
        // A row that is gone, or any other error, pauses the task; a row the
        // database did not take was said, and the search is polled.
        std::optional<QString> fault;
        try {
            const platform::Result<bool> stored = t.files.storeSubmission(r.sorvex_task_id, in.Search_title);
            if (stored) rowStored = *stored;
            else fault = stored.failure().report(QStringLiteral("(TVS1035) "));
        } catch (const std::exception& e) {
            fault = platform::errorReport(QStringLiteral("(TVS1035) "), e);
        }
        if (fault) {
            r = {SubmitOutcome::Pause, r.sorvex_task_id, *fault};
            contextOf(t).log(EventError, r.failure);
        }
        if (rowStored) contextOf(t).log(EventInfo, QStringLiteral("Search submitted"));
    }
    switch (r.outcome) {
    case SubmitOutcome::Submitted: {
        const QDateTime now = clsJob_Now();
        steps.searchProgress().PendingNiceValue = static_cast<qint16>(-t.settings.search_priority);
        t.job.setJob_searching(true);
        steps.search().submitted(now);
        steps.search().setTaskId(r.sorvex_task_id);
        t.tally.searched(t.files.number());
        t.job.searchHasStatus();  // a new search: nothing of an earlier one is missing
        if (rowStored && hasQuellmarkProject(t.files)) {
            // A new search: nothing of the previous file's search reaches its entry.
            SearchStatusValues& status = steps.searchProgress().SearchStatusRecord;
            status = {};
            status.taskId = r.sorvex_task_id;
            status.title = in.Search_title;
            status.server = steps.search().serverUrl();
            status.statusMessage = QStringLiteral("Search submitted");
            status.submittedAt = modGlobal_IsoDateTimeNow(now);
            t.job.recordSearchInProject();
        }
        // Also when the row was not stored: the search runs at the server, so
        // the job polls it rather than stopping with its timer off.
        t.job.TimerOn();
        return;
    }
    case SubmitOutcome::TimerOn:
        steps.search().setTaskId(r.sorvex_task_id);
        // Nothing was sent: the server answered without a task id. Its
        // fault is waited for; any other answer is asked again only after
        // the task's growing pause, never at every tick.
        if (t.job.waitForServer(QStringLiteral("The search of ") + t.dataFile + QStringLiteral(" was not sent")))
            return;
        t.job.turnedAway();
        t.job.TimerOn();
        return;
    case SubmitOutcome::Wait:
        // No search runs for the file: the next try after the server's pause sends it again.
        t.job.setJob_searching(false);
        if (t.job.waitForServer(QStringLiteral("The search of ") + t.dataFile + QStringLiteral(" was not sent"))) return;
        // The task no longer runs (a stop, a cancel): nothing more to do.
        if (t.job.mayGoOn()) t.job.PauseTask(PauseReason(r.failure));
        return;
    case SubmitOutcome::Pause:
        t.job.setJob_searching(false);
        t.job.dropPauseRequest();
        t.job.PauseTask(PauseReason(r.failure));
        return;
    }
}

}  // namespace tavrelsvc
