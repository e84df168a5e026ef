#include "DemoSamples.h"

#include "common/ImportFilters.h"
#include "common/UncName.h"

namespace demo {

namespace {

// One WIFF sample block: a sample header, an msms line and a "result"-prefixed spectrum whose
// PEPMASS is 700 + 11·i followed by ".5", so i = 2 gives 722.5.
QByteArray wiffSample(int i) {
    const QByteArray n = QByteArray::number(i);
    return "sample Sample " + n + "\nmsms 1\nresult BEGIN IONS\nresult TITLE=WIFF sample " + n + "\nresult PEPMASS=" +
           QByteArray::number(700 + 11 * i) + ".5\nresult CHARGE=2+\nresult 150.5 20\nresult 260.25 35\n"
           "result END IONS\n";
}

// Two scans numbered firstScan and firstScan + 1, at times 30 and 60, with the scan number
// repeated inside the fields; firstScan 11 gives "scan 11 30 611.5 2 111:5 211:7".
QByteArray quellmarkSample(const char* name, int firstScan) {
    QByteArray s = QByteArray("sample ") + name + "\nstatus finished 1\n";
    for (int i = 0; i < 2; ++i) {
        const QByteArray id = QByteArray::number(firstScan + i);
        s += "scan " + id + " " + QByteArray::number(30 * (i + 1)) + " 6" + id + ".5 2 1" + id + ":5 2" + id + ":7\n";
    }
    return s;
}

}  // namespace

// Each path is a kind's folder constant followed by a file name, taken relative to the samples
// folder; the folders are made by the caller before writing.
QList<QPair<QString, QByteArray>> importSamples() {
    const QString raw = kRawSamples + QStringLiteral("/demo-run.raw");
    const QString wiff = kWiffSamples + QStringLiteral("/demo-three-samples.wiff");
    const QString voyager = kVoyagerSamples + QStringLiteral("/demo-psd.dat");
    return {
        {raw, "# Tavrel stand-in RAW file\nspectrum 7 1001.5 2\n400.25 20\n520.5 35\nspectrum 9 1201.5 2\n500.5 30\n"
              "610.75 12\n"},
        {wiff, "# Tavrel stand-in WIFF file\n" + wiffSample(1) + wiffSample(2) + wiffSample(3)},
        {voyager, "# Tavrel stand-in Voyager file\nspectrum-type 3\nprecursor 1234.5678\nname Demo PSD\n"
                  "peak 612.5 70\npeak 300.25 15\n"},
        {kMassLynxSamples + QStringLiteral("/demo-batch.spl"),
         "# Tavrel stand-in sample list\ntable ANALYSIS\n\"FILE_NAME\",\"Text\"\n\"liver_01\",\"first\"\n"
         "\"liver_02\",\"second\"\n"},
        {kMassLynxSamples + QStringLiteral("/pkl/liver_01.pkl"), "445.5 1000 2\r\n200.1 5\r\n310.2 9\r\n"},
        {kMassLynxSamples + QStringLiteral("/pkl/liver_02.pkl"), "545.5 1000 2\r\n300.1 5\r\n410.4 7\r\n"},
        {kQuellmarkSamples + QStringLiteral("/demo-run.qmd"),
         "# Tavrel stand-in Quellmark data\n" + quellmarkSample("A", 1) + quellmarkSample("B", 11)},
        {kQuellmarkSamples + QStringLiteral("/demo-processing.opt"), "stand-in settings"},
        {kDatasetStore + QStringLiteral("/DemoRun.txt"),
         "# Tavrel stand-in 4000 Series dataset\nBEGIN IONS\nTITLE=dataset DemoRun\nPEPMASS=880.5\n210.5 40\n"
         "330.25 22\nEND IONS\n"},
        // What the stand-in's data browser answers: this one data set, chosen.
        {kDatasetStore + QStringLiteral("/data-browser.txt"), "DemoRun:44:12:False:MSMS\n"},
    };
}

// The options are built from the absolute samplesFolder because the settings must name the real
// files, not paths relative to "samples".
QList<QPair<QString, QString>> importSampleOptions(const QString& samplesFolder) {
    QString quellmark = common::builtInImportFilterOptions(common::FilterQuellmark);
    const QString optionsFile = samplesFolder + QLatin1Char('/') + kQuellmarkSamples + QStringLiteral("/demo-processing.opt");
    // Everything before the first comma of the built-in Quellmark options is replaced by the UNC
    // path of the .opt file, so "X,0,0,…" becomes "<UNC path>,0,0,…" and the other fields are
    // kept.
    quellmark = common::modUncName_GetUncPath(optionsFile) + quellmark.mid(quellmark.indexOf(QLatin1Char(',')));
    return {
        {common::importFilterOptionsSetting(common::FilterMassLynx),
         common::modUncName_GetUncPath(samplesFolder + QLatin1Char('/') + kMassLynxSamples + QStringLiteral("/pkl"))},
        {common::importFilterOptionsSetting(common::FilterQuellmark), quellmark},
    };
}

}  // namespace demo
