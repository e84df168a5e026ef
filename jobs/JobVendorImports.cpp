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

QString recorded(const ImportStepTools& t, const QString& peakList) {
    if (peakList.isEmpty()) return QString();
    return storeJobPeakList(t, peakList).ok() ? peakList : QString();
}

}  // namespace

QString clsJob_ImportLcq(const ImportStepTools& t) {
    LcqImportRequest request;
    request.extractor = LcqPath;
    request.workspace = lcqWorkspace(TempFolder, t.settings.uID);
    request.dataPath = t.dataPath;
    request.dataFile = t.dataFile;
    request.options = t.settings.filter_options;
    request.outputPath = jobPeakListCacheFile(t);
    return recorded(t, importLcqFile(request, jobImportContext(t)));
}

QString clsJob_ImportVoyager(const ImportStepTools& t) {
    VoyagerImportRequest request;
    request.dataPath = t.dataPath;
    request.options = t.settings.filter_options;
    request.searchType = jobSearchType(t);
    request.outputPath = jobPeakListCacheFile(t);
    const VoyagerImportResult result = importVoyagerFile(request, jobImportContext(t));
    if (result.peakList.isEmpty()) return QString();
    t.files.setCurrentValue(QStringLiteral("file_comment"), result.comment);
    return recorded(t, result.peakList);
}

QString clsJob_ImportTS2Sorvex(const ImportStepTools& t) {
    TS2SorvexImportRequest request;
    request.descriptor = t.dataPath;
    request.options = t.settings.filter_options;
    request.searchType = jobSearchType(t);
    request.outputPath = jobPeakListCacheFile(t);
    request.workFolder = TempFolder;
    return recorded(t, importTS2SorvexDataset(request, jobImportContext(t)));
}

}  // namespace tavrelsvc
