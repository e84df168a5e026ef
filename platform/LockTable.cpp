/*
 * Finds locks on a file from what the kernel publishes under /proc. lockListed scans the shared
 * lock table. descriptorLockHolders walks each process's open descriptors, keeps those that stat
 * to the same inode and device, and reads the "lock:" lines of their fdinfo. Both parse records
 * with lockLine, so the inode and optional start are matched the same way.
 */
#include "platform/LockTable.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace platform {

namespace {

// A descriptor's information is a few lines, one per lock held through it.
constexpr qint64 kFdInfoLimit = 4096;

// "1: OFDLCK ADVISORY READ -1 08:01:1234 START END" (a waiter's line holds
// "->" after the number): true when it is a held lock of the inode that
// begins at `start`, when given.
bool lockLine(const QByteArray& line, const QByteArray& inode, std::optional<qint64> start) {
    // In the sample line, index 5 is "08:01:1234" and index 6 is the start. A waiter's "->" shifts
    // the fields and lands at index 1, so its line is refused.
    const QList<QByteArray> fields = line.simplified().split(' ');
    // The inode keeps its leading colon, so ":1234" matches "08:01:1234" on any device but not
    // "08:01:11234".
    if (fields.size() < 7 || fields[1] == "->" || !fields[5].endsWith(inode)) return false;
    return !start || fields[6] == QByteArray::number(*start);
}

}  // namespace

std::optional<bool> lockListed(const struct stat& file, std::optional<qint64> start) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray inode = ':' + QByteArray::number(quint64(file.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (lockLine(line, inode, start)) return true;
    return false;
}

QList<qint64> descriptorLockHolders(const struct stat& file, std::optional<qint64> start, bool ownAccountOnly) {
    QList<qint64> holders;
    const qint64 self = ::getpid();
    const QByteArray inode = ':' + QByteArray::number(quint64(file.st_ino));
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = process.toLongLong(&number);
        if (!number || pid == self) continue;
        const QString base = QStringLiteral("/proc/") + process;
        struct stat owner {};
        // With ownAccountOnly, a process whose /proc folder belongs to another effective user is
        // skipped before its descriptors are read. So is one that has already gone.
        if (ownAccountOnly && (::stat(QFile::encodeName(base).constData(), &owner) != 0 || owner.st_uid != ::geteuid()))
            continue;
        const QString fds = base + QStringLiteral("/fd");
        bool holds = false;
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st {};
            if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &st) != 0 ||
                st.st_ino != file.st_ino || st.st_dev != file.st_dev)
                continue;
            QFile info(base + QStringLiteral("/fdinfo/") + fd);
            if (!info.open(QIODevice::ReadOnly)) continue;
            // Each "lock:" prefix is cut off so the rest has the table's layout; one held lock on
            // any descriptor is enough.
            for (const QByteArray& line : info.read(kFdInfoLimit).split('\n'))
                if (line.startsWith("lock:") && lockLine(line.mid(5), inode, start)) holds = true;
            if (holds) break;
        }
        if (holds) holders << pid;
    }
    return holders;
}

}  // namespace platform
