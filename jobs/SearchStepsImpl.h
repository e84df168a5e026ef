#pragma once
// The search steps of the service: each member hands the job's values to the
// search functions (login, search form, submission, polling, results and
// follow-up) and carries the outcome out on the job. The host gives each of
// its jobs steps of its own (makeSearchSteps).
#include "jobs/JobSteps.h"

#include <memory>

namespace tavrelsvc {

class SearchStepsImpl final : public JobSearchSteps {
public:
    bool ServerReachable() override;
    bool SorvexLogin() override;
    bool CheckSessionPermitted() override;
    void FindTaskUser() override;
    void Logout() override;

    bool BuildSearchForm() override;
    QString GetFormValue(const QString& name, const QString& defaultValue) override;
    void BuildSearchTitle(const QString& searchHeader) override;
    void FilterStopMasses() override;
    void SubmitSearch() override;
    void SearchRunning() override;

private:
    void FollowUp(qint16 completionCode);
};

std::unique_ptr<JobSearchSteps> makeSearchSteps();

}  // namespace tavrelsvc
