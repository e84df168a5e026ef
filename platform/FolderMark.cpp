#include "platform/FolderMark.h"

#include "platform/LockTable.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Where in the folder a key's lock lies: far beyond anything a program
// locks in a file, the same for every process that names the key.
qint64 markOffset(const QByteArray& key) {
    const QByteArray hash = QCryptographicHash::hash("tavrel mark " + key, QCryptographicHash::Sha256);
    qint64 low = 0;
    for (int i = 0; i < 6; ++i) low = (low << 8) | quint8(hash[i]);
    return (qint64(0x5456) << 48) | low;
}

bool folderStat(const QString& folder, struct stat* st) {
    return ::stat(QFile::encodeName(folder).constData(), st) == 0 && S_ISDIR(st->st_mode);
}

}  // namespace

bool FolderMark::take(const QString& folder, const QByteArray& key) {
    release();
    UniqueFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return false;
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = markOffset(key);
    mark.l_len = 1;
    // An open file description lock: it goes with this descriptor alone,
    // whatever else of the folder this process opens and closes.
    if (::fcntl(fd.get(), F_OFD_SETLK, &mark) != 0) return false;
    fd_ = std::move(fd);
    return true;
}

QList<qint64> FolderMark::holders(const QString& folder, const QByteArray& key) {
    struct stat st {};
    if (!folderStat(folder, &st)) return {};
    const qint64 offset = markOffset(key);
    // The table every account reads first: a mark nobody holds costs no look
    // into the processes.
    if (lockListed(st, offset) == false) return {};
    return descriptorLockHolders(st, offset, true);
}

bool FolderMark::isHeld(const QString& folder, const QByteArray& key) {
    struct stat st {};
    return folderStat(folder, &st) && lockListed(st, markOffset(key)).value_or(false);
}

}  // namespace platform
