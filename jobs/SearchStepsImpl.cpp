// Login, search form, title, stop masses and submission of a job's search.
// The login and the session id are the job's JobSession's: the steps ask it.
#include "jobs/SearchStepsImpl.h"

#include "common/UncName.h"
#include "jobs/JobClock.h"
#include "jobs/JobQuellmark.h"
#include "jobs/SearchStepsShared.h"
#include "jobs/clsJob.h"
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

SearchJobContext contextOf(const clsJob& job) {
    return SearchJobContext{job.settings.uID, job.settings.task_label, job.Data_file()};
}

bool hasQuellmarkProject(const clsJob& job) {
    return !job.files().file().QuellmarkProjectPath.isEmpty() && QFileInfo(job.files().file().QuellmarkProjectPath).isFile();
}

}  // namespace searchsteps

using namespace searchsteps;

std::unique_ptr<JobSearchSteps> makeSearchSteps() { return std::make_unique<SearchStepsImpl>(); }

bool SearchStepsImpl::ServerReachable(clsJob& job) { return modGlobal_ProbeGetErrorScript(job.task_sorvex_url); }

bool SearchStepsImpl::SorvexLogin(clsJob& job) { return job.Session().login(); }

bool SearchStepsImpl::CheckSessionPermitted(clsJob& job) { return job.Session().loginPermitted(); }

void SearchStepsImpl::FindTaskUser(clsJob& job) { job.Session().findTaskUser(); }

void SearchStepsImpl::Logout(clsJob& job) {
    // Its reply is not read: it waits beside everything else (a cancel asked
    // by the host's poll too), and holds nothing of the job, which may be gone
    // before a slow server answers.
    const QString url = job.sessionState().logoutUrl();
    if (url.isEmpty()) return;
    platform::runBesideRequests([url] {
        QByteArray ignored;
        modGlobal_HttpGet(url, true, ignored);
    });
}

bool SearchStepsImpl::BuildSearchForm(clsJob& job) {
    SearchFormInput in;
    in.parameter_set = common::modUncName_GetLocalPathFromUnc(job.settings.parameter_set);
    in.import_filter = job.importFilter();
    in.sorvex_user_id = job.settings.sorvex_user_id;
    const JobSession& session = job.Session();
    in.taskUserId = session.TaskUser ? session.TaskUser->user_id : session.ServerUserList.value(0).user_id;
    in.ActionPlaceholders = job.ActionPlaceholders();
    in.multiSiteMods = QuellmarkMultiSiteMods;
    const auto built = clsJob_BuildSearchForm(in, contextOf(job));
    if (!built) return false;  // logged; the preparation pauses the task
    SearchFormState& form = job.searchForm();
    form.SearchFormHead = built->SearchFormHead;
    form.TitleTemplate = built->TitleTemplate;
    form.QuantitationMethod = built->QuantitationMethod;
    return true;
}

QString SearchStepsImpl::GetFormValue(clsJob& job, const QString& name, const QString& defaultValue) {
    const QString value = clsJob_GetFormValue(name, platform::toCp1252(job.files().file().PeakListText), job.searchForm().SearchFormHead);
    return value.isEmpty() ? defaultValue : value;
}

void SearchStepsImpl::BuildSearchTitle(clsJob& job, const QString& searchHeader) {
    JobFiles& files = job.files();
    SearchFormState& form = job.searchForm();
    SearchTitleInput in;
    in.SearchFormHead = form.SearchFormHead;
    in.TitleTemplate = form.TitleTemplate;
    in.ActionPlaceholders = job.ActionPlaceholders();
    in.Data_file = job.Data_file();
    in.Data_path = job.Data_path();
    in.file_comment = files.currentValue(QStringLiteral("file_comment"));
    in.peak_list = files.currentValue(QStringLiteral("peak_list"));
    in.sample_number = files.currentValue(QStringLiteral("sample_number"));
    in.CurrentMethod = files.file().CurrentMethod;
    const auto built = clsJob_BuildSearchTitle(in, platform::toCp1252(searchHeader), contextOf(job));
    if (!built) {
        // The prefix of the previous file would send this file under that
        // file's name and title: with no prefix the submission refuses
        // ("No data to upload") and the task pauses.
        form.SearchFormPrefix.clear();
        return;
    }
    job.setSearch_title(built->Search_title);
    form.FileComment = built->FileComment;
    form.FileCommentFileNumber = files.number();
    form.SearchFormPrefix = built->SearchFormPrefix;
}

void SearchStepsImpl::FilterStopMasses(clsJob& job) {
    QByteArray list = platform::toCp1252(job.files().file().PeakListText);
    clsJob_FilterStopMasses(list, job.searchForm().SearchFormHead,
                            ProgramFolder + QLatin1Char('/') + kStopMassFileName, contextOf(job));
    job.files().file().PeakListText = platform::fromCp1252(list);
}

void SearchStepsImpl::SubmitSearch(clsJob& job) {
    SubmissionInput in;
    in.SearchFormPrefix = job.searchForm().SearchFormPrefix;
    in.PeakListText = platform::toCp1252(job.files().file().PeakListText);
    in.PeakListFile = job.files().file().PeakListFile;
    in.CurrentMethodCode = job.files().file().CurrentMethodCode;
    in.task_sorvex_url = job.task_sorvex_url;
    in.Search_title = job.Search_title().toString();
    SubmitResult r = clsJob_SubmitSearch(job.Session(), in, contextOf(job));
    bool rowStored = false;
    if (r.outcome == SubmitOutcome::Submitted) {
        // The search runs at the server: its task id goes into the file's
        // row, so that a restart polls it rather than submit it again.
        try {
            rowStored = job.files().storeSubmission(r.sorvex_task_id, in.Search_title);
        } catch (const std::exception& e) {
            r = {SubmitOutcome::Pause, r.sorvex_task_id, platform::errorReport(QStringLiteral("(TVS1035) "), e)};
            contextOf(job).log(EventError, r.failure);
        }
        if (rowStored) contextOf(job).log(EventInfo, QStringLiteral("Search submitted"));
    }
    switch (r.outcome) {
    case SubmitOutcome::Submitted: {
        const QDateTime now = clsJob_Now();
        job.searchProgress().PendingNiceValue = static_cast<qint16>(-job.settings.search_priority);
        job.setJob_searching(true);
        job.setJob_submitted(now);
        job.sorvex_task_id = r.sorvex_task_id;
        job.fileTally().searched(job.files().number());
        job.searchHasStatus();  // a new search: nothing of an earlier one is missing
        if (rowStored && hasQuellmarkProject(job)) {
            // A new search: nothing of the previous file's search reaches its entry.
            SearchStatusValues& status = job.searchProgress().SearchStatusRecord;
            status = {};
            status.taskId = r.sorvex_task_id;
            status.title = in.Search_title;
            status.server = job.task_sorvex_url;
            status.statusMessage = QStringLiteral("Search submitted");
            status.submittedAt = modGlobal_IsoDateTimeNow(now);
            clsJob_UpdateQuellmarkProjectStatus(job);
        }
        // Also when the row was not stored: the search runs at the server, so
        // the job polls it rather than stopping with its timer off.
        job.TimerOn();
        return;
    }
    case SubmitOutcome::TimerOn:
        job.sorvex_task_id = r.sorvex_task_id;
        // Nothing was sent: the server answered without a task id. Its
        // fault is waited for; any other answer is asked again only after
        // the task's growing pause, never at every tick.
        if (job.waitForServer(QStringLiteral("The search of ") + job.Data_file() + QStringLiteral(" was not sent")))
            return;
        job.turnedAway();
        job.TimerOn();
        return;
    case SubmitOutcome::Wait:
        // No search runs for the file: the next try after the server's pause sends it again.
        job.setJob_searching(false);
        if (job.waitForServer(QStringLiteral("The search of ") + job.Data_file() + QStringLiteral(" was not sent"))) return;
        // The task no longer runs (a stop, a cancel): nothing more to do.
        if (job.mayGoOn()) job.PauseTask(PauseReason(r.failure));
        return;
    case SubmitOutcome::Pause:
        job.setJob_searching(false);
        job.PleasePause = clsJob::False;
        job.PauseTask(PauseReason(r.failure));
        return;
    }
}

}  // namespace tavrelsvc
