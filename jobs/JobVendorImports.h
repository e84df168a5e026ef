#pragma once
// The job's side of the vendor import filters: each converts the job's current
// data file into the peak-list cache and records the made peak list in the
// current Files row. Each answers the peak list's path, or "" when there is
// none (the step machine's "no data" handling follows) or when it was refused
// (logged).
#include "convert/SampleList.h"
#include "platform/Result.h"

#include <QString>

namespace tavrelsvc {

struct ImportStepTools;

QString clsJob_ImportLcq(const ImportStepTools& t);
QString clsJob_ImportVoyager(const ImportStepTools& t);
QString clsJob_ImportTS2Sorvex(const ImportStepTools& t);

// The WIFF library's flag for "true", as its callers pass it.
inline constexpr qint16 kWiffTrue = -1;

// Pondrel: started (true, the job is busy) and polled once per tick.
bool clsJob_Pondrel(const ImportStepTools& t, qint32 sampleNumber, const QString& pondrelProgram);
void clsJob_SciexWiffService(const ImportStepTools& t);

// Sample lists: the rows of the samples. A retry after a failure half-way
// adds only the samples that have no row yet.
void clsJob_ExpandMassLynxSampleList(const ImportStepTools& t, SampleListReader& reader);
qint32 clsJob_ExpandWiffSamples(const ImportStepTools& t);
// Rows for samples 2 to count of the current row's file, each with the
// current row's name, comment, size and intermediate file; a sample that has
// a row already gets none. Whether the rows were stored (the cursor back on
// the current row either way), or the failure of the current row gone.
platform::Result<bool> addFurtherSampleRows(const ImportStepTools& t, qint32 count);
// Why a task pauses when those rows were not stored.
QString furtherSamplesNotStored();

}  // namespace tavrelsvc
