/*
 * Turns ParameterSetValues into the numbered key/value lines of a parameter file and hands them to
 * the common writer. parameterFileLines first refuses any list entry that holds a comma. It then
 * appends lines in a fixed order, leaving out MS/MS-only keys when the MS/MS search is off and
 * optional keys when they are unset. writeParameterFile stops at the first error from either step
 * and never writes after a refusal.
 */
#include "params/ParameterSet.h"

namespace tavrel {

namespace {

// Appends to the caller's list and numbers each line one past the list's current size, so numbers
// run from 1 in writing order. It holds a reference, so the list must outlive it.
class LineList {
public:
    explicit LineList(QList<common::ParameterLine>& out) : out_(out) {}
    void add(QLatin1StringView key, const QString& value) {
        out_.append(common::ParameterLine{QString(key), value, static_cast<int>(out_.size()) + 1});
    }

private:
    QList<common::ParameterLine>& out_;
};

// Returns the first entry that holds a comma, or nothing when no entry does or the list is empty.
std::optional<QString> entryWithComma(const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.contains(u',')) return entry;
    }
    return std::nullopt;
}

}  // namespace

std::optional<common::ParameterFileError> parameterFileLines(const ParameterSetValues& v, const QString& path,
                                                     QList<common::ParameterLine>& out) {
    // The list is cleared first, so on a comma refusal the caller gets an empty list, never a
    // partial one.
    out.clear();
    const std::pair<QLatin1StringView, const QStringList*> lists[] = {
        {common::ParamKey::DB, &v.db}, {common::ParamKey::MODS, &v.mods}, {common::ParamKey::IT_MODS, &v.itMods}};
    // DB is checked before MODS and IT_MODS, so the error names the first offending list in that
    // order.
    for (const auto& [key, entries] : lists) {
        if (auto bad = entryWithComma(*entries)) {
            return common::ParameterFileError{
                common::ParameterFileError::Kind::NotWritable, path,
                QStringLiteral("Cannot save parameter file %1: the %2 entry \"%3\" holds \",\", which separates "
                               "the entries of the list")
                    .arg(path, QString(key), *bad)};
        }
    }

    LineList l(out);
    l.add(common::ParamKey::COM, v.com);
    l.add(common::ParamKey::SEG, v.seg);
    l.add(common::ParamKey::TOL, v.tol);
    l.add(common::ParamKey::TOLU, v.tolu);
    if (v.msms) {
        l.add(common::ParamKey::ITOL, v.itol);
        l.add(common::ParamKey::ITOLU, v.itolu);
    }
    l.add(common::ParamKey::PFA, v.pfa);
    l.add(common::ParamKey::DB, common::joinParameterList(v.db));
    l.add(common::ParamKey::MODS, common::joinParameterList(v.mods));
    l.add(common::ParamKey::MASS, QString(v.massAverage ? common::ParamValue::Average : common::ParamValue::Monoisotopic));
    l.add(common::ParamKey::CLE, v.cle);
    l.add(common::ParamKey::SEARCH, QString(v.msms ? common::ParamValue::Mis : common::ParamValue::Pmf));
    // This line is written only when the server is below 2.2 or its version is unknown. REPTYPE is
    // peptide for an MS/MS search and protein otherwise.
    if (!v.serverAtLeast2_2) l.add(common::ParamKey::REPTYPE, QString(v.msms ? common::ParamValue::Peptide : common::ParamValue::Protein));
    l.add(common::ParamKey::USERNAME, v.username);
    l.add(common::ParamKey::USEREMAIL, v.useremail);
    l.add(common::ParamKey::CHARGE, v.charge);
    l.add(common::ParamKey::REPORT, v.report);
    if (v.msms) l.add(common::ParamKey::FORMAT, v.format);
    l.add(common::ParamKey::IT_MODS, common::joinParameterList(v.itMods));
    l.add(common::ParamKey::TAXONOMY, v.taxonomy);
    if (v.msms) l.add(common::ParamKey::INSTRUMENT, v.instrument);
    // An index of 0 or -1 (first choice or no choice) writes no line; only a later choice is
    // written.
    if (v.msms && v.pepIsotopeError.index > 0) l.add(common::ParamKey::PEP_ISOTOPE_ERROR, v.pepIsotopeError.text);
    if (v.decoy) l.add(common::ParamKey::DECOY, QString(common::ParamValue::FlagSet));
    if (v.msms && v.errorTolerant) l.add(common::ParamKey::ERRORTOLERANT, QString(common::ParamValue::FlagSet));
    if (v.msms && v.quantitation.index > 0) l.add(common::ParamKey::QUANTITATION, v.quantitation.text);
    return std::nullopt;
}

std::optional<common::ParameterFileError> writeParameterFile(const QString& path, const ParameterSetValues& values) {
    QList<common::ParameterLine> lines;
    if (auto error = parameterFileLines(values, path, lines)) return error;
    return common::writeParameterFileLines(path, lines);
}

}  // namespace tavrel
