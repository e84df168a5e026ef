// The import steps of a job made without import steps of its own: every step
// logs that it is not available here and pauses the task, so the task waits,
// whole, for a service that has the step.
#include "jobs/JobSteps.h"

#include "jobs/clsJob.h"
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
    bool NextMonitoredFile() override {
        clsJob& job = servedJob();
        notAvailable(job, QStringLiteral("Watching folders"));
        return false;
    }
    void CloseWatch() override {}
    bool MergePeakLists() override {
        clsJob& job = servedJob();
        notAvailable(job, QStringLiteral("Merging peak lists"));
        return false;
    }
    QString ImportLcq() override { return unavailableImport(servedJob()); }
    QString ImportVoyager() override { return unavailableImport(servedJob()); }
    QString ImportTS2Sorvex() override { return unavailableImport(servedJob()); }
    void ExpandMassLynxSampleList() override { unavailableImport(servedJob()); }
    qint32 ExpandWiffSamples() override {
        clsJob& job = servedJob();
        unavailableImport(job);
        return 0;
    }
    qint32 CreateNewQuellmarkEntries() override {
        clsJob& job = servedJob();
        unavailableImport(job);
        return 0;
    }
    bool Pondrel(qint32) override {
        clsJob& job = servedJob();
        unavailableImport(job);
        return false;
    }
    bool ImportQuellmark(qint32) override {
        clsJob& job = servedJob();
        unavailableImport(job);
        return false;
    }
    void ReleaseQuellmarkObjects() override {}
    void ServiceQuellmark() override { unavailableImport(servedJob()); }
    void QuellmarkQuantitateService() override { unavailableImport(servedJob()); }
    void SciexWiffService() override { unavailableImport(servedJob()); }

private:
    static QString unavailableImport(clsJob& job) {
        notAvailable(job, QStringLiteral("The import filter \"") + job.import_filter() + QStringLiteral("\""));
        return QString();
    }
};

}  // namespace

std::unique_ptr<JobImportSteps> makeBuiltInImportSteps() { return std::make_unique<DefaultImportSteps>(); }

}  // namespace tavrelsvc
