/*
 * Tells whether a path lies on a network file system. statfs on the path, or on its nearest
 * existing ancestor, gives a magic number that networkFileSystemName maps to a name. A FUSE result
 * is refined from the mount table, where mountTypeOf takes the entry of the longest mount point
 * holding the resolved path.
 */
#include "platform/NetworkFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <sys/vfs.h>

namespace platform {

namespace {

constexpr quint64 kFuseMagic = 0x65735546;
// The mount table of a busy computer is a few hundred lines.
constexpr qint64 kLargestMountTable = 4 << 20;

// A mount point as the table writes it: a blank, tab, newline or backslash
// as a backslash and three octal digits.
QString unescapeMountPoint(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash. "/mnt/my\040disk" becomes "/mnt/my disk",
        // while a backslash without three octal digits is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int code = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

bool holds(const QString& mountPoint, const QString& path) {
    // "/mnt/a" holds "/mnt/a" and "/mnt/a/b" but not "/mnt/ab". The root needs its own case, since
    // "/" followed by "/" would never match.
    if (mountPoint == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

}  // namespace

QString networkFileSystemName(quint64 kind) {
    switch (kind) {
        case 0x6969: return QStringLiteral("nfs");
        case 0x517B: return QStringLiteral("smb");
        case 0xFF534D42: return QStringLiteral("cifs");
        case 0xFE534D42: return QStringLiteral("smb3");
        case 0x5346414F: return QStringLiteral("afs");
        case 0x00C36400: return QStringLiteral("ceph");
        case 0x01021997: return QStringLiteral("9p");
        case 0x01161970: return QStringLiteral("gfs2");
        case 0x7461636F: return QStringLiteral("ocfs2");
        case 0x0BD00BD0: return QStringLiteral("lustre");
        case 0x47504653: return QStringLiteral("gpfs");
        case 0x564C: return QStringLiteral("ncp");
        case kFuseMagic: return QStringLiteral("fuse");
        default: return QString();
    }
}

QString mountTypeOf(const QByteArray& mountTable, const QString& path) {
    QString best, type;
    for (const QByteArray& line : mountTable.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3) continue;
        const QString mountPoint = unescapeMountPoint(fields[1]);
        // The later of two entries at one point is the one on top.
        if (holds(mountPoint, path) && mountPoint.size() >= best.size()) {
            best = mountPoint;
            type = QString::fromLatin1(fields[2]);
        }
    }
    return type;
}

QString networkFileSystemOf(const QString& path) {
    QString probe = path;
    // The file may not exist yet: its folder tells as much.
    while (!probe.isEmpty() && !QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        // At the top, QFileInfo::path gives back the same text ("/" or "."), which ends the climb.
        if (parent == probe) break;
        probe = parent;
    }
    struct statfs st {};
    if (probe.isEmpty() || ::statfs(QFile::encodeName(probe).constData(), &st) != 0) return QString();
    // Going through unsigned long and keeping the low 32 bits turns a sign-extended f_type into
    // the unsigned value the switch lists.
    const QString name = networkFileSystemName(static_cast<quint64>(static_cast<unsigned long>(st.f_type)) & 0xFFFFFFFFu);
    if (name != u"fuse") return name;
    // Links are resolved here because mountTypeOf compares plain path text against mount points.
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    QFile table(QStringLiteral("/proc/self/mounts"));
    const QString type =
        table.open(QIODevice::ReadOnly) ? mountTypeOf(table.read(kLargestMountTable), canonical) : QString();
    if (type == u"fuseblk") return QString();
    // A type such as "fuse.sshfs" is returned as it stands. An unreadable table, or a type without
    // the prefix, leaves plain "fuse".
    return type.startsWith(QLatin1String("fuse")) ? type : name;
}

}  // namespace platform
