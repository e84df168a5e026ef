// The synchronous vendor conversions of a job: Thermo RAW through the
// extractor program, Data Explorer and the 4000 Series export object.
#include "jobs/JobVendorImports.h"

#include "common/Preferences.h"
#include "common/UncName.h"
#include "convert/ImportLcq.h"
#include "convert/ImportTS2Sorvex.h"
#include "convert/ImportVoyager.h"
#include "jobs/JobImportContext.h"
#include "jobs/JobFiles.h"
#include "jobs/JobSteps.h"
#include "servicecore/DbRows.h"
#include "servicecore/ServiceGlobals.h"

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// These conversions run in the job's tick: the current row gone is the
// tick's fault, and they give no peak list.
QString rowGone(const ImportStepTools& t, const platform::Failure& gone) {
    // The job's tickRowGone handles the failure as the tick's own. The empty answer makes the
    // caller see no peak list.
    t.job.tickRowGone(gone);
    return QString();
}

// An empty path means the conversion made nothing, so nothing is stored. A store that fails
// because the row is gone becomes the tick's fault. Any other store failure also gives "", so only
// a path the row holds is returned.
QString recorded(const ImportStepTools& t, const QString& peakList) {
    if (peakList.isEmpty()) return QString();
    const platform::Done stored = storeJobPeakList(t, peakList);
    if (!stored && JobFiles::isRowGone(stored.failure())) return rowGone(t, stored.failure());
    return stored ? peakList : QString();
}

}  // namespace

// The extractor works in a per-task workspace under the temp folder. Any failure to get the row's
// cache file path is handled as the row gone, before anything is converted.
QString clsJob_ImportLcq(const ImportStepTools& t) {
    LcqImportRequest request;
    request.extractor = LcqPath;
    request.workspace = lcqWorkspace(TempFolder, t.settings.uID);
    request.dataPath = t.dataPath;
    request.dataFile = t.dataFile;
    request.options = t.settings.filter_options;
    const platform::Result<QString> output = jobPeakListCacheFile(t);
    if (!output) return rowGone(t, output.failure());
    request.outputPath = *output;
    return recorded(t, importLcqFile(request, jobImportContext(t)));
}

// The file comment is written to the row only when a peak list was made, and before that list is
// recorded. A failed comment write ends the import as the row gone, without recording the list.
QString clsJob_ImportVoyager(const ImportStepTools& t) {
    VoyagerImportRequest request;
    request.dataPath = t.dataPath;
    request.options = t.settings.filter_options;
    request.searchType = jobSearchType(t);
    const platform::Result<QString> output = jobPeakListCacheFile(t);
    if (!output) return rowGone(t, output.failure());
    request.outputPath = *output;
    const VoyagerImportResult result = importVoyagerFile(request, jobImportContext(t));
    if (result.peakList.isEmpty()) return QString();
    if (const platform::Done set = t.files.setCurrentValue(QStringLiteral("file_comment"), result.comment); !set)
        return rowGone(t, set.failure());
    return recorded(t, result.peakList);
}

// Here the data path is passed as the dataset's descriptor, and the conversion works in the temp
// folder.
QString clsJob_ImportTS2Sorvex(const ImportStepTools& t) {
    TS2SorvexImportRequest request;
    request.descriptor = t.dataPath;
    request.options = t.settings.filter_options;
    request.searchType = jobSearchType(t);
    const platform::Result<QString> output = jobPeakListCacheFile(t);
    if (!output) return rowGone(t, output.failure());
    request.outputPath = *output;
    request.workFolder = TempFolder;
    return recorded(t, importTS2SorvexDataset(request, jobImportContext(t)));
}

}  // namespace tavrelsvc
