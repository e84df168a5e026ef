/*
 * Opens the peak-list root and decides whether a Delete may work in it, answering either the open
 * folder or an EPERM failure with a message. Both paths are cleaned first, and a relative root is
 * resolved against the program folder. The program folder is opened and examined first. The root
 * is then opened relative to that open folder when it lies below it, and on its own path
 * otherwise. Checks on the open root then refuse a folder any account may write, and accept one
 * owned by the program folder's owner, or, inside only, one of its group with the set-group-id
 * bit.
 */
#include "common/PeakListRoot.h"

#include "platform/SystemNames.h"
#include "platform/TrustedFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>

namespace common {

namespace {

// Falls back to the numeric id when the group database has no entry, so a message still names the
// group.
QString groupName(gid_t gid) {
    if (const group* g = ::getgrgid(gid)) return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

// Keeps the permission and special bits only, in octal: mode 040775 gives "775", and 042775 gives
// "2775".
QString modeText(mode_t mode) { return QString::number(mode & 07777, 8); }

// Every refusal in this file carries EPERM; only the text differs.
platform::OpenedFolder refuse(const QString& text) { return platform::Failure(EPERM, text); }

}  // namespace

platform::OpenedFolder openPeakListRoot(const QString& programFolder, const QString& peakListRoot) {
    const QString folder = QDir::cleanPath(programFolder);
    // A relative root is taken from the program folder: folder "/opt/p" with root "qpl" gives
    // "/opt/p/qpl". An absolute root stays as given, cleaned of "." and "..".
    const QString root = QDir::cleanPath(QDir(folder).absoluteFilePath(peakListRoot));
    // The program folder is the installation's choice, reached as named.
    platform::UniqueFd top(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat program {};
    if (!top || ::fstat(top.get(), &program) != 0)
        return refuse(QStringLiteral("the program folder %1 cannot be examined: %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    // Every member may rename what the program folder holds: one member's
    // private folder could be given a task's folder name there, and another
    // task's Delete would empty it. The root is a folder of its own (its qpl).
    if (root == folder)
        return refuse(QStringLiteral("%1 is the program folder itself, never a peak-list root: every member may "
                                          "rename what it holds (the default root is its folder qpl)")
                               .arg(root));
    // The appended '/' keeps a sibling such as "/opt/p2" from counting as inside "/opt/p". The
    // part passed on keeps its leading slash, as in "/qpl".
    const bool inside = root.startsWith(folder + QLatin1Char('/'));
    platform::OpenedFolder fd = inside ? platform::openFolderBelow(top.get(), folder, root.mid(folder.size()))
                                       : platform::openTrustedFolder(root);
    struct stat st {};
    // A failed open passes back its own failure unchanged, not an EPERM refusal.
    if (!fd) return fd;
    // The checks read the opened descriptor, so they judge the very folder that is returned,
    // whatever its path names later.
    if (::fstat(fd->get(), &st) != 0)
        return refuse(QStringLiteral("%1: %2").arg(root, QString::fromLocal8Bit(std::strerror(errno))));
    if (st.st_mode & S_IWOTH)
        return refuse(QStringLiteral("%1 is a folder every account may write (mode %2), never a peak-list root")
                               .arg(root, modeText(st.st_mode)));
    const QString owner = platform::accountName(program.st_uid);
    // Having the program folder's owner is enough both inside and outside.
    if (st.st_uid == program.st_uid) return fd;
    if (!inside)
        return refuse(QStringLiteral("%1 lies outside the program folder and belongs to %2, not to %3, the "
                                          "service's account")
                               .arg(root, platform::accountName(st.st_uid), owner));
    // A matching group alone is not enough; the set-group-id bit must be set as well.
    if (st.st_gid == program.st_gid && (st.st_mode & S_ISGID) != 0) return fd;
    return refuse(QStringLiteral("%1 is neither %2's nor a folder of the group %3 with its set-group-id bit "
                                      "(it is %4's, group %5, mode %6)")
                           .arg(root, owner, groupName(program.st_gid), platform::accountName(st.st_uid),
                                groupName(st.st_gid), modeText(st.st_mode)));
}

}  // namespace common
