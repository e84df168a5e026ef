#include "platform/PrivateFolder.h"

#include "platform/ProgramFolder.h"
#include "platform/TrustedFolder.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool setProblem(QString* problem, const QString& text) {
    if (problem) *problem = text;
    return false;
}

// True when the entry of the opened folder is a real folder of ours that
// only we may enter (its modes are closed when they were not).
bool isOurs(int parent, const QByteArray& name) {
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) == 0) return true;
    const UniqueFd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd && ::fchmod(fd.get(), 0700) == 0;
}

// A folder only this account may write into: its own, closed to the others
// (as the freedesktop base-directory rules ask of the runtime folder), or the account's home.
bool ownedAndClosed(const QString& folder, mode_t closed) {
    struct stat st {};
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) &&
           ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & closed) == 0;
}

// The account's home as the system knows it (never $HOME).
QString accountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, '\0');
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found ||
        !found->pw_dir)
        return QString();
    return QFile::decodeName(found->pw_dir);
}

}  // namespace

QString privateSubfolder(const QString& parent, const QString& name, QString* problem) {
    const QString folder = QDir(parent).filePath(name);
    // Its parent opened as a folder to trust: no link on the way that
    // another account could have put there is followed.
    const TrustedEntry entry = openTrustedEntry(folder);
    if (!entry.valid()) {
        setProblem(problem, entry.problem.isEmpty() ? QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(errno))
                                                    : entry.problem);
        return QString();
    }
    const int above = entry.folder.get();
    const char* path = entry.name.constData();
    if (::mkdirat(above, path, 0700) != 0 && errno != EEXIST) {
        setProblem(problem, QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(errno)));
        return QString();
    }
    if (isOurs(above, entry.name)) return folder;
    struct stat st {};
    // A link or a file in its place goes (never what a link names); a folder
    // of another account stays and is not used.
    if (::fstatat(above, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) && ::unlinkat(above, path, 0) == 0 &&
        ::mkdirat(above, path, 0700) == 0 && isOurs(above, entry.name))
        return folder;
    setProblem(problem, QStringLiteral("%1 is not a folder of this account alone").arg(folder));
    return QString();
}

QString serviceTempFolder(const QString& programFolder, QString* problem) {
    const QString runtime = runtimeFolder(programFolder);
    QString folder = privateSubfolder(runtime, QStringLiteral("tmp"), problem);
    if (!folder.isEmpty()) return folder;
    // Another account holds "tmp" (a service run once as someone else): a
    // name of this account's own, the same at every start, so that no start
    // leaves one more folder behind.
    folder = privateSubfolder(runtime, QStringLiteral("tmp-%1").arg(::geteuid()), problem);
    if (!folder.isEmpty()) return folder;
    QByteArray fresh = QFile::encodeName(runtime + QStringLiteral("/tmp-XXXXXX"));
    if (::mkdtemp(fresh.data()) == nullptr) {
        setProblem(problem, QStringLiteral("%1: no private temporary folder can be made: %2").arg(runtime, systemText(errno)));
        return QString();
    }
    return QFile::decodeName(fresh);
}

QString userRuntimeFolder(QString* problem) {
    QStringList tried;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (ownedAndClosed(runtime, 0077)) {
        QString why;
        const QString folder = privateSubfolder(runtime, QStringLiteral("tavrel"), &why);
        if (!folder.isEmpty()) return folder;
        tried << why;
    }
    QString why;
    QString folder = privateSubfolder(QDir::tempPath(), QStringLiteral("tavrel-%1").arg(::geteuid()), &why);
    if (!folder.isEmpty()) return folder;
    tried << why;
    const QString home = accountHome();
    if (ownedAndClosed(home, S_IWGRP | S_IWOTH)) {
        const QString cache = home + QStringLiteral("/.cache");
        if (::mkdir(QFile::encodeName(cache).constData(), 0700) == 0 || errno == EEXIST) {
            folder = privateSubfolder(cache, QStringLiteral("tavrel"), &why);
            if (!folder.isEmpty()) return folder;
            tried << why;
        }
    }
    setProblem(problem, QStringLiteral("no folder of this account alone can be had for its locks: ") +
                            tried.join(QStringLiteral("; ")));
    return QString();
}

}  // namespace platform
