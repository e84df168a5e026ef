/*
 * Builds the argument list for a Pondrel run and decides whether a WIFF file's data may be
 * searched. Boolean values are passed as the strings "True" and "False".
 */
#include "convert/ImportWiff.h"

#include "common/ParameterFile.h"
#include "common/WiffLibraryVersion.h"

namespace tavrelsvc {

namespace {
QString flag(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

QStringList pondrelArguments(const PondrelRequest& r) {
    // The eight arguments are positional: sample, data path, output path, options, the two flags,
    // option keys and search type.
    return {QString::number(r.sample), r.dataPath,         r.outputPath,    r.options,
            flag(r.analystKeyFound),   flag(r.libraryOptions), r.optionKeys, r.searchType};
}

// MS/MS data is refused only for a PMF search. MS data needs a PMF search and a library version
// that exports MS. An empty string means the data is accepted.
QString wiffDataRefusal(bool msms, const QString& searchType, const QString& libraryVersion) {
    if (msms) {
        if (searchType == common::ParamValue::Pmf)
            return QStringLiteral("This Analyst file contains MS/MS data, but specified search type is PMF");
        return QString();
    }
    if (searchType != common::ParamValue::Pmf)
        return QStringLiteral("This Analyst file contains MS data, but specified search type is MS/MS");
    if (!common::wiffLibraryExportsMs(libraryVersion))
        return QStringLiteral(
            "This Analyst file contains MS data. Can only process MS/MS data using this version of sorvex.dll");
    return QString();
}

}  // namespace tavrelsvc
