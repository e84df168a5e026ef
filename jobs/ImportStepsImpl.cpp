#include "jobs/ImportStepsImpl.h"

#include "jobs/FolderWatchHub.h"
#include "jobs/JobMerge.h"
#include "jobs/JobQuellmark.h"
#include "jobs/JobVendorImports.h"

#include <QCoreApplication>

namespace tavrelsvc {

JobImportStepsImpl::JobImportStepsImpl(WatchOptions options)
    : setup_(std::make_shared<Setup>(Setup{std::move(options),
                                           QCoreApplication::applicationDirPath() + QStringLiteral("/Pondrel"),
                                           std::make_shared<MdbSampleListReader>()})) {
    if (setup_->options.changeNotifications && !setup_->options.hub)
        setup_->options.hub = std::make_shared<FolderWatchHub>();
}

JobImportStepsImpl::JobImportStepsImpl(std::shared_ptr<Setup> setup) : setup_(std::move(setup)) {}

std::unique_ptr<JobImportStepsImpl> JobImportStepsImpl::forAnotherJob() const {
    return std::unique_ptr<JobImportStepsImpl>(new JobImportStepsImpl(setup_));
}

bool JobImportStepsImpl::NextMonitoredFile(clsJob& job) { return clsJob_NextMonitoredFile(job, setup_->options); }

void JobImportStepsImpl::CloseWatch(clsJob& job) { clsJob_CloseWatch(job); }

bool JobImportStepsImpl::MergePeakLists(clsJob& job) { return clsJob_MergePeakLists(job); }

QString JobImportStepsImpl::ImportLcq(clsJob& job) { return clsJob_ImportLcq(job); }

QString JobImportStepsImpl::ImportVoyager(clsJob& job) { return clsJob_ImportVoyager(job); }

QString JobImportStepsImpl::ImportTS2Sorvex(clsJob& job) { return clsJob_ImportTS2Sorvex(job); }

void JobImportStepsImpl::ExpandMassLynxSampleList(clsJob& job) { clsJob_ExpandMassLynxSampleList(job, *setup_->sampleLists); }

qint32 JobImportStepsImpl::ExpandWiffSamples(clsJob& job) { return clsJob_ExpandWiffSamples(job); }

bool JobImportStepsImpl::Pondrel(clsJob& job, qint32 sample) { return clsJob_Pondrel(job, sample, setup_->pondrelProgram); }

void JobImportStepsImpl::SciexWiffService(clsJob& job) { clsJob_SciexWiffService(job); }

qint32 JobImportStepsImpl::CreateNewQuellmarkEntries(clsJob& job) { return clsJob_CreateNewQuellmarkEntries(job); }

bool JobImportStepsImpl::ImportQuellmark(clsJob& job, qint32 sample) { return clsJob_ImportQuellmark(job, sample); }

void JobImportStepsImpl::ReleaseQuellmarkObjects(clsJob& job) { clsJob_ReleaseQuellmarkObjects(job); }

void JobImportStepsImpl::ServiceQuellmark(clsJob& job) { clsJob_ServiceQuellmark(job); }

void JobImportStepsImpl::QuellmarkQuantitateService(clsJob& job) { clsJob_QuellmarkQuantitateService(job); }

}  // namespace tavrelsvc
