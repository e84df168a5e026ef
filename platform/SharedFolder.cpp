#include "platform/SharedFolder.h"

#include "platform/TrustedFolder.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool isFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder that the descriptor holds takes the group of the folder above
// and the group's rights. Through the descriptors, so that a folder swapped
// for a link meanwhile never passes the modes on to what the link names.
void shareFolder(int fd, int above, bool madeNow) {
    struct stat own {}, parent {};
    if (::fstat(fd, &own) != 0 || !S_ISDIR(own.st_mode) || own.st_uid != ::geteuid()) return;
    if (::fstat(above, &parent) != 0) return;
    // Without the set-group-id bit above, the new folder has the account's
    // own group; an account outside the folder's group keeps it.
    if (own.st_gid != parent.st_gid) (void)!::fchown(fd, static_cast<uid_t>(-1), parent.st_gid);
    const mode_t mode = madeNow ? kGroupFolderMode : (own.st_mode & 07777) | kGroupFolderMode;
    if ((own.st_mode & 07777) != mode) ::fchmod(fd, mode);
}

}  // namespace

// Read, not set: umask(2) changes the mask of every thread while it is asked.
mode_t processUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.read(4096).split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask & 0777);
        }
    }
    return 022;
}

bool isGroupShared(const QString& folder) {
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWGRP);
}

bool isGroupShared(int folder) {
    struct stat st {};
    return ::fstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWGRP);
}

QString makeSharedFolder(const QString& path) {
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const TrustedEntry entry = openTrustedEntry(folder);
    if (!entry.valid())
        return entry.problem.isEmpty() ? QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(errno))
                                       : entry.problem;
    const int above = entry.folder.get();
    const bool shared = isGroupShared(above);
    bool madeNow = true;
    if (::mkdirat(above, entry.name.constData(), shared ? S_IRWXU : 0777) != 0) {
        const int error = errno;
        struct stat st {};
        if (error != EEXIST || ::fstatat(above, entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(error));
        if (S_ISLNK(st.st_mode)) {
            // The folder it leads to, where this account alone could have put it.
            const OpenedFolder reached = openTrustedFolder(folder);
            if (reached) return QString();
            const Failure& failure = reached.failure();
            return failure.description().isEmpty()
                       ? QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(int(failure.number())))
                       : failure.description();
        }
        if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(ENOTDIR));
        madeNow = false;
    }
    if (!shared) return QString();
    // A folder this account made before under a narrower umask is opened to
    // the group as well; one of another account is left as it is.
    const UniqueFd fd(::openat(above, entry.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) shareFolder(fd.get(), above, madeNow);
    return QString();
}

QString makeSharedPath(const QString& path) {
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    for (QString folder = target; !isFolder(QFile::encodeName(folder));) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) break;
        missing.prepend(folder);
        folder = parent;
    }
    if (missing.isEmpty()) missing << target;  // there already: still opened to the group when it is ours
    for (const QString& each : missing)
        if (const QString problem = makeSharedFolder(each); !problem.isEmpty()) return problem;
    return QString();
}

}  // namespace platform
