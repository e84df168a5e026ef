// Choosing the next row of a fixed file list ("now" and "timed" tasks), and
// the size probe of one data item that every chooser uses.
#include "common/Preferences.h"
#include "common/RowTimes.h"
#include "common/UncName.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/clsJob.h"
#include "platform/UniqueFd.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/TaskDbFaults.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// Free: it opens for reading and no other process holds a lock on it that a
// reader would wait for. A writer that keeps its file under an exclusive
// advisory lock (flock, or a POSIX or open-file lock as lockf and fcntl
// take) while it writes is still writing, however long it pauses. Each test
// takes a shared lock without waiting and lets it go at once (closing the
// file lets both go).
bool isFree(const QString& path) {
    const platform::UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return false;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return errno != EWOULDBLOCK && errno != EINTR;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) return errno != EAGAIN && errno != EACCES && errno != EINTR;
    return true;
}

}  // namespace

bool isSymbolicLink(const QString& localPath) {
    struct stat st {};
    return ::lstat(QFile::encodeName(localPath).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

qint64 clsJob::GetItemSize(const QString& localPath) {
    qint64 size = 0;
    try {
        const QFileInfo item(localPath);
        QStringList toCheck;
        if (item.isSymLink()) return 0;  // never followed: no data here
        if (item.isDir()) {
            QDirIterator it(localPath, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                toCheck << it.next();
                size += it.fileInfo().size();
            }
        } else if (item.isFile()) {
            toCheck << localPath;
            size = item.size();
        } else {
            return 0;
        }
        for (const QString& path : toCheck)
            if (!isFree(path)) return -size;
        return size;
    } catch (const std::exception& e) {
        log(EventError, jobErrorText(QStringLiteral("(TVS1066) "), e));
        return size;
    }
}

clsJob::RowDue clsJob::rowDue(const JobFiles::Row& row) {
    // Read once: a long list is walked at every choice.
    const QDateTime at = row.value(QStringLiteral("next_action")).toDateTime();
    if (!at.isValid()) return RowDue::NoDueTime;
    return at > jetZeroDate() ? RowDue::Due : RowDue::Done;
}

// Marks the row done after its data item was found missing.
bool clsJob::retireRow(JobFiles::Row& row, const QString& message) {
    modGlobal_WriteEventLog(EventError, settings_.uID, settings_.task_label, QStringLiteral(" "),
                            row.value(QStringLiteral("file_name")).toString() + message);
    row.setValue(QStringLiteral("next_action"), jetZeroDate());
    return row.store().ok();
}

// The same for a file of the task's own list: it counts among the files that
// could not be searched.
bool clsJob::retireFailedRow(JobFiles::Row& row, const QString& message) {
    const qint32 fileNumber = row.number();
    const QString reason = row.value(QStringLiteral("file_name")).toString() + message;
    if (!retireRow(row, message)) return false;
    fileTally_.failed(fileNumber, reason);
    return true;
}

void clsJob::noteRowWithoutDueTime(const JobFiles::Row& row) {
    // Named once, and counted among the files not searched: the row is
    // left as it is, for whoever wrote it to mend.
    const qint32 fileNumber = row.number();
    if (!fileTally_.failure(fileNumber).isEmpty()) return;
    const QString problem = common::fileRowDueProblem(row.fields());
    const QString reason = row.value(QStringLiteral("file_name")).toString() +
                           QStringLiteral(" is not searched: the due time of its row (column next_action) ") +
                           problem + QStringLiteral("; the service writes a date there, 0 once the file is done");
    modGlobal_WriteEventLog(EventError, settings_.uID, settings_.task_label, QStringLiteral(" "), reason);
    fileTally_.dueTimeUnreadable(fileNumber, reason);
}

// Said once per row, so a long write is not reported at every tick.
void clsJob::waitForWriter(const JobFiles::Row& row) {
    if (!fileTally_.noteWaiting(row.number())) return;
    modGlobal_WriteEventLog(EventWarning, settings_.uID, settings_.task_label, QStringLiteral(" "),
                            row.value(QStringLiteral("file_name")).toString() +
                                QStringLiteral(" is held by another program that is still writing it: it is "
                                               "searched once that program lets it go"));
}

Walk clsJob::chooseBatchRow(JobFiles::Row& row, bool takeAsStored, bool& waiting, bool& failed) {
    const RowDue state = rowDue(row);
    if (state == RowDue::NoDueTime) noteRowWithoutDueTime(row);
    if (state != RowDue::Due) return Walk::Next;
    const QDateTime due = common::fileRowDue(row.fields());
    if (takeAsStored) {
        NextActionTime = due;
        return Walk::Pick;
    }
    const QString path = common::modUncName_GetLocalPathFromUnc(row.value(QStringLiteral("file_name")).toString());
    qint64 size = 0;
    if (isSymbolicLink(path)) {
        failed = !retireFailedRow(row, kSymbolicLinkMessage);
    } else if ((size = GetItemSize(path)) > 0) {
        NextActionTime = due;
        return Walk::Pick;
    } else if (size < 0) {
        // Still being written: taken once its writer lets it go.
        waitForWriter(row);
        waiting = true;
    } else {
        failed = !retireFailedRow(row, QStringLiteral(" does not exist or is empty"));
    }
    return failed ? Walk::Stop : Walk::Next;
}

FileChoice clsJob::NextBatchFile() {
    try {
        const bool takeAsStored = importFilter_ == common::FilterTS2Sorvex;
        bool waiting = false;
        bool failed = false;
        files_.walk([&](JobFiles::Row& row) { return chooseBatchRow(row, takeAsStored, waiting, failed); });
        if (failed) return FileChoice::Failed;
        if (files_.picked()) return FileChoice::Chosen;
        if (!waiting) return FileChoice::Exhausted;
        NextActionTime = clsJob_Now().addSecs(std::max<qint64>(1, LockedOutDelay));
        return FileChoice::Chosen;  // nothing picked: nothing to take yet
    } catch (const std::exception& e) {
        stepFault(e, QStringLiteral("(TVS1031) "), FaultLog::Task);
        return FileChoice::Failed;
    }
}

}  // namespace tavrelsvc
