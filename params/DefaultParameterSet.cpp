/*
 * Writes "default.par" in the program folder from 20 built-in KEY=VALUE lines, but only when no
 * file of that name exists. Before writing, the built-in database is replaced by the first entry
 * of the server's first non-empty [DB] section whenever that section does not offer it. The result
 * is the writer's error, or nothing when the file was written or was already there.
 */
#include "params/DefaultParameterSet.h"

#include "params/ParameterSet.h"
#include "params/ServerData.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel {

QString defaultParameterSetPath(const QString& programFolder) {
    return QDir(programFolder).filePath(kDefaultParameterFileName);
}

QList<common::ParameterLine> defaultParameterLines() {
    namespace K = common::ParamKey;
    // Entries are kept in file order, because the loop below numbers each line by its position.
    const std::pair<QLatin1StringView, const char*> lines[] = {
        {K::COM, "<taskname> (<parameters>), submitted from Tavrel on <localhost>"},
        {K::SEG, ""},
        {K::TOL, "1.2"},
        {K::TOLU, "Da"},
        {K::ITOL, "0.6"},
        {K::ITOLU, "Da"},
        {K::PFA, "1"},
        {K::DB, "MSDB"},
        {K::MODS, ""},
        {K::MASS, common::ParamValue::Monoisotopic.data()},
        {K::CLE, "Trypsin"},
        {K::SEARCH, common::ParamValue::Mis.data()},
        {K::USERNAME, "Sorvex Tavrel"},
        {K::USEREMAIL, ""},
        {K::CHARGE, "2+ and 3+"},
        {K::REPORT, "0"},
        {K::FORMAT, "Sequest (.DTA)"},
        {K::IT_MODS, "Oxidation (M)"},
        {K::TAXONOMY, "All entries"},
        {K::INSTRUMENT, "Default"},
    };
    QList<common::ParameterLine> out;
    for (const auto& [key, value] : lines)
        out.append(common::ParameterLine{QString(key), QString::fromLatin1(value), int(out.size()) + 1});
    return out;
}

namespace {

// The built-in database is one that servers offered long ago; a server that
// lacks it would have the editor warn at every start of a new installation
// that it is not available. Such a server's first database stands in for it.
void takeServerDatabase(QList<common::ParameterLine>& lines, const QString& programFolder) {
    const ServerDataRead server = readServerData(serverDataPath(programFolder));
    // When "server.dat" is missing or cannot be read, the built-in database is kept.
    if (!server.ok()) return;
    for (const ServerDataSection& section : server.sections) {
        // Only the first [DB] section that has entries is used; the return below skips any later
        // one.
        if (section.head != QLatin1String("[DB]") || section.entries.isEmpty()) continue;
        for (common::ParameterLine& line : lines)
            if (line.key == common::ParamKey::DB && !section.entries.contains(line.value)) line.value = section.entries.first();
        return;
    }
}

}  // namespace

std::optional<common::ParameterFileError> frmMain_CreateDefaultParameterSet(const QString& programFolder) {
    const QString path = defaultParameterSetPath(programFolder);
    // An existing file, even an empty one, is left as it is and reported as no error.
    if (QFileInfo::exists(path)) return std::nullopt;
    QList<common::ParameterLine> lines = defaultParameterLines();
    takeServerDatabase(lines, programFolder);
    return common::writeParameterFileLines(path, lines);
}

}  // namespace tavrel
