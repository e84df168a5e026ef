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

    bool NextMonitoredFile(const ImportStepTools& t) override;
    void CloseWatch(const ImportStepTools& t) override;
    bool MergePeakLists(const ImportStepTools& t) override;

    QString ImportLcq(const ImportStepTools& t) override;
    QString ImportVoyager(const ImportStepTools& t) override;
    QString ImportTS2Sorvex(const ImportStepTools& t) override;
    void ExpandMassLynxSampleList(const ImportStepTools& t) override;
    qint32 ExpandWiffSamples(const ImportStepTools& t) override;
    qint32 CreateNewQuellmarkEntries(const ImportStepTools& t) override;
    bool Pondrel(const ImportStepTools& t, qint32 sample) override;
    bool ImportQuellmark(const ImportStepTools& t, qint32 sample) override;
    void ReleaseQuellmarkObjects(const ImportStepTools& t) override;
    void ServiceQuellmark(const ImportStepTools& t) override;
    void QuellmarkQuantitateService(const ImportStepTools& t) override;
    void SciexWiffService(const ImportStepTools& t) override;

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
