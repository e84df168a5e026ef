/*
 * Converts between local absolute paths and UNC names. Network mounts are read from the mount
 * table, with cifs/smb sources taken as is and nfs "host:/dir" turned into "\\host\dir". Local
 * shares are read from the registry's share key. Mounts are tried before shares when going to UNC,
 * and machine shares before mounts when coming back. The parsed mount list is cached under a mutex
 * and rebuilt only when MountTable reports a reread or the table file is swapped. On any doubt
 * (relative input, "..", an exception, or no match), each converter returns the path unchanged.
 */
#include "common/UncName.h"

#include "common/MountTable.h"
#include "platform/RegistryApi.h"
#include "platform/SystemNames.h"


#include <mutex>
#include <optional>

using namespace platform;

namespace common {

namespace {

constexpr quint32 STYPE_DISKTREE = 0;
constexpr quint32 STYPE_SPECIAL = 0x80000000u;

// Tests can swap this through setUncMountTableFile; networkMounts() notices the change and opens a
// new MountTable for the new file.
QString mountTableFile = QStringLiteral("/proc/mounts");

struct NetworkMount {
    QString mountPoint;  // local folder, no trailing "/" (except "/")
    QString uncRoot;     // "\\server\share", no trailing "\"
};

// The size > 1 guard keeps a lone separator, so "/" stays "/" and "\\\\" is trimmed only down to
// "\\".
QString withoutTrailing(QString path, QChar separator) {
    while (path.size() > 1 && path.endsWith(separator)) path.chop(1);
    return path;
}

// The mount table writes blanks and some other characters as \ooo.
QString unescapeMountField(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool ok = false;
        // An escape needs a backslash and three more characters that parse in base 8; "a\040b"
        // becomes "a b". Text like "\x" or a cut-off escape at the end is copied unchanged.
        const int code = i + 3 < field.size() && field[i] == '\\' ? field.mid(i + 1, 3).toInt(&ok, 8) : 0;
        if (ok) {
            out += char(code);
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

// Examples: cifs "//srv/share/" gives "\\srv\share", and nfs "host:/export/d" gives
// "\\host\export\d". colon <= 0 rejects a source with no host before ":/". Any other file-system
// type is not a network mount.
std::optional<QString> uncRootOf(const QString& type, const QString& source) {
    QString unc;
    if (type == u"cifs" || type == u"smb3" || type == u"smbfs") {
        if (!source.startsWith(u"//")) return std::nullopt;
        unc = source;
    } else if (type == u"nfs" || type == u"nfs4") {
        const qsizetype colon = source.indexOf(u":/");
        if (colon <= 0) return std::nullopt;
        unc = QStringLiteral("//") + source.left(colon) + source.mid(colon + 1);
    } else {
        return std::nullopt;
    }
    unc.replace(u'/', u'\\');
    return withoutTrailing(unc, u'\\');
}

QList<NetworkMount> parseMounts(const QByteArray& table) {
    QList<NetworkMount> mounts;
    for (const QByteArray& line : table.split('\n')) {
        // simplified() collapses runs of blanks, so fields 0, 1 and 2 are source, mount point and
        // type. Short or empty lines, such as the one after the last newline, are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3) continue;
        const auto unc = uncRootOf(QString::fromLatin1(fields[2]), unescapeMountField(fields[0]));
        if (unc) mounts.append({withoutTrailing(unescapeMountField(fields[1]), u'/'), *unc});
    }
    return mounts;
}

// The network folders of the mount table, parsed again only when the table
// was read again (MountTable).
QList<NetworkMount> networkMounts() {
    // The three statics are shared by every caller and touched only under the guard. The list is
    // returned by value, so callers never see it change.
    static std::mutex guard;
    static std::optional<MountTable> table;
    static QList<NetworkMount> mounts;
    std::lock_guard lock(guard);
    if (!table || table->file() != mountTableFile) table.emplace(mountTableFile);
    bool reread = false;
    const std::optional<QByteArray> bytes = table->bytes(&reread);
    // When the table cannot be read, this call gets an empty list, but the cached list is kept for
    // the next successful read.
    if (!bytes) return {};
    if (reread) mounts = parseMounts(*bytes);
    return mounts;
}

// The rest of path below folder (starting with the separator, or empty) when
// folder covers path on whole components.
std::optional<QString> restBelow(const QString& path, const QString& folder, QChar separator,
                                 Qt::CaseSensitivity cs) {
    // A root folder covers every absolute path, and the rest is the whole path, separator
    // included.
    if (folder.size() == 1 && folder[0] == separator) return path.startsWith(separator) ? std::optional(path) : std::nullopt;
    if (!path.startsWith(folder, cs)) return std::nullopt;
    if (path.size() > folder.size() && path[folder.size()] != separator) return std::nullopt;
    return path.mid(folder.size());
}

// A rest that climbs out of its share ("..") cannot be converted safely.
bool climbsOut(const QString& rest) {
    for (const QString& part : QString(rest).replace(u'\\', u'/').split(u'/'))
        if (part == u"..") return true;
    return false;
}

QString toUncRest(QString rest) { return rest.replace(u'/', u'\\'); }
QString toLocalRest(QString rest) { return rest.replace(u'\\', u'/'); }

QString shareFolder(quint32 type, const QByteArray& data) {
    // For string types, the text runs up to the first NUL. For multi-strings, only the "Path="
    // item names the folder. Any other type gives an empty folder, which EnumerateLocalShares then
    // skips.
    if (type == REG_SZ || type == REG_EXPAND_SZ) return QString::fromUtf8(data.left(data.indexOf('\0')));
    if (type == REG_MULTI_SZ)
        for (const QByteArray& item : data.split('\0'))
            if (item.startsWith("Path=")) return QString::fromUtf8(item.mid(5));
    return QString();
}

}  // namespace

QString setUncMountTableFile(const QString& file) {
    QString previous = mountTableFile;
    mountTableFile = file;
    return previous;
}

QList<ShareInfo> EnumerateLocalShares() {
    QList<ShareInfo> shares;
    RegKeyHandle key;
    // When the shares key cannot be opened, the result is an empty list, not an error.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SharesKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return shares;
    for (quint32 index = 0;; ++index) {
        QString name;
        quint32 type = 0;
        QByteArray data;
        quint32 size = 0;
        // The first call asks only for the size; the second reads the data with that size.
        long rc = RegEnumValue(key.get(), index, &name, &type, nullptr, &size);
        if (rc == ERROR_SUCCESS) rc = RegEnumValue(key.get(), index, &name, &type, &data, &size);
        // A value that still does not fit is passed over and enumeration goes on with the next
        // index; any other failure ends the loop.
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        const QString folder = shareFolder(type, data);
        // A share with no name or no absolute folder cannot be matched against local paths.
        if (name.isEmpty() || !folder.startsWith(u'/')) continue;
        // Names ending in "$" are marked special, and both converters use only disk-tree shares,
        // so such shares are never used.
        shares.append({name, name.endsWith(u'$') ? STYPE_SPECIAL : STYPE_DISKTREE, QString(),
                       withoutTrailing(folder, u'/')});
    }
    return shares;
}

QString modUncName_GetUncPath(const QString& path) { return modUncName_GetUncPath(path, platform::computerName()); }

QString modUncName_GetUncPath(const QString& path, const QString& computerName) {
    try {
        // Only absolute paths without backslashes are converted; without a computer name no UNC
        // name can be formed.
        if (!path.startsWith(u'/') || path.contains(u'\\') || computerName.isEmpty()) return path;
        // A mapped network folder first; the innermost mount decides.
        std::optional<NetworkMount> best;
        std::optional<QString> bestRest;
        for (const NetworkMount& m : networkMounts()) {
            const auto rest = restBelow(path, m.mountPoint, u'/', Qt::CaseSensitive);
            // The longest mount point wins: with mounts "/mnt" and "/mnt/lab", path "/mnt/lab/a"
            // uses "/mnt/lab" and rest "/a".
            if (rest && (!best || m.mountPoint.size() > best->mountPoint.size())) best = m, bestRest = rest;
        }
        if (best) return climbsOut(*bestRest) ? path : best->uncRoot + toUncRest(*bestRest);
        // Unlike the mounts, the first covering share in enumeration order is taken, not the
        // longest. For example, share "data" at "/srv/data" turns "/srv/data/r/a.raw" on "PC1"
        // into "\\PC1\data\r\a.raw".
        for (const ShareInfo& share : EnumerateLocalShares()) {
            if (share.type != STYPE_DISKTREE) continue;
            const auto rest = restBelow(path, share.path, u'/', Qt::CaseSensitive);
            if (!rest) continue;
            if (climbsOut(*rest)) return path;
            return QStringLiteral("\\\\") + computerName + u'\\' + share.netName + toUncRest(*rest);
        }
    } catch (...) {
    }
    return path;
}

QString modUncName_GetLocalPathFromUnc(const QString& path) {
    return modUncName_GetLocalPathFromUnc(path, platform::computerName());
}

QString modUncName_GetLocalPathFromUnc(const QString& path, const QString& localComputerName) {
    try {
        if (!path.startsWith(u"\\\\")) return path;
        const QString machine = QStringLiteral("\\\\") + localComputerName;
        // The machine name is compared case-insensitively, as UNC names are, so "\\pc1\data"
        // matches local name "PC1".
        if (!localComputerName.isEmpty() && restBelow(path, machine, u'\\', Qt::CaseInsensitive)) {
            for (const ShareInfo& share : EnumerateLocalShares()) {
                if (share.type != STYPE_DISKTREE) continue;
                const auto rest = restBelow(path, machine + u'\\' + share.netName, u'\\', Qt::CaseInsensitive);
                if (!rest) continue;
                if (climbsOut(*rest)) return path;
                QString local = toLocalRest(*rest);
                // A share path ends with "/" only when it is the root, so "\\PC1\root\x" becomes
                // "/x" and not "//x".
                if (share.path.endsWith(u'/') && local.startsWith(u'/')) local.remove(0, 1);
                return share.path + local;
            }
        }
        // A network folder mounted here: the file system cannot open its UNC name.
        std::optional<NetworkMount> best;
        std::optional<QString> bestRest;
        // Reached when the name is for another machine, or for this machine with no share covering
        // it; the longest UNC root of a mounted folder wins.
        for (const NetworkMount& m : networkMounts()) {
            const auto rest = restBelow(path, m.uncRoot, u'\\', Qt::CaseInsensitive);
            if (rest && (!best || m.uncRoot.size() > best->uncRoot.size())) best = m, bestRest = rest;
        }
        if (best && !climbsOut(*bestRest)) {
            QString local = toLocalRest(*bestRest);
            // As with a root share, a mount point of "/" would otherwise double the leading
            // separator.
            if (best->mountPoint == u"/" && local.startsWith(u'/')) local.remove(0, 1);
            return best->mountPoint + local;
        }
    } catch (...) {
    }
    return path;
}

}  // namespace common
