/*
 * Reads a Data Explorer data file through its automation application and writes the file's peaks
 * as a peak list. importVoyagerFile first opens the document to check the spectrum type against
 * the search type and to read the precursor, then closes it. If no precursor was read, it scans
 * the raw file for PSDParentIonMass. It then reopens the document, applies process() from the
 * filter options, takes the peak table and formats it with voyagerPeakListText. The result holds
 * the output path and a comment only when the written file passes PeakListSizeRule; on any failure
 * it stays empty.
 */
#include "convert/ImportVoyager.h"

#include "common/ParameterFile.h"
#include "convert/ImportLog.h"
#include "convert/PeakListCache.h"
#include "filteropts/NumberText.h"
#include "filteropts/OptionString.h"

#include <QFile>
#include <QHash>

#include <cmath>

namespace tavrelsvc {

namespace {

using namespace platform::automation;
using filteropts::numberText;

// PMF peak masses must lie strictly between these two bounds. An MS/MS precursor must lie between
// them inclusive, judged by absolute value.
constexpr double kLowestMass = 100;
constexpr double kHighestMass = 16000;
// The key is matched as raw bytes, and its last occurrence in the file is used.
const QByteArray kParentIonKey = QByteArrayLiteral("PSDParentIonMass=");

template <typename F>
void quietly(F&& call) {
    try {
        call();
    } catch (const std::exception&) {
    }
}

QByteArray text(double value) { return numberText(value).toLatin1(); }

// Halves to the even neighbour, as the classic rounding does.
double round4(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

// The document, or nothing when it cannot be opened or holds no spectrum (the
// warning is logged and whatever was opened is closed).
std::shared_ptr<DataExplorerDocument> openDocument(DataExplorerApplication& application, const QString& path,
                                                   const PeakListJobContext& job) {
    std::shared_ptr<DataExplorerDocument> document;
    bool usable = false;
    QString reason;
    try {
        document = application.OpenDocument(path);
        // A document with no collections is treated like one that failed to open.
        usable = document && document->CollectionCount() != 0;
    } catch (const std::exception& e) {
        // When the reason is empty, the warning ends after "file" with no colon.
        const auto* error = dynamic_cast<const platform::Error*>(&e);
        reason = error ? error->description() : QString::fromUtf8(e.what());
    }
    if (usable) return document;
    importLog(job, EventWarning,
              QStringLiteral("Cannot open Data Explorer file") + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    if (document) quietly([&] { document->Close(); });
    return nullptr;
}

// Processing as the options ask for it.
void process(DataExplorerDocument& document, const QStringList& fields) {
    using namespace filteropts;
    using namespace filteropts::voyager;
    const auto field = [&](int i) { return fields.value(i); };
    // The macro number is the MacroButton value plus one, so button 0 runs macro 1.
    if (yesNoOf(field(Macro))) document.RunAssignedMacro(static_cast<qint16>(integer16Of(field(MacroButton)) + 1));
    const auto view = document.SpecView();
    if (yesNoOf(field(Baseline))) view->CorrectBaseline();
    if (yesNoOf(field(Noise))) {
        const qint16 kind = integer16Of(field(NoiseFilter));
        const double parameter = readNumber(field(NoiseParam));
        // Choices 1 to 3 each store NoiseParam in their own setup property before filtering.
        // Choice 0 filters with no parameter, and any other value filters nothing.
        switch (kind) {
            case 0: view->FilterNoise(2); break;
            case 1: document.SpecSetup()->setNoiseFilterCoefficient(parameter); view->FilterNoise(1); break;
            case 2: document.SpecSetup()->setSmoothFilterWidth(parameter); view->FilterNoise(0); break;
            case 3: document.SpecSetup()->setNoiseReductionStdev(parameter); view->FilterNoise(3); break;
            default: break;  // no noise filtering
        }
    }
    const qint16 monoisotopic = integer16Of(field(Monoisotopic));
    const qint16 singleCharge = integer16Of(field(SingleCharge));
    // Peaks are filtered only when at least one of the two values is nonzero. Charge state 1 is
    // set along with the filter types that involve single charge.
    if (monoisotopic & singleCharge) {
        document.SpecSetup()->setPeakFilterType(18);
        document.SpecSetup()->setPeakFilterChargeState(1);
    } else if (monoisotopic) {
        document.SpecSetup()->setPeakFilterType(2);
    } else if (singleCharge) {
        document.SpecSetup()->setPeakFilterType(16);
        document.SpecSetup()->setPeakFilterChargeState(1);
    }
    if (monoisotopic || singleCharge) view->FilterPeaks();
}

QString firstChars(const QString& text, int count) { return text.left(count); }

}  // namespace

double psdParentIonMass(const QByteArray& fileBytes) {
    // Reads at most 10 bytes after the key as Latin-1 text. A missing key gives 0, which
    // importVoyagerFile treats as no value found.
    const qsizetype at = fileBytes.lastIndexOf(kParentIonKey);
    if (at < 0) return 0;
    return filteropts::readNumber(QString::fromLatin1(fileBytes.mid(at + kParentIonKey.size(), 10)));
}

QByteArray voyagerPeakListText(const DataExplorerPeakTable& peaks, qint32 count, bool msms, double precursor, bool all,
                               qint16 perInterval, double intervalWidth) {
    QByteArray out;
    // A count of zero or less gives empty output, without even a BEGIN IONS block.
    if (count <= 0) return out;
    // MS/MS output is a single BEGIN IONS to END IONS block, with charge 1+ and the precursor as
    // PEPMASS. PMF output is masses only.
    if (msms) out += "BEGIN IONS\r\nCHARGE=1+\r\nPEPMASS=" + text(precursor) + "\r\n";
    // Counted per interval that a peak falls in, however far out it lies: a
    // fragment beyond the usual mass range is selected by the same rule.
    QHash<qint64, int> counters;
    // Rows are walked from last to first, up to the smaller of count and the table size, so within
    // an interval the rows with the highest index are kept. Example: width 100, two per interval,
    // masses 1010, 1050 and 1090 in rows 0 to 2 all fall in interval 10; rows 2 and 1 are written
    // and row 0 is dropped.
    for (qint32 row = std::min<qint32>(count, qint32(peaks.size())) - 1; row >= 0; --row) {
        const QList<double>& peak = peaks[row];
        const double mass = peak.value(2), intensity = peak.value(3);
        // Only PMF drops masses at or below 100 or at or above 16000. MS/MS keeps every mass.
        if (!msms && !(mass > kLowestMass && mass < kHighestMass)) continue;
        // A zero width throws even when every peak is to be kept. importVoyagerFile catches it and
        // logs TVS1038. A table with no rows that pass the range test never reaches this check.
        if (intervalWidth == 0)
            throw platform::Error(platform::errnum::DivisionByZero, QStringLiteral("Division by zero"));
        // floor sends negative masses to negative intervals. Example: 150 / 100 gives interval 1.
        const qint64 interval = static_cast<qint64>(std::floor(mass / intervalWidth));
        if (!all) {
            int& counter = counters[interval];
            if (counter >= perInterval) continue;
            ++counter;
        }
        out += text(round4(mass));
        if (msms) {
            const double shown = round4(intensity);
            // Two spaces come before a non-negative intensity and one before a negative one, so
            // the digits line up behind the minus sign.
            out += (shown < 0 ? " " : "  ") + text(shown);
        }
        out += "\r\n";
    }
    // END IONS is followed by one blank line.
    if (msms) out += "END IONS\r\n\r\n";
    return out;
}

VoyagerImportResult importVoyagerFile(const VoyagerImportRequest& request, const PeakListJobContext& job) {
    using namespace filteropts;
    using namespace filteropts::voyager;
    VoyagerImportResult result;
    const FilterOptions options = readFilterOptions(kVoyager, request.options);
    if (options.replaced)
        importLog(job, EventWarning, QStringLiteral("Data Explorer import filter options are out of date, using defaults"));
    const auto field = [&](int i) { return options.fields.value(i); };
    // Every search type other than PMF is treated as MS/MS.
    const bool msms = request.searchType != common::ParamValue::Pmf;

    std::shared_ptr<DataExplorerApplication> application;
    try {
        application = platform::automation::create<DataExplorerApplication>();
    } catch (const std::exception&) {
        importLog(job, EventError, QStringLiteral("Failed to create DataExplorer.Application object"));
        return result;
    }
    // Failures to set these two properties are ignored.
    quietly([&] { application->setRestoreSettingsFromFile(yesNoOf(field(Process))); });
    quietly([&] { application->setEnableProcessingHistory(false); });

    std::shared_ptr<DataExplorerDocument> document = openDocument(*application, request.dataPath, job);
    if (!document) return result;
    qint16 type = 0;
    // The type stays 0 if it cannot be read. Types other than 1 to 4 pass both checks.
    quietly([&] { type = document->SpecView()->SpectrumType(); });
    const char* refusal = nullptr;
    if ((type == 3 || type == 4) && !msms) refusal = "Data file is MS/MS but search has been specified as PMF";
    if ((type == 1 || type == 2) && msms) refusal = "Data file is MS but search has been specified as MS/MS";
    if (refusal) {
        importLog(job, EventError, QString::fromLatin1(refusal));
        quietly([&] { document->Close(); });
        return result;
    }
    double precursor = 0;
    // If the setting cannot be read, precursor stays 0 and the raw file scan below supplies it.
    if (msms) quietly([&] { document->GetSetting(14, 0, precursor); });
    // The document is closed and released here, so the raw file is read while no document is open
    // and the second openDocument makes a new document object.
    quietly([&] { document->Close(); });
    document.reset();

    try {
        if (msms && precursor == 0) {
            QFile file(request.dataPath);
            // A file that cannot be opened throws, and the handler below logs it as TVS1038.
            if (!file.open(QIODevice::ReadOnly))
                throw platform::Error(platform::errnum::FileNotFound,
                                      QStringLiteral("File not found: ") + request.dataPath);
            precursor = psdParentIonMass(file.readAll());
        }
        if (msms && precursor == 0) {
            importLog(job, EventError, QStringLiteral("Cannot find value for PSDParentIonMass in Voyager file"));
            return result;
        }
        // Example: 99.5 is refused, while -500 passes because its absolute value is 500.
        if (msms && (std::fabs(precursor) < kLowestMass || std::fabs(precursor) > kHighestMass)) {
            importLog(job, EventError, QStringLiteral("PSDParentIonMass outside allowed range 100 to 16000 Da"));
            return result;
        }
        document = openDocument(*application, request.dataPath, job);
        if (!document) return result;

        process(*document, options.fields);
        DataExplorerPeakTable peaks;
        // The returned count limits how many rows are used. voyagerPeakListText also never reads
        // past the table's own size.
        const qint32 count = document->SpecView()->GetPeakData(7, 1, 0, 0, peaks);
        const QByteArray peakText = voyagerPeakListText(peaks, count, msms, precursor, yesNoOf(field(Intensity)),
                                                        integer16Of(field(IntensityNumber)),
                                                        readNumber(field(IntensityInterval)));
        PeakListOutput output(request.outputPath, job);
        // A closing CR LF is always added. When there is no peak text, the file holds just those 2
        // bytes and fails the size rule, which needs more than 3, so the result stays empty.
        output.write(peakText + "\r\n");
        output.close();
        if (PeakListSizeRule(request.outputPath)) {
            result.peakList = request.outputPath;
            const QString comments = document->SampleComments();
            // The sample name is used when the comments are empty. Either one is cut to its first
            // 255 characters.
            result.comment = firstChars(comments.isEmpty() ? document->SampleName() : comments, 255);
        }
    } catch (const std::exception& e) {
        importLogError(job, QStringLiteral("(TVS1038) "), e);
        // Clearing the result means a failure after peakList was set, for example while reading
        // the comments, still returns nothing.
        result = {};
    }
    // The document is closed on every path that reaches this point, including after an exception.
    if (document) quietly([&] { document->Close(); });
    return result;
}

}  // namespace tavrelsvc
