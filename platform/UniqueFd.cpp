/*
 * Owns descriptors and opens a file without following a last link or waiting on a fifo. After the
 * open, fstat decides: anything but a regular file is refused. It also turns these errno values
 * and file modes into words for messages.
 */
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

void UniqueFd::reset(int fd) noexcept {
    // Resetting to the descriptor already held keeps it open instead of closing what it is about
    // to hold.
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close() noexcept {
    // Released first, so the object holds nothing even when close fails.
    const int fd = release();
    if (fd < 0) return 0;
    return ::close(fd) == 0 ? 0 : errno;
}

UniqueFd openNoFollow(const QString& path, int flags, mode_t mode) {
    return openNoFollowAt(AT_FDCWD, QFile::encodeName(path), flags, mode);
}

UniqueFd openNoFollowAt(int folder, const QByteArray& name, int flags, mode_t mode) {
    // O_NONBLOCK keeps the open of a fifo from waiting for its other end;
    // a regular file ignores it, and it is taken off again below.
    UniqueFd fd(::openat(folder, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
    if (!fd) return fd;
    struct stat st {};
    const int error = ::fstat(fd.get(), &st) != 0 ? errno
                      : S_ISREG(st.st_mode)             ? 0
                      : S_ISDIR(st.st_mode)             ? EISDIR
                                                        : kNotRegularFile;
    if (error) {
        // Closed before errno is set, so the close cannot overwrite the reason.
        fd.reset();
        errno = error;
        return fd;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

QString fileKindName(mode_t mode) {
    if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

QString openFailureText(int error) {
    if (error == ELOOP) return QStringLiteral("it is a symbolic link, which is never followed");
    // kNotRegularFile equals EINVAL, so every EINVAL reads as "no regular file".
    if (error == kNotRegularFile) return QStringLiteral("it is no regular file");
    if (error == EISDIR) return QStringLiteral("it is a folder");
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace platform
