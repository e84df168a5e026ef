#pragma once
// One data file of each kind the import filters take, over the formats of the
// project's stand-ins of the vendor components (tools/standins), so that each
// road of the README can be tried from the demo: a RAW file, a WIFF file of
// three samples, a Voyager file, a MassLynx sample list with its peak lists,
// a Quellmark data file with a processing-options file, and a 4000 Series
// data set in the store the stand-in's data browser offers.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace demo {

// Folder of the samples below the program folder's "samples" for each road.
inline const QString kRawSamples = QStringLiteral("thermo-raw");
inline const QString kWiffSamples = QStringLiteral("wiff");
inline const QString kVoyagerSamples = QStringLiteral("voyager");
inline const QString kMassLynxSamples = QStringLiteral("masslynx");
inline const QString kQuellmarkSamples = QStringLiteral("quellmark");
// The stand-in's data-set store (TAVREL_STANDIN_TS2SORVEX_STORE, scripts/demo-env.sh).
inline const QString kDatasetStore = QStringLiteral("4000-series");

// (path below "samples", contents), folders first in each path.
QList<QPair<QString, QByteArray>> importSamples();

// The import filters' options a new demo folder starts with, by setting name
// (TaskOptionsMassLynx, TaskOptionsQuellmark): the samples' peak-list folder
// and processing-options file below `samplesFolder`.
QList<QPair<QString, QString>> importSampleOptions(const QString& samplesFolder);

}  // namespace demo
