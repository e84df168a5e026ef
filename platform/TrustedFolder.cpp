/*
 * Opens folders one name at a time through O_PATH descriptors, so each step is checked before the
 * next. openTrustedFolder walks an absolute path from "/" and follows a link only where root and
 * this account alone write the folder holding it; its overload then checks who owns the folder
 * reached. openTrustedEntry splits a path into that opened folder and a last name, and
 * openFolderBelow descends from a caller's descriptor without following any link. A missing entry
 * fails with ENOENT and no text; any other failure names the path walked so far.
 */
#include "platform/TrustedFolder.h"

#include "platform/SystemNames.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Links within links, as the kernel allows them.
constexpr int kMaxLinks = 40;
// A folder is opened to be named, not read: passing through one needs only
// the right to search it, as a path does.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Only root and this account can put a link in the folder.
bool writtenByUsAlone(int folder) {
    // If fstat fails, the link is refused, as it is for any owner but root or the effective
    // account, or for group or other write bits.
    struct stat st {};
    if (::fstat(folder, &st) != 0) return false;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

OpenedFolder failWith(int error, const QString& text) { return Failure(error, text); }

// Splits on '/' and drops empty names and ".", so "/srv//lab/./peaks/" gives srv, lab and peaks;
// ".." is kept as a step for the caller to open or refuse.
QStringList steps(const QByteArray& path) {
    QStringList parts;
    for (const QByteArray& part : path.split('/'))
        if (!part.isEmpty() && part != ".") parts << QFile::decodeName(part);
    return parts;
}

}  // namespace

OpenedFolder openTrustedFolder(const QString& path) {
    if (!path.startsWith(QLatin1Char('/')))
        return failWith(EINVAL, QStringLiteral("%1 is no absolute path").arg(path));
    UniqueFd at(::open("/", kFolderFlags));
    if (!at) return failWith(errno, QStringLiteral("/: ") + systemText(errno));
    QStringList left = steps(QFile::encodeName(path));
    QString reached;
    int links = 0;
    while (!left.isEmpty()) {
        const QString step = left.takeFirst();
        const QByteArray name = QFile::encodeName(step);
        reached += QLatin1Char('/') + step;
        struct stat st {};
        if (::fstatat(at.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            // A missing step fails with ENOENT and an empty text, which folderMissing tells apart
            // from every other failure.
            if (error == ENOENT) return failWith(ENOENT, QString());
            return failWith(error, reached + QStringLiteral(": ") + systemText(error));
        }
        if (S_ISLNK(st.st_mode)) {
            if (!writtenByUsAlone(at.get()))
                return failWith(ELOOP,
                                QStringLiteral("%1 is a symbolic link in a folder other accounts write, which is "
                                               "never followed")
                                    .arg(reached));
            if (++links > kMaxLinks) return failWith(ELOOP, reached + QStringLiteral(": ") + systemText(ELOOP));
            QByteArray target(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(at.get(), name.constData(), target.data(), size_t(target.size()));
            // A result that fills the whole PATH_MAX buffer may have been cut short, so it is
            // refused rather than followed.
            if (n < 0 || n >= target.size())
                return failWith(EINVAL, reached + QStringLiteral(": the link cannot be read"));
            target.truncate(n);
            // The link's steps go before what was left and are walked from the folder holding the
            // link: at /srv, lab -> data/lab with peaks left gives data, lab, peaks from /srv. An
            // absolute target starts again from "/".
            left = steps(target) + left;
            if (target.startsWith('/')) {
                at.reset(::open("/", kFolderFlags));
                if (!at) return failWith(errno, QStringLiteral("/: ") + systemText(errno));
            }
            continue;
        }
        // With O_DIRECTORY, O_NOFOLLOW makes an entry that became a link after the fstatat fail
        // here rather than be followed.
        UniqueFd next(::openat(at.get(), name.constData(), kFolderFlags | O_NOFOLLOW));
        if (!next) {
            const int error = errno;
            if (error == ENOENT) return failWith(ENOENT, QString());
            return failWith(error,
                            error == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(reached)
                                             : reached + QStringLiteral(": ") + systemText(error));
        }
        at = std::move(next);
    }
    return at;
}

OpenedFolder openTrustedFolder(const QString& path, std::initializer_list<uid_t> owners) {
    OpenedFolder at = openTrustedFolder(path);
    if (!at) return at;
    struct stat st {};
    if (::fstat(at->get(), &st) != 0) return failWith(errno, path + QStringLiteral(": ") + systemText(errno));
    for (const uid_t owner : owners)
        if (st.st_uid == owner) return at;
    QStringList names;
    for (const uid_t owner : owners) names << accountName(owner);
    // Owners that give the same account name are named only once.
    names.removeDuplicates();
    return failWith(EPERM,
                    QStringLiteral("%1 belongs to %2, not to %3").arg(path, accountName(st.st_uid), names.join(QStringLiteral(" or "))));
}

TrustedEntry openTrustedEntry(const QString& path) {
    TrustedEntry entry;
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    QByteArray bytes = QFile::encodeName(absolute);
    while (bytes.size() > 1 && bytes.endsWith('/')) bytes.chop(1);
    const qsizetype slash = bytes.lastIndexOf('/');
    entry.name = bytes.mid(slash + 1);
    // Trailing slashes were chopped above, so "/srv/lab/peaks//" gives peaks in /srv/lab. "/"
    // leaves an empty name and is refused, and so are "." and "..", which name no entry to make or
    // remove.
    if (entry.name.isEmpty() || entry.name == "." || entry.name == "..") {
        entry.problem = QStringLiteral("%1 names no entry of a folder").arg(path);
        errno = EINVAL;
        return entry;
    }
    // A slash at 0, as in "/peaks", puts the entry in "/".
    const QString folder = slash <= 0 ? QStringLiteral("/") : QFile::decodeName(bytes.left(slash));
    OpenedFolder opened = openTrustedFolder(folder);
    if (opened) {
        entry.folder = std::move(*opened);
    } else {
        entry.problem = opened.failure().description();
        // errno carries the failure's number, so a missing folder on the way shows as ENOENT with
        // an empty problem.
        errno = int(opened.failure().number());
    }
    return entry;
}

OpenedFolder openFolderBelow(int base, const QString& shownBase, const QString& relative) {
    // The base is duplicated, so the walk can replace and close `at` without closing the caller's
    // descriptor; an empty relative path returns this duplicate.
    UniqueFd at(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!at) return failWith(errno, shownBase + QStringLiteral(": ") + systemText(errno));
    QString reached = shownBase;
    for (const QString& step : steps(QFile::encodeName(relative))) {
        reached += QLatin1Char('/') + step;
        // ".." is refused by name before any open, because openat would take it to the base's
        // parent.
        if (step == QLatin1String(".."))
            return failWith(EINVAL, QStringLiteral("%1 leads out of %2").arg(reached, shownBase));
        UniqueFd next(::openat(at.get(), QFile::encodeName(step).constData(), kFolderFlags | O_NOFOLLOW));
        if (!next) {
            const int error = errno;
            if (error == ENOENT) return failWith(ENOENT, QString());
            // A link fails as ELOOP, or as ENOTDIR where the kernel looks at the folder first.
            struct stat st {};
            if (error == ELOOP || (error == ENOTDIR && ::fstatat(at.get(), QFile::encodeName(step).constData(), &st,
                                                                 AT_SYMLINK_NOFOLLOW) == 0 &&
                                   S_ISLNK(st.st_mode)))
                return failWith(ELOOP,
                                QStringLiteral("%1 is a symbolic link, which is never followed here").arg(reached));
            return failWith(error,
                            error == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(reached)
                                             : reached + QStringLiteral(": ") + systemText(error));
        }
        at = std::move(next);
    }
    return at;
}

}  // namespace platform
