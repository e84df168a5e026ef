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

bool JobImportStepsImpl::NextMonitoredFile() { return clsJob_NextMonitoredFile(servedJob(), setup_->options); }

void JobImportStepsImpl::CloseWatch() { clsJob_CloseWatch(servedJob()); }

bool JobImportStepsImpl::MergePeakLists() { return clsJob_MergePeakLists(servedJob()); }

QString JobImportStepsImpl::ImportLcq() { return clsJob_ImportLcq(servedJob()); }

QString JobImportStepsImpl::ImportVoyager() { return clsJob_ImportVoyager(servedJob()); }

QString JobImportStepsImpl::ImportTS2Sorvex() { return clsJob_ImportTS2Sorvex(servedJob()); }

void JobImportStepsImpl::ExpandMassLynxSampleList() { clsJob_ExpandMassLynxSampleList(servedJob(), *setup_->sampleLists); }

qint32 JobImportStepsImpl::ExpandWiffSamples() { return clsJob_ExpandWiffSamples(servedJob()); }

bool JobImportStepsImpl::Pondrel(qint32 sample) { return clsJob_Pondrel(servedJob(), sample, setup_->pondrelProgram); }

void JobImportStepsImpl::SciexWiffService() { clsJob_SciexWiffService(servedJob()); }

qint32 JobImportStepsImpl::CreateNewQuellmarkEntries() { return clsJob_CreateNewQuellmarkEntries(servedJob()); }

bool JobImportStepsImpl::ImportQuellmark(qint32 sample) { return clsJob_ImportQuellmark(servedJob(), sample); }

void JobImportStepsImpl::ReleaseQuellmarkObjects() { clsJob_ReleaseQuellmarkObjects(servedJob()); }

void JobImportStepsImpl::ServiceQuellmark() { clsJob_ServiceQuellmark(servedJob()); }

void JobImportStepsImpl::QuellmarkQuantitateService() { clsJob_QuellmarkQuantitateService(servedJob()); }

}  // namespace tavrelsvc
