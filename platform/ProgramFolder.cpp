#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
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

void anchorProgramFolder() {
    const QString home = qEnvironmentVariable("TAVREL_HOME");
    if (home.isEmpty() || QDir::isAbsolutePath(home)) return;
    qputenv("TAVREL_HOME", QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(home))));
}

QString resolveProgramFolder() {
    const QString home = qEnvironmentVariable("TAVREL_HOME");
    if (!home.isEmpty()) {
        const QString folder = QDir::cleanPath(QDir(home).absolutePath());
        QDir().mkpath(folder);
        return folder;
    }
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
                                      "in TAVREL_HOME (for example: export TAVREL_HOME=$HOME/tavrel-home)");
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

// Renames what stands at the folder's name to a new name beside it, for
// whoever looks into it; empty, or why not.
QString putAsideFolder(const QString& folder, QString* putAside) {
    const QByteArray path = QFile::encodeName(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0;; ++n) {
        const QString aside =
            folder + QStringLiteral(".put-aside-") + stamp + (n ? QStringLiteral("-%1").arg(n) : QString());
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, QFile::encodeName(aside).constData(), RENAME_NOREPLACE) ==
            0) {
            if (putAside) *putAside = aside;
            return QString();
        }
        if (errno != EEXIST || n >= 100) return QStringLiteral("%1 cannot be put aside: %2").arg(folder, systemText(errno));
    }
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
        if (const QString why = putAsideFolder(folder, putAside); !why.isEmpty()) return why;
    }
    if (!makeOrClose(path)) {
        if (::lstat(path.constData(), &st) == 0) return notOwnedBy(path, st, ::geteuid());
        return QStringLiteral("%1 cannot be made: %2").arg(folder, systemText(errno));
    }
    return QString();
}

bool RuntimeFolderHold::hold(const QString& programFolder) {
    folder_ = programFolder + QStringLiteral("/run");
    fd_.reset(::open(QFile::encodeName(folder_).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    lost_ = false;
    return fd_.valid();
}

QString RuntimeFolderHold::currentName() const {
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd_.get())).symLinkTarget();
}

bool RuntimeFolderHold::heldAt(const QString& path) const {
    struct stat held {}, at {};
    return ::fstat(fd_.get(), &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &at) == 0 &&
           at.st_dev == held.st_dev && at.st_ino == held.st_ino;
}

RuntimeFolderHold::Look RuntimeFolderHold::look(QString* said) {
    if (!fd_ || heldAt(folder_)) {
        lost_ = false;
        return Look::Same;
    }
    const QByteArray path = QFile::encodeName(folder_);
    const QString renamedTo = currentName();
    QStringList asides;
    QString why;
    // Somebody who keeps swapping the names may undo a step: a few rounds.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds && !heldAt(folder_); ++round) {
        struct stat at {};
        if (::lstat(path.constData(), &at) == 0) {
            QString aside;
            if (why = putAsideFolder(folder_, &aside); !why.isEmpty()) break;
            if (heldAt(aside)) {
                // Swapped in just before it was put aside: it is back at once.
                ::renameat2(AT_FDCWD, QFile::encodeName(aside).constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE);
                continue;
            }
            asides << aside;
        }
        const QString now = currentName();
        if (QFileInfo(now).path() != QFileInfo(folder_).path()) {
            why = QStringLiteral("it is no longer in the program folder");
            break;
        }
        if (::renameat2(AT_FDCWD, QFile::encodeName(now).constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) != 0 &&
            errno != EEXIST && errno != ENOENT) {
            why = systemText(errno);
            break;
        }
    }
    if (heldAt(folder_)) {
        lost_ = false;
        *said = QStringLiteral("The service's folder %1 was renamed to %2 while the service ran: the service moved it "
                               "back%3")
                    .arg(folder_, renamedTo,
                         asides.isEmpty() ? QString()
                                          : QStringLiteral(", and put what stood in its place aside as ") +
                                                asides.join(QStringLiteral(", ")));
        return Look::MovedBack;
    }
    if (why.isEmpty()) why = QStringLiteral("another folder takes its place again and again");
    if (lost_) return Look::Lost;  // said already
    lost_ = true;
    *said = QStringLiteral("The service's folder %1 was renamed%2 while the service ran and cannot be moved back (%3): "
                           "clients cannot reach the service until it is started again")
                .arg(folder_, renamedTo.isEmpty() ? QString() : QStringLiteral(" to ") + renamedTo, why);
    return Look::Lost;
}

}  // namespace platform
