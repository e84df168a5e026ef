#include "platform/KernelLockFile.h"

#include "platform/LockTable.h"
#include "platform/ProcessIdentity.h"
#include "platform/ReplacingFile.h"
#include "platform/TrustedFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A note is a line or two; whatever else the file holds is not read.
constexpr qint64 kNoteLimit = 256;
// The name may be replaced between our open and our lock: a few rounds
// settle who holds the file the name leads to.
constexpr int kRounds = 5;
constexpr int kRetryMs = 50;

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Puts a new, empty lock file of ours in the place of the entry (a file, a
// link or a fifo), atomically. 0 or the errno that stopped it.
int replaceLockFile(const TrustedEntry& entry, FileReaders readers) {
    QByteArray temporary;
    UniqueFd fd = makeTemporaryFile(entry.folder.get(), entry.name, &temporary);
    if (!fd) return errno;
    shareWithFolderGroupIn(fd.get(), entry.folder.get(), readers);
    fd.reset();
    if (::renameat(entry.folder.get(), temporary.constData(), entry.folder.get(), entry.name.constData()) == 0) return 0;
    const int error = errno;
    ::unlinkat(entry.folder.get(), temporary.constData(), 0);
    return error;
}

bool sameFile(int fd, const TrustedEntry& entry) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(entry.folder.get(), entry.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

bool KernelLockFile::isHeld(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return lockListed(st).value_or(true);  // cannot tell: take it as held
}

QString KernelLockFile::holderOf(const QString& path) {
    struct stat file {};
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0) return QString();
    QFile locks(QStringLiteral("/proc/locks"));
    if (locks.open(QIODevice::ReadOnly)) {
        const QByteArray inode = ':' + QByteArray::number(quint64(file.st_ino));
        for (const QByteArray& line : locks.readAll().split('\n')) {
            // "1: POSIX ADVISORY WRITE 1234 08:01:5678 0 EOF": an open file
            // description lock shows -1 in place of the process.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 6 && fields[1] != "->" && fields[5].endsWith(inode) && fields[4].toLongLong() > 0)
                return describeProcess(fields[4].toLongLong());
        }
    }
    // An open file description lock: its holder, where this account may look.
    const QList<qint64> holders = descriptorLockHolders(file);
    return holders.isEmpty() ? QString() : describeProcess(holders.first());
}

KernelLockFile::Outcome KernelLockFile::refuse(const QString& problem) {
    problem_ = problem;
    return Outcome::Refused;
}

KernelLockFile::Outcome KernelLockFile::tryLock(const QString& path, FileReaders readers) {
    unlock();
    problem_.clear();
    // The lock's folder is opened once: a folder swapped for a link after
    // this never leads the lock elsewhere.
    const TrustedEntry entry = openTrustedEntry(path);
    if (!entry.valid())
        return refuse(QStringLiteral("The lock file %1 cannot be made: %2")
                          .arg(path, entry.problem.isEmpty() ? systemText(errno) : entry.problem));
    const int folder = entry.folder.get();
    const char* name = entry.name.constData();
    for (int round = 0; round < kRounds; ++round) {
        // Made closed from its first moment when it is the owner's alone.
        UniqueFd fd(::openat(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                             readers == FileReaders::Owner ? 0600 : 0660));
        int error = fd ? 0 : errno;
        struct stat st {};
        if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
            fd.reset();
            error = S_ISFIFO(st.st_mode) ? ENXIO : kNotRegularFile;  // a fifo goes; a device is nobody's to replace
        }
        if (fd && readers == FileReaders::Owner && st.st_uid != ::geteuid()) {
            // Another account's file, which that account may hold: a lock of
            // the owner's alone takes its place, whoever holds it.
            fd.reset();
            if (const int failed = replaceLockFile(entry, readers))
                return refuse(QStringLiteral("%1 is another account's and cannot be replaced: %2; remove it (rm \"%1\") "
                                             "and start again")
                                  .arg(path, systemText(failed)));
            continue;
        }
        if (error == EISDIR) {
            // A folder in its place: an empty one goes, one with files in it
            // is somebody's to look at.
            if (::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
            return refuse(QStringLiteral("%1 is a folder, not a lock file: remove it (rm -r \"%1\") and start again")
                              .arg(path));
        }
        struct stat there {};
        const bool present = error && ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0;  // else the folder refused to make it
        if (present && (error == EACCES || error == ELOOP ||
                        (error == ENXIO && (S_ISFIFO(there.st_mode) || S_ISSOCK(there.st_mode))))) {
            // Another account's private file (an older program left it), a
            // link, or a fifo: nobody holds it, so a fresh one of ours takes
            // its place; one that is held keeps us out.
            if (error == EACCES && readers != FileReaders::Owner && isHeld(path)) return Outcome::Held;
            if (const int failed = replaceLockFile(entry, readers))
                return refuse(QStringLiteral("%1 is no lock file of this program and cannot be replaced: %2; "
                                             "remove it (rm \"%1\") and start again")
                                  .arg(path, systemText(failed)));
            continue;
        }
        if (error && present)
            return refuse(QStringLiteral("%1 is no lock file of this program (%2): remove it (rm \"%1\") and start again")
                              .arg(path, openFailureText(error)));
        if (error) return refuse(QStringLiteral("The lock file %1 cannot be made: %2").arg(path, systemText(error)));
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        shareWithFolderGroupIn(fd.get(), folder, readers);
        // An open file description lock: it belongs to this descriptor alone
        // and goes with it, whoever else opens the file.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (::fcntl(fd.get(), F_OFD_SETLK, &whole) != 0) {
            if (errno == EAGAIN || errno == EACCES) return Outcome::Held;
            return refuse(QStringLiteral("Cannot lock %1: %2").arg(path, systemText(errno)));
        }
        // Replaced meanwhile: the lock of a file nobody finds is no lock.
        if (!sameFile(fd.get(), entry)) continue;
        fd_ = std::move(fd);
        return Outcome::Taken;
    }
    return refuse(QStringLiteral("Cannot lock %1: it is replaced again and again").arg(path));
}

KernelLockFile::Outcome KernelLockFile::lock(const QString& path, int waitMs, FileReaders readers) {
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const Outcome outcome = tryLock(path, readers);
        if (outcome != Outcome::Held || deadline.hasExpired()) return outcome;
        QThread::msleep(kRetryMs);
    }
}

void KernelLockFile::writeNote(const QByteArray& note) {
    if (!fd_) return;
    if (::ftruncate(fd_.get(), 0) != 0) return;
    [[maybe_unused]] const ssize_t n = ::pwrite(fd_.get(), note.constData(), size_t(note.size()), 0);
}

QByteArray KernelLockFile::readNote(const QString& path) {
    const UniqueFd fd = openNoFollow(path, O_RDONLY);
    if (!fd) return QByteArray();
    QByteArray note(kNoteLimit, Qt::Uninitialized);
    const ssize_t n = ::pread(fd.get(), note.data(), size_t(note.size()), 0);
    note.resize(n > 0 ? n : 0);
    return note;
}

}  // namespace platform
