#include "platform/ReplacingFile.h"

#include "platform/SharedFolder.h"
#include "platform/TrustedFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Names another account may have taken first: a few more are tried.
constexpr int kTemporaryAttempts = 100;

// The modes a new file starts with: those of the file it replaces, when that
// is a plain file, else what the umask leaves of read and write for all.
mode_t startingMode(int folder, const QByteArray& name) {
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    return 0666 & ~processUmask();
}

}  // namespace

UniqueFd makeTemporaryFile(int folder, const QByteArray& name, QByteArray* temporary) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        QByteArray candidate = name + '.';
        for (int i = 0; i < 6; ++i) candidate += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)];
        UniqueFd fd(::openat(folder, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd) {
            *temporary = candidate;
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return UniqueFd();
}

ReplacingFile::ReplacingFile(const QString& path, FileReaders readers) : path_(QFileInfo(path).absoluteFilePath()) {
    TrustedEntry entry = openTrustedEntry(path_);
    if (!entry.valid()) {
        folderProblem_ = entry.problem;
        fail(errno);
        return;
    }
    folder_ = std::move(entry.folder);
    name_ = entry.name;
    struct stat st {};
    if (::fstatat(folder_.get(), name_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        fail(EISDIR);
        return;
    }
    fd_ = makeTemporaryFile(folder_.get(), name_, &temporary_);
    if (!fd_) {
        fail(errno);
        return;
    }
    made_ = true;
    ::fchmod(fd_.get(), startingMode(folder_.get(), name_));
    shareWithFolderGroupIn(fd_.get(), folder_.get(), readers);
}

ReplacingFile::~ReplacingFile() {
    fd_.reset();
    if (made_ && !renamed_) ::unlinkat(folder_.get(), temporary_.constData(), 0);
}

bool ReplacingFile::fail(int error) {
    if (!error_) error_ = error;
    return false;
}

bool ReplacingFile::write(const char* data, qsizetype size) {
    if (error_ || !fd_) return fail(EBADF);
    while (size > 0) {
        const ssize_t n = ::write(fd_.get(), data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

bool ReplacingFile::commit(bool durable) {
    if (error_ || !fd_) return fail(EBADF);
    if (durable && ::fsync(fd_.get()) != 0) return fail(errno);
    if (const int error = fd_.close()) return fail(error);
    // A rename replaces whatever the name holds, a link included, and never
    // follows it; both names are in the folder opened at the start.
    if (::renameat(folder_.get(), temporary_.constData(), folder_.get(), name_.constData()) != 0) return fail(errno);
    renamed_ = true;
    return true;
}

QString ReplacingFile::errorText() const {
    if (!folderProblem_.isEmpty()) return folderProblem_;
    if (error_ == EISDIR) return QStringLiteral("it is a folder");
    return QString::fromLocal8Bit(std::strerror(error_));
}

}  // namespace platform
