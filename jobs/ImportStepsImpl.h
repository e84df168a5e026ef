#pragma once
// The conversion steps the service gives its jobs: watched folders, the
// merging of peak lists, the vendor import filters (Quellmark among them) and
// sample lists. Each job has steps of its own (forAnotherJob); the watch
// options, the WIFF helper program and the sample-list reader are shared by
// all the steps made from the first, and a change to them reaches them all.
#include "convert/SampleList.h"
#include "jobs/JobSteps.h"
#include "jobs/JobWatchedFolders.h"

#include <memory>

namespace tavrelsvc {

class JobImportStepsImpl : public JobImportSteps {
public:
    explicit JobImportStepsImpl(WatchOptions options = {});

    // Steps of another job, sharing these steps' options, program and reader.
    std::unique_ptr<JobImportStepsImpl> forAnotherJob() const;

    bool NextMonitoredFile(clsJob& job) override;
    void CloseWatch(clsJob& job) override;
    bool MergePeakLists(clsJob& job) override;

    QString ImportLcq(clsJob& job) override;
    QString ImportVoyager(clsJob& job) override;
    QString ImportTS2Sorvex(clsJob& job) override;
    void ExpandMassLynxSampleList(clsJob& job) override;
    qint32 ExpandWiffSamples(clsJob& job) override;
    qint32 CreateNewQuellmarkEntries(clsJob& job) override;
    bool Pondrel(clsJob& job, qint32 sample) override;
    bool ImportQuellmark(clsJob& job, qint32 sample) override;
    void ReleaseQuellmarkObjects(clsJob& job) override;
    void ServiceQuellmark(clsJob& job) override;
    void QuellmarkQuantitateService(clsJob& job) override;
    void SciexWiffService(clsJob& job) override;

    // The WIFF helper program; by default "Pondrel" beside the running program.
    void setPondrelProgram(const QString& path) { setup_->pondrelProgram = path; }
    // The reader of MassLynx sample lists; by default mdbtools'.
    void setSampleListReader(std::shared_ptr<SampleListReader> reader) { setup_->sampleLists = std::move(reader); }

private:
    struct Setup {
        WatchOptions options;
        QString pondrelProgram;
        std::shared_ptr<SampleListReader> sampleLists;
    };
    explicit JobImportStepsImpl(std::shared_ptr<Setup> setup);

    std::shared_ptr<Setup> setup_;
};

}  // namespace tavrelsvc
