#pragma once
// What a conversion of the job's current file takes from its tools: the
// event-log fields and the search form, the cache file of the current row,
// and storing a made peak list in that row.
#include "convert/PeakListFormats.h"
#include "platform/Result.h"

#include <QString>

namespace tavrelsvc {

struct ImportStepTools;

PeakListJobContext jobImportContext(const ImportStepTools& t);

// The search form's SEARCH, upper-cased ("MIS", "PMF" ...).
QString jobSearchType(const ImportStepTools& t);

// The cache file of the job's current data path (and the current row's
// sample number), or the failure of that row gone.
platform::Result<QString> jobPeakListCacheFile(const ImportStepTools& t,
                                               const QString& extension = QStringLiteral("qpl"));

// The current row's peak_list := the path in UNC form, and the row stored;
// its failure when the row is gone (JobFiles::isRowGone) or could not be
// stored (said by the row helper, or a fault of the database said once). A
// row the task database took no write of keeps its list in the job,
// recorded later.
platform::Done storeJobPeakList(const ImportStepTools& t, const QString& path);
// The reason of a pause for a converted list whose row was not stored.
QString peakListNotRecorded(const QString& path, const QString& problem);

// A peak list the service cannot write into the cache folder (its folder or
// file refuses the service's account): logged with the reason and the task
// paused, the file left to be done once the folder is mended.
void pauseForUnwritablePeakList(const ImportStepTools& t, const QString& reason);

// A file that gave no peak list is done, and counts among the task's failed
// files: the row's next_action := 0 and the next try after NoDataDelay. A
// row that cannot be stored pauses the task (the row helper has said why), so
// it never stays "running" with nothing to wake it. The row gone is the
// failure handed back, said by the caller as its step's fault.
platform::Done retireJobFile(const ImportStepTools& t);

}  // namespace tavrelsvc
