#include "platform/RegistryHive.h"

#include "platform/BoundedRead.h"
#include "platform/KernelLockFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedFile.h"

#include <QDebug>
#include <QStringList>

#include <utility>

namespace platform {

namespace {
// Far longer than any save takes; a holder that keeps the lock past it (a
// member's program that took it and sits on it) delays a save by no more.
constexpr int kLockWaitMs = 3000;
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
    reportRegistryProblem(notice_);
    if (rc != ERROR_SUCCESS) reportRegistryProblem(problem_);
    return rc;
}

long RegistryHive::lockedUpdate(const std::function<long(HiveKey& top, bool& changed)>& change) {
    // The kernel's lock: one whose holder is gone never blocks, and nothing
    // planted at its name is followed or waited on.
    KernelLockFile lock;
    const QString lockPath = path_ + QStringLiteral(".lock");
    KernelLockFile::Outcome outcome = lock.lock(lockPath, kLockWaitMs);
    if (outcome == KernelLockFile::Outcome::Held) {
        // A fresh lock file takes the name: everybody else's saves meet on
        // it, and the holder is named.
        const QString holder = KernelLockFile::holderOf(lockPath);
        notice_ = QStringLiteral("%1 was held for %2 seconds by %3; a new lock file took its place")
                      .arg(lockPath)
                      .arg(kLockWaitMs / 1000)
                      .arg(holder.isEmpty() ? QStringLiteral("a process of another account") : holder);
        outcome = lock.takeOver(lockPath);
    }
    switch (outcome) {
        case KernelLockFile::Outcome::Taken:
            break;
        case KernelLockFile::Outcome::Held:
            problem_ = notice_ + QStringLiteral(", which is held again");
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
