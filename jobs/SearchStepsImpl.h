#pragma once
// The search steps of the service: each member hands the job's values to the
// search functions (login, search form, submission, polling, results and
// follow-up) and tells the job the outcome. The host gives each of
// its jobs steps of its own (makeSearchSteps).
#include "jobs/JobSteps.h"
#include "search/FollowUp.h"

#include <memory>
#include <optional>

namespace tavrelsvc {

class SearchStepsImpl final : public JobSearchSteps {
public:
    bool ServerReachable() override;
    bool SorvexLogin(SearchStepTools& t) override;
    bool CheckSessionPermitted(SearchStepTools& t) override;
    void FindTaskUser(SearchStepTools& t) override;
    void Logout() override;

    bool BuildSearchForm(SearchStepTools& t) override;
    QString GetFormValue(const SearchStepTools& t, const QString& name, const QString& defaultValue) override;
    platform::Done BuildSearchTitle(SearchStepTools& t, const QString& searchHeader) override;
    void FilterStopMasses(SearchStepTools& t) override;
    void SubmitSearch(SearchStepTools& t) override;
    void SearchRunning(SearchStepTools& t) override;

    // The end of a search read from the server whose rows the task database
    // could not take: stored from here once it can, never read again.
    struct KeptSearchEnd {
        QString sorvexTaskId;
        qint16 code = 0;
        SearchRead read;
    };

private:
    void FollowUp(SearchStepTools& t, qint16 completionCode);

    std::optional<KeptSearchEnd> keptSearchEnd_;
};

std::unique_ptr<JobSearchSteps> makeSearchSteps();

}  // namespace tavrelsvc
