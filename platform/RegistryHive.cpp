#include "platform/RegistryHive.h"

#include "platform/BoundedRead.h"
#include "platform/DatabaseWait.h"
#include "platform/KernelLockFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedFile.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QStringList>

#include <utility>

namespace platform {

namespace {
// Far longer than any save takes: a holder that keeps the lock past it (a
// member's program that took it and sits on it) is named.
constexpr int kHolderNamedMs = 3000;
// Each save waits for the one before it, whoever holds the lock, never
// beside it; past this it is refused with the holder named, and nothing is
// written.
constexpr int kLockBoundMs = 10000;
// How often a waiting save looks at the lock again.
constexpr int kLockLookMs = 20;
// Settings, recent files and column widths: a hive is a few kilobytes. One
// larger than this is no hive of ours and is refused unread.
constexpr qint64 kHiveFileLimit = qint64(16) << 20;
// The last few reports of this thread, until takeRegistryReports.
constexpr qsizetype kKeptReports = 8;
thread_local QStringList reports;

}  // namespace

void reportRegistryProblem(const QString& text) {
    if (text.isEmpty()) return;
    qWarning().noquote() << "registry:" << text;
    reports << text;
    if (reports.size() > kKeptReports) reports.removeFirst();
}

QStringList takeRegistryReports() { return std::exchange(reports, QStringList()); }

QString RegistryHive::defaultPath() { return resolveProgramFolder() + QStringLiteral("/registry.hive"); }

RegistryHive::RegistryHive(QString filePath) : path_(std::move(filePath)) {}

long RegistryHive::read(HiveKey& top) const {
    problem_.clear();
    return readFile(top);
}

long RegistryHive::readFile(HiveKey& top) const {
    QByteArray bytes;
    QString why;
    // Another account of a shared folder may put a link at the name: read
    // through, a private hive of someone else's would be saved as a file of
    // the folder. A link is refused, and so a fifo and more than a hive holds.
    switch (readBoundedFile(path_, kHiveFileLimit, bytes, &why, Links::Refuse)) {
        case ReadOutcome::Missing:
            top = HiveKey{};
            return ERROR_SUCCESS;
        case ReadOutcome::Failed:
            problem_ = path_ + QStringLiteral(": cannot be read: ") + why;
            return ERROR_ACCESS_DENIED;
        case ReadOutcome::Read:
            break;
    }
    if (!parseHive(bytes, top, &why)) {
        problem_ = path_ + QStringLiteral(" is damaged, ") + why;
        return ERROR_BADDB;
    }
    return ERROR_SUCCESS;
}

long RegistryHive::update(const std::function<long(HiveKey& top, bool& changed)>& change) {
    problem_.clear();
    notice_.clear();
    const long rc = lockedUpdate(change);
    if (rc != ERROR_SUCCESS) reportRegistryProblem(problem_);
    return rc;
}

KernelLockFile::Outcome RegistryHive::waitForLock(KernelLockFile& lock, const QString& lockPath) {
    // The kernel's lock on the one lock file every save takes: one whose
    // holder is gone never blocks, nothing planted at its name is followed
    // or waited on, and no save makes a lock file of its own beside it.
    const QDeadlineTimer named(kHolderNamedMs);
    const QDeadlineTimer bound(kLockBoundMs);
    for (;;) {
        const KernelLockFile::Outcome outcome = lock.tryLock(lockPath);
        if (outcome != KernelLockFile::Outcome::Held) return outcome;
        if (notice_.isEmpty() && named.hasExpired()) {
            const QString holder = KernelLockFile::holderOf(lockPath);
            holder_ = holder.isEmpty() ? QStringLiteral("a process of another account") : holder;
            notice_ = QStringLiteral("%1 has been held for %2 seconds by %3; the save waits for it")
                          .arg(lockPath)
                          .arg(kHolderNamedMs / 1000)
                          .arg(holder_);
            // Said at once: the wait may go on for a while.
            reportRegistryProblem(notice_);
        }
        if (bound.hasExpired()) return outcome;
        serveWhileWaiting(kLockLookMs);
    }
}

long RegistryHive::lockedUpdate(const std::function<long(HiveKey& top, bool& changed)>& change) {
    KernelLockFile lock;
    const QString lockPath = path_ + QStringLiteral(".lock");
    switch (waitForLock(lock, lockPath)) {
        case KernelLockFile::Outcome::Taken:
            break;
        case KernelLockFile::Outcome::Held:
            problem_ = QStringLiteral("%1 was held for %2 seconds by %3: nothing was saved; the change can be made "
                                      "again once that program lets go of it")
                           .arg(lockPath)
                           .arg(kLockBoundMs / 1000)
                           .arg(holder_);
            return ERROR_TIMEOUT;
        case KernelLockFile::Outcome::Refused:
            problem_ = path_ + QStringLiteral(": no right to lock the hive: ") + lock.problem();
            return ERROR_ACCESS_DENIED;
    }
    HiveKey top;
    if (const long rc = readFile(top); rc != ERROR_SUCCESS) return rc;
    bool changed = false;
    if (const long rc = change(top, changed); rc != ERROR_SUCCESS || !changed) return rc;
    return save(top);
}

// Passwords and connection strings live here: never readable by others.
long RegistryHive::save(const HiveKey& top) {
    SaveStage stage = SaveStage::Write;
    const QString failure = saveFileReplacing(path_, serializeHive(top), &stage, FileReaders::OwnerAndGroup);
    if (failure.isEmpty()) return ERROR_SUCCESS;
    problem_ = path_ + QStringLiteral(": cannot be written: ") + failure;
    return ERROR_ACCESS_DENIED;
}

}  // namespace platform
