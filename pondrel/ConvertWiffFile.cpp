/*
 * Converts one sample, or every sample, of a WIFF raw file into a peak-list text file through the
 * WIFF library's automation objects. modGlobal_ConvertWiffFile asks the file info whether the data
 * is MS or MS/MS and makes the matching exporter. It builds the processing parameters either from
 * library-format options, checked against the loaded library's version, or from the analyst option
 * string. It then opens the output in the shared cache folder and writes each exporter result as
 * one CP-1252 line ended by CRLF. A refused conversion returns false; bad input and write failures
 * throw platform::Error.
 */
#include "pondrel/ConvertWiffFile.h"

#include "common/ParameterFile.h"
#include "common/WiffLibraryVersion.h"
#include "filteropts/NumberText.h"
#include "filteropts/OptionString.h"
#include "platform/AutomationComponents.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/SharedFile.h"
#include "pondrel/PondrelStartUp.h"

#include <QFile>

namespace pondrel {

namespace {

using namespace platform::automation;
using filteropts::integer16Of;
using filteropts::readNumber;
using filteropts::yesNoOf;

// The option fields, read one at a time and in order, so a short string stops
// at the first field it lacks (after the setters before it were called).
class Fields {
public:
    // An empty text gives no fields at all, so every subscript throws; any other text is split by
    // the analyst layout.
    explicit Fields(const QString& text)
        : fields_(text.isEmpty() ? QStringList() : filteropts::splitOptions(filteropts::kAnalyst, text)) {}
    const QString& operator[](int i) const {
        // A field past the end throws SubscriptOutOfRange instead of reading as an empty string.
        if (i >= fields_.size())
            throw platform::Error(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        return fields_[i];
    }

private:
    QStringList fields_;
};

// Any field read can throw, and the setters called before it have already run by then. With
// newerAnalyst the survey and centroid height and merge-distance fields are skipped, and the last
// field sets deisotoping instead of smoothing.
WiffParametersPtr analystParameters(const WiffConversion& c) {
    using namespace filteropts::analyst;
    const auto parameters = create<WiffProcessingParameters>();
    parameters->SetInfoFromRegistry();
    const Fields f(c.options);
    // Charge states 1 to 4 read the fields Charge1 to Charge1+3, so charge 3 reads Charge1+2.
    for (int charge = 1; charge <= 4; ++charge)
        parameters->setDefaultChargeStates(static_cast<qint16>(charge), integer16Of(f[Charge1 + charge - 1]));
    if (!c.newerAnalyst) {
        parameters->setDDESurveyHtPerc(readNumber(f[IDASurveyHeightPerc]));
        parameters->setDDESurveyMergeDist(readNumber(f[IDASurveyMergeDist]));
    }
    parameters->setMSMSAveNeedXPeaks(integer16Of(f[MSMSAveNeedXPeaks]));
    parameters->setMSMSAveMinPrecursor(readNumber(f[MSMSAveMinPrecursor]));
    parameters->setMSMSAveMaxPrecursor(readNumber(f[MSMSAveMaxPrecursor]));
    parameters->setMSMSAvePrecursorTol(readNumber(f[MSMSAvePrecursorTol]));
    parameters->setMSMSAveMaxCycBetween(integer16Of(f[MSMSAveMaxCycBetween]));
    parameters->setMSMSAveMinCyclesPerGp(integer16Of(f[MSMSAveMinCyclesPerGp]));
    parameters->setMSMSCentroidEnable(integer16Of(f[MSMSCentroidEnable]));
    if (!c.newerAnalyst) {
        parameters->setMSMSCentroidHtPerc(readNumber(f[MSMSCentroidHeightPerc]));
        parameters->setMSMSCentroidMergeDist(readNumber(f[MSMSCentroidMergeDist]));
    }
    parameters->setMSMSThresholdPerc(readNumber(f[MSMSThresholdPerc]));
    parameters->setDDEAutoDetermineCharge(integer16Of(f[GetChargeFromSurvey]));
    parameters->setDiscardHighCharges(integer16Of(f[DiscardCharge5plus]));
    if (c.newerAnalyst)
        parameters->setMSMSDeisotope(yesNoOf(f[MSMSSmoothDeisotope]));
    else
        parameters->setMSMSSmoothCentroid(yesNoOf(f[MSMSSmoothDeisotope]));
    return parameters;
}

platform::Error cannotWrite(const QString& path, const QString& reason) {
    return platform::Error(kExitCannotWrite, path + QStringLiteral(": ") + reason);
}

void writeResult(QFile& output, const QString& result) {
    // A negative write count means failure, which is reported with the file's name and
    // kExitCannotWrite.
    if (output.write(platform::toCp1252(result) + "\r\n") < 0) throw cannotWrite(output.fileName(), output.errorString());
}

}  // namespace

bool modGlobal_ConvertWiffFile(const WiffConversion& c) {
    const auto info = create<WiffFileInfo>();
    const QString version = info->DllVersion();
    // A sample below 1, including -1 for every sample, opens the file at sample 1.
    info->setFileNameAndIndex(c.rawFile, c.sample < 1 ? 1 : c.sample, 0, 0, -1);

    std::shared_ptr<WiffExportMS> msExporter;
    std::shared_ptr<WiffExportMSMS> msmsExporter;
    if (!info->isMSMS()) {
        // Plain MS data is refused when this library version does not export MS.
        if (!common::wiffLibraryExportsMs(version)) return false;
        msExporter = create<WiffExportMS>();
    } else {
        // MS/MS data is refused for a PMF search.
        if (c.searchType == common::ParamValue::Pmf) return false;
        msmsExporter = create<WiffExportMSMS>();
    }

    WiffParametersPtr parameters;
    if (c.libraryOptions) {
        // Library options asked for with an empty option text fail as a missing field would.
        if (c.options.isEmpty())
            throw platform::Error(platform::errnum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        const auto own = filteropts::splitLibraryOptions(c.options);
        // Refused when the text does not split into library options, or when those options were
        // written for another library version than the loaded one.
        if (!own || own->version != version) return false;
        const auto options = create<WiffOptions4Tavrel>();
        options->Set_Params_Strings(own->values, c.optionKeys);
        parameters = options->Get_Params_Object();
    } else {
        parameters = analystParameters(c);
    }

    // The cache folder is written by other accounts too: a link planted at
    // the name is replaced, never written through.
    QString why;
    platform::UniqueFd fd = platform::openForWriting(c.outputFile, platform::FileReaders::Folder, &why);
    // The failure is reported with errno and the reason the open gave.
    if (!fd) throw cannotWrite(c.outputFile, platform::sharedFileFailure(errno, why));
    QFile output;
    if (!output.open(fd.get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        throw cannotWrite(c.outputFile, output.errorString());
    // QFile now owns the descriptor through AutoCloseHandle, so releasing it here keeps it from
    // being closed twice.
    fd.release();
    // The library is asked again, as it describes the file it opened; the
    // exporter made above does the work.
    info->isMSMS();
    if (msmsExporter) {
        msmsExporter->DoExport(c.rawFile, c.sample, parameters, nullptr, -1);
        writeResult(output, msmsExporter->getResultString());
    } else {
        // A sample of -1 exports samples 1 through getNumberOfSamples, one line each; for example,
        // 3 samples write three lines. Any other value exports only that sample.
        const qint32 first = c.sample == -1 ? 1 : c.sample;
        const qint32 last = c.sample == -1 ? info->getNumberOfSamples() : c.sample;
        for (qint32 sample = first; sample <= last; ++sample) {
            msExporter->DoExportFile(c.rawFile, sample, parameters);
            writeResult(output, msExporter->getResultString());
        }
    }
    // A failed flush throws before the file is closed.
    if (!output.flush()) throw cannotWrite(c.outputFile, output.errorString());
    output.close();
    return true;
}

}  // namespace pondrel
