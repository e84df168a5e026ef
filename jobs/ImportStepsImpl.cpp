#include "jobs/ImportStepsImpl.h"

#include "jobs/FolderWatchHub.h"
#include "jobs/JobMerge.h"
#include "jobs/JobQuellmark.h"
#include "jobs/JobVendorImports.h"

#include <QCoreApplication>

namespace tavrelsvc {

// Builds the Setup shared by every job made from this one; the Pondrel program is looked for
// beside the executable, e.g. /opt/svc/bin/Pondrel for an application in /opt/svc/bin. A hub is
// created only when change notifications are on and none was supplied.
JobImportStepsImpl::JobImportStepsImpl(WatchOptions options)
    : setup_(std::make_shared<Setup>(Setup{std::move(options),
                                           QCoreApplication::applicationDirPath() + QStringLiteral("/Pondrel"),
                                           std::make_shared<MdbSampleListReader>()})) {
    if (setup_->options.changeNotifications && !setup_->options.hub)
        setup_->options.hub = std::make_shared<FolderWatchHub>();
}

JobImportStepsImpl::JobImportStepsImpl(std::shared_ptr<Setup> setup) : setup_(std::move(setup)) {}

// The copy shares the same Setup, so all jobs use one hub, one sample-list reader and one Pondrel
// path.
std::unique_ptr<JobImportStepsImpl> JobImportStepsImpl::forAnotherJob() const {
    return std::unique_ptr<JobImportStepsImpl>(new JobImportStepsImpl(setup_));
}

// Passes the shared options, hub included, so every job's folder watches go through the one hub.
bool JobImportStepsImpl::NextMonitoredFile(const ImportStepTools& t) { return clsJob_NextMonitoredFile(t, setup_->options); }

void JobImportStepsImpl::CloseWatch(const ImportStepTools& t) { clsJob_CloseWatch(t); }

bool JobImportStepsImpl::MergePeakLists(const ImportStepTools& t) { return clsJob_MergePeakLists(t); }

QString JobImportStepsImpl::ImportLcq(const ImportStepTools& t) { return clsJob_ImportLcq(t); }

QString JobImportStepsImpl::ImportVoyager(const ImportStepTools& t) { return clsJob_ImportVoyager(t); }

QString JobImportStepsImpl::ImportTS2Sorvex(const ImportStepTools& t) { return clsJob_ImportTS2Sorvex(t); }

// The reader in Setup is shared, not made per call or per job.
void JobImportStepsImpl::ExpandMassLynxSampleList(const ImportStepTools& t) { clsJob_ExpandMassLynxSampleList(t, *setup_->sampleLists); }

qint32 JobImportStepsImpl::ExpandWiffSamples(const ImportStepTools& t) { return clsJob_ExpandWiffSamples(t); }

// Runs the Pondrel program found at construction for the given sample.
bool JobImportStepsImpl::Pondrel(const ImportStepTools& t, qint32 sample) { return clsJob_Pondrel(t, sample, setup_->pondrelProgram); }

void JobImportStepsImpl::SciexWiffService(const ImportStepTools& t) { clsJob_SciexWiffService(t); }

// Each remaining step forwards to its clsJob_ function with the step tools alone.
qint32 JobImportStepsImpl::CreateNewQuellmarkEntries(const ImportStepTools& t) { return clsJob_CreateNewQuellmarkEntries(t); }

bool JobImportStepsImpl::ImportQuellmark(const ImportStepTools& t, qint32 sample) { return clsJob_ImportQuellmark(t, sample); }

void JobImportStepsImpl::ReleaseQuellmarkObjects(const ImportStepTools& t) { clsJob_ReleaseQuellmarkObjects(t); }

void JobImportStepsImpl::ServiceQuellmark(const ImportStepTools& t) { clsJob_ServiceQuellmark(t); }

void JobImportStepsImpl::QuellmarkQuantitateService(const ImportStepTools& t) { clsJob_QuellmarkQuantitateService(t); }

}  // namespace tavrelsvc
