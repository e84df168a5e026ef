#include "common/MountTable.h"

#include <QFile>

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace common {

namespace {

// Far beyond any mount table: thousands of mounts are a few hundred kilobytes.
constexpr qint64 kLongestTable = qint64(16) << 20;

std::optional<QByteArray> readFrom(int fd) {
    if (::lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
    QByteArray out;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        if (out.size() + n > kLongestTable) return std::nullopt;
        out.append(chunk, n);
    }
}

}  // namespace

bool MountTable::changed() const {
    // The kernel marks the table's open file at each change of the mounts
    // it lists; a poll reports the mark once and clears it.
    pollfd p{fd_.get(), POLLPRI, 0};
    while (::poll(&p, 1, 0) < 0)
        if (errno != EINTR) return true;
    return (p.revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
}

std::optional<QByteArray> MountTable::bytes(bool* reread) {
    if (reread) *reread = false;
    if (fd_ && kernels_ && bytes_ && !changed()) return bytes_;
    if (!fd_) {
        fd_.reset(::open(QFile::encodeName(file_).constData(), O_RDONLY | O_CLOEXEC));
        if (!fd_) return std::nullopt;
        struct statfs fs {};
        kernels_ = ::fstatfs(fd_.get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    }
    bytes_ = readFrom(fd_.get());
    if (!bytes_) fd_.reset();  // opened afresh next time
    if (!kernels_) fd_.reset();  // another file may stand at the name next time
    if (reread) *reread = bytes_.has_value();
    return bytes_;
}

}  // namespace common
