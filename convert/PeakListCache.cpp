/*
 * Names, measures and writes the peak list files of the cache. Cache names are built from the data
 * path. Text lengths leave out trailing bytes of value 26. PeakListOutput buffers writes to a file
 * opened for replacing or appending, and tells the job about any failure before it throws.
 * placePeakList and appendToPeakList move or copy a finished file to its name.
 * peakListFolderProblem explains why a path could not be written, and PeakListSizeRule decides
 * whether a written file counts.
 */
#include "convert/PeakListCache.h"

#include "convert/ImportLog.h"
#include "convert/PeakListIo.h"
#include "platform/ReplacingFile.h"
#include "platform/SharedFile.h"
#include "platform/TrustedFolder.h"
#include "platform/UniqueFd.h"
#include "servicecore/EventLog.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavrelsvc {

QString clsJob_PeakListCacheFileName(const QString& dataPath, const QString& extension,
                                     const QString& peakListCache,
                                     std::optional<qint64> sampleNumber) {
    // Example: "C:\data\run1.wiff" with sample 3 and extension "mgf" becomes
    // "C~~data~run1.wiff.3.mgf".
    QString name = dataPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('~'));
    name.replace(QLatin1Char(':'), QLatin1Char('~'));
    name.replace(QLatin1Char('/'), QLatin1Char('~'));
    if (sampleNumber) name += QLatin1Char('.') + QString::number(*sampleNumber);
    name += QLatin1Char('.') + extension;

    // The cache path, a '/' and the name together stay within 255 characters. Example: a cache
    // path of 200 characters leaves 54 for the name. The front of the name is cut, so the sample
    // number and extension at its end are kept. A cache path longer than 254 characters gives an
    // empty string.
    const qsizetype room = 254 - peakListCache.size();
    if (room < 0) return QString();
    if (name.size() > room) name = name.right(room);
    // A name this long would be refused by the file system (255 bytes per
    // name); cut more of its front, keeping sample number and extension.
    while (QFile::encodeName(name).size() > 255) name.remove(0, 1);
    while (name.startsWith(QLatin1Char(' '))) name.remove(0, 1);
    while (name.endsWith(QLatin1Char(' '))) name.chop(1);
    return peakListCache + QLatin1Char('/') + name;
}

platform::Error inputPastEndOfFile(const QString& path) {
    return platform::Error(platform::errnum::InputPastEndOfFile,
                           QStringLiteral("Input past end of file (") + path + ')');
}

// A file shorter than 2 bytes counts as empty. Example: "ABC" followed by two bytes of value 26
// has size 5 and gives 3.
qint64 textLengthOf(int fd, const QString& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw fileError(errno, path);
    if (S_ISDIR(st.st_mode)) throw fileError(EISDIR, path);
    qint64 n = st.st_size;
    if (n < 2) return 0;
    // Walk back from the end in blocks; a long run of end-of-file marks is
    // rare but must not cost one read per byte.
    char block[4096];
    while (n > 0) {
        const qint64 take = n < qint64(sizeof block) ? n : qint64(sizeof block);
        const ssize_t got = ::pread(fd, block, size_t(take), off_t(n - take));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw fileError(errno, path);
        }
        // A short read, for example when the file shrank during the walk, throws input past end of
        // file.
        if (got != take) throw inputPastEndOfFile(path);
        for (qint64 i = take - 1; i >= 0; --i) {
            // The first byte from the end that is not 26 sets the length: its offset in the file
            // plus one.
            if (block[i] != 26) return n - take + i + 1;
        }
        n -= take;
    }
    return 0;
}

qint64 textFileLength(const QString& path) {
    if (path.isEmpty()) return 0;
    const QByteArray name = QFile::encodeName(path);
    const platform::UniqueFd file(::open(name.constData(), O_RDONLY | O_CLOEXEC));
    if (!file) throw fileError(errno, path);
    return textLengthOf(file.get(), path);
}

// Only platform::Error failures are caught. They are logged with TVS1073 and give 0, the same
// result as an empty file.
qint64 clsJob_TextFileLength(const QString& path, const PeakListJobContext& job) {
    try {
        return textFileLength(path);
    } catch (const platform::Error& e) {
        importLog(job, EventError, e.report(QStringLiteral("(TVS1073) ")));
        return 0;
    }
}

// The job is told first. The error is then returned so the caller can throw it or log it.
platform::Error peakListUnwritable(const PeakListJobContext& job, const QString& path, const QString& reason) {
    job.cannotWritePeakList(path + QStringLiteral(": ") + reason);
    return platform::Error(platform::errnum::PathFileAccessError, QStringLiteral("Path/File access error (") + path +
                                                                      QStringLiteral(": ") + reason + QLatin1Char(')'));
}

namespace {
// What is gathered before it is written.
constexpr qsizetype kOutputBlock = 1 << 20;
}  // namespace

PeakListOutput::PeakListOutput(const QString& path, const PeakListJobContext& job, Mode mode) : path_(path), job_(job) {
    QString why;
    // Replace and append modes both open the file so that the folder's readers can read it.
    fd_ = mode == Mode::Replace ? platform::openForWriting(path, platform::FileReaders::Folder, &why)
                                : platform::openForAppending(path, platform::FileReaders::Folder, &why);
    // Because the constructor throws on failure, a constructed PeakListOutput always holds an open
    // descriptor until close().
    if (!fd_) throw peakListUnwritable(job_, path_, platform::sharedFileFailure(errno, why));
}

void PeakListOutput::write(const QByteArray& bytes) {
    buffer_ += bytes;
    // Data stays in memory until at least 1 MiB has gathered or close() is called.
    if (buffer_.size() >= kOutputBlock) flush();
}

void PeakListOutput::close() {
    flush();
    // release() hands the descriptor over to close(), so it is never closed a second time. An
    // EINTR from close is not treated as a failure.
    if (::close(fd_.release()) != 0 && errno != EINTR) fail(errno);
}

void PeakListOutput::flush() {
    const char* data = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        // The loop handles partial writes and retries after EINTR. A write that returns 0 is
        // reported as EIO.
        const ssize_t n = ::write(fd_.get(), data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail(n < 0 ? errno : EIO);
        data += n;
        left -= n;
    }
    buffer_.clear();
}

// The failure goes through peakListUnwritable, so the job is told before the error is thrown.
void PeakListOutput::fail(int error) const { throw peakListUnwritable(job_, path_, platform::openFailureText(error)); }

QString peakListFolderProblem(const QString& path) {
    // A folder on the way that is no folder to trust (a link a member put
    // in place of the task's folder) is named first.
    if (const platform::TrustedEntry entry = platform::openTrustedEntry(path); !entry.valid() && !entry.problem.isEmpty())
        return entry.problem;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder");
    const QString folder = QFileInfo(path).path();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder cannot be written: ") + platform::openFailureText(errno);
    struct statvfs fs {};
    // The file system counts as full when it has no free blocks, or no free inodes on a file
    // system that reports an inode count.
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0)))
        return platform::openFailureText(ENOSPC);
    return QStringLiteral("the converter could not write it");
}

QString placePeakList(const QString& made, const QString& path) {
    QString why;
    // A rename within one file system either succeeds, and the file is then shared with the folder
    // group, or returns its error text unless the error is EXDEV.
    const int error = platform::renameSharedFile(made, path, &why);
    if (error == 0) {
        platform::shareWithFolderGroup(path);
        return QString();
    }
    if (error != EXDEV) return why;
    // Another file system: copied into a new file renamed over the name.
    QFile from(made);
    if (!from.open(QIODevice::ReadOnly)) return from.errorString();
    platform::ReplacingFile to(path);
    // A write failure ends the loop and leaves commit() to report it. A read error returns before
    // commit, and the made file is kept.
    while (to.isOpen() && !from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        if (block.isEmpty() && from.error() != QFileDevice::NoError) return from.errorString();
        if (!to.write(block)) break;
    }
    if (!to.commit()) return to.errorText();
    from.close();
    // The made file is removed only after the commit has succeeded.
    platform::removeSharedFile(made);
    return QString();
}

// Copies the made file onto the end of path and leaves the made file in place. Partial writes are
// completed, EINTR is retried, and a write of 0 bytes is reported as ENOSPC.
QString appendToPeakList(const QString& made, const QString& path) {
    QFile from(made);
    if (!from.open(QIODevice::ReadOnly)) return from.errorString();
    QString why;
    const platform::UniqueFd to(platform::openForAppending(path, platform::FileReaders::Folder, &why));
    if (!to) return platform::sharedFileFailure(errno, why);
    while (!from.atEnd()) {
        const QByteArray block = from.read(1 << 20);
        // read() returns an empty block before the end only on an error.
        if (block.isEmpty()) return from.errorString();
        for (qsizetype done = 0; done < block.size();) {
            const ssize_t n = ::write(to.get(), block.constData() + done, size_t(block.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return platform::openFailureText(n < 0 ? errno : ENOSPC);
            done += n;
        }
    }
    return QString();
}

bool PeakListSizeRule(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // stat follows links. The target must be a regular file larger than 3 bytes, so a file holding
    // only "\r\n" fails, and an empty path is false.
    return ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 3;
}

}  // namespace tavrelsvc
