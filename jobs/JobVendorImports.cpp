// The synchronous vendor conversions of a job: Thermo RAW through the
// extractor program, Data Explorer and the 4000 Series export object.
#include "jobs/JobVendorImports.h"

#include "common/Preferences.h"
#include "common/UncName.h"
#include "convert/ImportLcq.h"
#include "convert/ImportTS2Sorvex.h"
#include "convert/ImportVoyager.h"
#include "jobs/JobImportContext.h"
#include "jobs/clsJob.h"
#include "servicecore/DbRows.h"
#include "servicecore/ServiceGlobals.h"

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// These conversions run in the job's tick: the current row gone is the
// tick's fault, and they give no peak list.
QString rowGone(clsJob& job, const platform::Failure& gone) {
    job.tickRowGone(gone);
    return QString();
}

QString recorded(clsJob& job, const QString& peakList) {
    if (peakList.isEmpty()) return QString();
    const platform::Done stored = storeJobPeakList(job, peakList);
    if (!stored && JobFiles::isRowGone(stored.failure())) return rowGone(job, stored.failure());
    return stored ? peakList : QString();
}

}  // namespace

QString clsJob_ImportLcq(clsJob& job) {
    LcqImportRequest request;
    request.extractor = LcqPath;
    request.workspace = lcqWorkspace(TempFolder, job.settings.uID);
    request.dataPath = job.Data_path();
    request.dataFile = job.Data_file();
    request.options = job.settings.filter_options;
    const platform::Result<QString> output = jobPeakListCacheFile(job);
    if (!output) return rowGone(job, output.failure());
    request.outputPath = *output;
    return recorded(job, importLcqFile(request, jobImportContext(job)));
}

QString clsJob_ImportVoyager(clsJob& job) {
    VoyagerImportRequest request;
    request.dataPath = job.Data_path();
    request.options = job.settings.filter_options;
    request.searchType = jobSearchType(job);
    const platform::Result<QString> output = jobPeakListCacheFile(job);
    if (!output) return rowGone(job, output.failure());
    request.outputPath = *output;
    const VoyagerImportResult result = importVoyagerFile(request, jobImportContext(job));
    if (result.peakList.isEmpty()) return QString();
    if (const platform::Done set = job.files().setCurrentValue(QStringLiteral("file_comment"), result.comment); !set)
        return rowGone(job, set.failure());
    return recorded(job, result.peakList);
}

QString clsJob_ImportTS2Sorvex(clsJob& job) {
    TS2SorvexImportRequest request;
    request.descriptor = job.Data_path();
    request.options = job.settings.filter_options;
    request.searchType = jobSearchType(job);
    const platform::Result<QString> output = jobPeakListCacheFile(job);
    if (!output) return rowGone(job, output.failure());
    request.outputPath = *output;
    request.workFolder = TempFolder;
    return recorded(job, importTS2SorvexDataset(request, jobImportContext(job)));
}

}  // namespace tavrelsvc
