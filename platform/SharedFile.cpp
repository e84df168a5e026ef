#include "platform/SharedFile.h"

#include "platform/ReplacingFile.h"
#include "platform/SharedFolder.h"
#include "platform/TrustedFolder.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The reason a trusted entry's folder could not be opened, for `why`;
// errno is kept for the caller.
UniqueFd failedFolder(const TrustedEntry& entry, QString* why) {
    const int error = errno;
    if (why) *why = entry.problem;
    errno = error;
    return UniqueFd();
}

}  // namespace

void shareWithFolderGroupIn(int fd, int folder, FileReaders readers) {
    struct stat file {}, dir {};
    if (::fstat(fd, &file) != 0 || file.st_uid != ::geteuid()) return;
    mode_t mode = (file.st_mode & 0777) | S_IRUSR | S_IWUSR;
    if (isGroupShared(folder) && ::fstat(folder, &dir) == 0) {
        // A folder without its set-group-id bit does not hand its group on;
        // an account outside the folder's group keeps its own.
        if (file.st_gid != dir.st_gid) (void)!::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
        // Root writes there on the owner's behalf (-install, -uninstall):
        // what it makes stays the owner's, as the owner's own saves are.
        if (file.st_uid == 0 && dir.st_uid != 0 && readers != FileReaders::Owner)
            (void)!::fchown(fd, dir.st_uid, static_cast<gid_t>(-1));
        mode = kGroupFileMode;
    }
    if (readers == FileReaders::OwnerAndGroup) mode = kGroupFileMode;
    if (readers == FileReaders::Owner) mode = S_IRUSR | S_IWUSR;
    if ((file.st_mode & 0777) != mode) ::fchmod(fd, mode);
}

void shareWithFolderGroup(int fd, const QString& folder, FileReaders readers) {
    const UniqueFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (dir) shareWithFolderGroupIn(fd, dir.get(), readers);
}

void shareWithFolderGroup(const QString& path, FileReaders readers) {
    const TrustedEntry entry = openTrustedEntry(path);
    if (!entry.valid()) return;
    const UniqueFd fd = openNoFollowAt(entry.folder.get(), entry.name, O_RDONLY);
    if (fd) shareWithFolderGroupIn(fd.get(), entry.folder.get(), readers);
}

QString sharedFileFailure(int error, const QString& folderProblem) {
    return folderProblem.isEmpty() ? openFailureText(error) : folderProblem;
}

QString saveFileReplacing(const QString& path, const QByteArray& bytes, SaveStage* failedAt, FileReaders readers) {
    ReplacingFile file(path, readers);
    const bool made = file.isOpen();
    if (made && file.write(bytes) && file.commit(true)) return QString();
    if (failedAt) *failedAt = made ? SaveStage::Write : SaveStage::Create;
    return file.errorText();
}

UniqueFd openForAppending(const QString& path, FileReaders readers, QString* why) {
    const TrustedEntry entry = openTrustedEntry(path);
    if (!entry.valid()) return failedFolder(entry, why);
    const int folder = entry.folder.get();
    constexpr int kFlags = O_WRONLY | O_APPEND;
    UniqueFd fd = openNoFollowAt(folder, entry.name, kFlags);
    if (!fd) {
        const int error = errno;
        if (error != ENOENT && error != ELOOP) return {};
        // A link in place of the file: the link goes, never what it names.
        if (error == ELOOP && ::unlinkat(folder, entry.name.constData(), 0) != 0) return {};
        fd = openNoFollowAt(folder, entry.name, kFlags | O_CREAT | O_EXCL, 0666 & ~processUmask());
        if (!fd && errno == EEXIST) fd = openNoFollowAt(folder, entry.name, kFlags);  // made by another just now
        if (!fd) return {};  // a fifo or a device is no event log
    }
    shareWithFolderGroupIn(fd.get(), folder, readers);
    return fd;
}

UniqueFd openForWriting(const QString& path, FileReaders readers, QString* why) {
    const TrustedEntry entry = openTrustedEntry(path);
    if (!entry.valid()) return failedFolder(entry, why);
    const int folder = entry.folder.get();
    const char* name = entry.name.constData();
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    UniqueFd fd(::openat(folder, name, kFlags));
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) == 0) {
        // A device is what it is (nobody but root makes one); a fifo would
        // make the writer wait for a reader.
        if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
            fd.reset();
            errno = kNotRegularFile;
            return fd;
        }
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        if (!S_ISREG(st.st_mode)) return fd;
        if (st.st_nlink == 1) {
            if (::ftruncate(fd.get(), 0) != 0) {
                const int error = errno;
                fd.reset();
                errno = error;
                return fd;
            }
            shareWithFolderGroupIn(fd.get(), folder, readers);
            return fd;
        }
    }
    // ELOOP: a link; an open file here has other names too (a hard link to
    // somebody's file). The name goes, never what it leads to.
    const int error = fd ? EMLINK : errno;
    fd.reset();
    if (error != ENOENT && error != ELOOP && error != EMLINK) {
        errno = error == ENXIO ? kNotRegularFile : error;  // ENXIO: a fifo nobody reads, or a socket
        return fd;
    }
    if (error != ENOENT && ::unlinkat(folder, name, 0) != 0 && errno != ENOENT) return fd;
    fd.reset(::openat(folder, name, (kFlags & ~O_NONBLOCK) | O_CREAT | O_EXCL, 0666 & ~processUmask()));
    if (fd) shareWithFolderGroupIn(fd.get(), folder, readers);
    return fd;
}

QString removeSharedFile(const QString& path) {
    const TrustedEntry entry = openTrustedEntry(path);
    if (!entry.valid()) return errno == ENOENT && entry.problem.isEmpty() ? QString() : sharedFileFailure(errno, entry.problem);
    if (::unlinkat(entry.folder.get(), entry.name.constData(), 0) == 0 || errno == ENOENT) return QString();
    return openFailureText(errno);
}

int renameSharedFile(const QString& from, const QString& to, QString* why) {
    const TrustedEntry source = openTrustedEntry(from);
    if (!source.valid()) {
        const int error = errno;
        if (why) *why = sharedFileFailure(error, source.problem);
        return error;
    }
    const TrustedEntry target = openTrustedEntry(to);
    if (!target.valid()) {
        const int error = errno;
        if (why) *why = sharedFileFailure(error, target.problem);
        return error;
    }
    if (::renameat(source.folder.get(), source.name.constData(), target.folder.get(), target.name.constData()) == 0)
        return 0;
    const int error = errno;
    if (why) *why = openFailureText(error);
    return error;
}

}  // namespace platform
