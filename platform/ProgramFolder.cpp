#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString executableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

}  // namespace

QString installedDataFolder() {
#if defined(TAVREL_INSTALL_DATA_FROM_BIN)
    const QString folder = QDir::cleanPath(executableFolder() + QStringLiteral("/" TAVREL_INSTALL_DATA_FROM_BIN));
    if (QFileInfo(folder).isDir()) return folder;
#endif
    return QString();
}

bool anchorProgramFolder() {
    const QString home = qEnvironmentVariable("TAVREL_HOME");
    if (home.isEmpty()) return true;
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(home));
    if (!QDir::isAbsolutePath(home)) qputenv("TAVREL_HOME", QFile::encodeName(folder));
    // A folder misspelt, or not made yet, is said here, before anything
    // would be written into a folder nobody meant. One that is there and
    // cannot be used (no folder, not this account's to enter) is the start's
    // to name, with what an administrator does about it.
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 || errno != ENOENT) return true;
    std::fprintf(stderr,
                 "%s: TAVREL_HOME names the program folder %s, which does not exist; nothing was made. Make the "
                 "folder first (mkdir -p %s), or name one that exists.\n",
                 program_invocation_short_name, qPrintable(folder), qPrintable(folder));
    return false;
}

QString resolveProgramFolder() {
    const QString home = qEnvironmentVariable("TAVREL_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    // The system's program folder holds no state: an installed program keeps
    // it in the folder the installation made for it, and never makes it itself
    // (a program run as root before the set-up would own it).
#if defined(TAVREL_INSTALL_STATEDIR)
    if (!installedDataFolder().isEmpty()) return QStringLiteral(TAVREL_INSTALL_STATEDIR);
#endif
    return QDir::cleanPath(executableFolder());
}

QString programFolderProblem(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::access(path.constData(), W_OK | X_OK) == 0) return QString();
    const int error = errno;
#if defined(TAVREL_INSTALL_STATEDIR) && defined(TAVREL_INSTALL_USER)
    if (error == ENOENT && folder == QLatin1String(TAVREL_INSTALL_STATEDIR)) {
        QString problem = QStringLiteral("the program folder %1 does not exist; the package makes it, or an "
                                         "administrator after \"cmake --install\", as root: install -d -o %2 -g %2 "
                                         "-m 2770 %1")
                              .arg(folder, QStringLiteral(TAVREL_INSTALL_USER));
        // Installed into a prefix of a user's own (outside /usr), the
        // programs work as well in a folder of that user's, named by
        // TAVREL_HOME.
        if (!executableFolder().startsWith(QLatin1String("/usr/")))
            problem += QStringLiteral("; or, for this installation outside /usr, name a program folder of your own "
                                      "in TAVREL_HOME (for example: mkdir -p $HOME/tavrel-home && export "
                                      "TAVREL_HOME=$HOME/tavrel-home)");
        return problem;
    }
#endif
    return QStringLiteral("the program folder %1 cannot be written: %2").arg(folder, systemText(error));
}

QString privateFolderProblem(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return QStringLiteral("%1: %2").arg(folder, systemText(errno));
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(folder);
    if ((st.st_mode & S_IRWXO) == 0) return QString();
    if (st.st_uid == ::geteuid() && ::chmod(path.constData(), st.st_mode & 07770) == 0) return QString();
    return QStringLiteral("%1 is open to every user (mode %2); only its owner and group may enter it")
        .arg(folder, QString::number(st.st_mode & 07777, 8));
}

namespace {

constexpr mode_t kRuntimeFolderMode = 0750;

QString accountName(uid_t uid) {
    if (const passwd* user = ::getpwuid(uid)) return QString::fromLocal8Bit(user->pw_name);
    return QString::number(uid);
}

// Why the entry at `path` is not a runtime folder of `owner`'s that nobody
// else writes; empty when it is.
QString notOwnedBy(const QByteArray& path, const struct stat& st, uid_t owner) {
    const QString folder = QFile::decodeName(path);
    if (S_ISLNK(st.st_mode)) return QStringLiteral("%1 is a symbolic link, not the service's folder").arg(folder);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(folder);
    if (st.st_uid != owner || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 is not the service's folder (it is %2's, mode %3)")
            .arg(folder, accountName(st.st_uid), QString::number(st.st_mode & 07777, 8));
    return QString();
}

// Makes the folder, or closes one of ours that others may write; false when
// what is there is not a folder of ours.
bool makeOrClose(const QByteArray& path) {
    if (::mkdir(path.constData(), kRuntimeFolderMode) == 0 || errno == EEXIST) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
        // Beyond the umask; the set-group-id bit a shared parent hands on stays.
        const mode_t wanted = (st.st_mode & S_ISGID) | kRuntimeFolderMode;
        return (st.st_mode & 07777) == wanted || ::chmod(path.constData(), wanted) == 0;
    }
    return false;
}

bool ownsFolder(const QString& folder) {
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && st.st_uid == ::geteuid();
}

}  // namespace

QString runtimeFolder(const QString& programFolder) {
    const QString folder = programFolder + QStringLiteral("/run");
    if (ownsFolder(programFolder)) makeOrClose(QFile::encodeName(folder));
    return folder;
}

QString runtimeFolderProblem(const QString& programFolder) {
    const QString folder = runtimeFolder(programFolder);
    struct stat top {}, st {};
    if (::stat(QFile::encodeName(programFolder).constData(), &top) != 0) return QString();  // the start-up's to say
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) return QString();
    return notOwnedBy(QFile::encodeName(folder), st, top.st_uid);
}

QString claimRuntimeFolder(const QString& programFolder, QString* putAside) {
    const QString folder = programFolder + QStringLiteral("/run");
    const QByteArray path = QFile::encodeName(folder);
    if (!ownsFolder(programFolder))
        return QStringLiteral("%1 is the program folder owner's to make").arg(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && !notOwnedBy(path, st, ::geteuid()).isEmpty()) {
        // Another account's, or one that others could write (its sockets and
        // files may be anybody's): it stays, whole, for whoever looks into it.
        if (const QString why = putFolderAside(folder, putAside); !why.isEmpty()) return why;
    }
    if (!makeOrClose(path)) {
        if (::lstat(path.constData(), &st) == 0) return notOwnedBy(path, st, ::geteuid());
        return QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(errno));
    }
    return QString();
}

}  // namespace platform
