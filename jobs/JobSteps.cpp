// The import steps of a job made without import steps of its own: every step
// logs that it is not available here and pauses the task, so the task waits,
// whole, for a service that has the step.
#include "jobs/JobSteps.h"

#include "jobs/clsJob.h"
#include "search/JobSession.h"
#include "servicecore/EventLog.h"

namespace tavrelsvc {

namespace {

void notAvailable(clsJob& job, const QString& what) {
    const QString reason = what + QStringLiteral(" is not available in this service program");
    modGlobal_WriteEventLog(EventError, job.settings.uID, job.settings.task_label, job.Data_file(), reason);
    job.PauseTask(PauseReason(reason));
}

class DefaultImportSteps final : public JobImportSteps {
public:
    bool NextMonitoredFile(clsJob& job) override {
        notAvailable(job, QStringLiteral("Watching folders"));
        return false;
    }
    void CloseWatch(clsJob&) override {}
    bool MergePeakLists(clsJob& job) override {
        notAvailable(job, QStringLiteral("Merging peak lists"));
        return false;
    }
    QString ImportLcq(clsJob& job) override { return unavailableImport(job); }
    QString ImportVoyager(clsJob& job) override { return unavailableImport(job); }
    QString ImportTS2Sorvex(clsJob& job) override { return unavailableImport(job); }
    void ExpandMassLynxSampleList(clsJob& job) override { unavailableImport(job); }
    qint32 ExpandWiffSamples(clsJob& job) override {
        unavailableImport(job);
        return 0;
    }
    qint32 CreateNewQuellmarkEntries(clsJob& job) override {
        unavailableImport(job);
        return 0;
    }
    bool Pondrel(clsJob& job, qint32) override {
        unavailableImport(job);
        return false;
    }
    bool ImportQuellmark(clsJob& job, qint32) override {
        unavailableImport(job);
        return false;
    }
    void ReleaseQuellmarkObjects(clsJob&) override {}
    void ServiceQuellmark(clsJob& job) override { unavailableImport(job); }
    void QuellmarkQuantitateService(clsJob& job) override { unavailableImport(job); }
    void SciexWiffService(clsJob& job) override { unavailableImport(job); }

private:
    static QString unavailableImport(clsJob& job) {
        notAvailable(job, QStringLiteral("The import filter \"") + job.import_filter() + QStringLiteral("\""));
        return QString();
    }
};

}  // namespace

JobSession& JobSearchSteps::session(const common::TaskSettings& settings) {
    if (!session_.server)
        session_.server = std::make_unique<JobSession>(settings.uID, settings.task_label, search_.serverUrl(),
                                                       settings.sorvex_user_id);
    return *session_.server;
}

std::unique_ptr<JobImportSteps> makeBuiltInImportSteps() { return std::make_unique<DefaultImportSteps>(); }

}  // namespace tavrelsvc
