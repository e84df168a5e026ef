// A job whose step the task database failed (locked by another program,
// full, failing on its disk, or a damaged page): nothing of it is the
// task's fault, so the task is neither paused nor ended for it. The job
// keeps what its rows say, and a peak list made before its row could take
// it, and tries again.
#include "jobs/JobImportContext.h"
#include "jobs/clsJob.h"
#include "servicecore/EventLog.h"
#include "servicecore/ProcessResources.h"
#include "servicecore/TaskDbFaults.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tavrelsvc {

namespace {

// Not sooner than this, so that a damaged page is read again a few times a
// minute rather than at every tick.
constexpr int kShortestRetryMs = 200;
// How often a job that waits for its process's open files (or memory, or
// threads) looks whether they are back.
constexpr int kResourceLookMs = 2000;

}  // namespace

void clsJob::retryAfterTheDatabase() { retryAfterTheDatabase(taskDatabaseState()); }

void clsJob::retryAfterTheDatabase(const TaskDbFaultState& database) {
    if (removed_) return;
    if (database.lost || database.noTables) {
        // The request poll connects again (or finds the tables back) and
        // sets the job going.
        timer_.stop();
        return;
    }
    if (database.refuses) return waitForTheDatabase(database);
    TimerOn();
}

void clsJob::waitForTheDatabase(const TaskDbFaultState& database) {
    if (removed_) return;
    // Tried again once the database's pause is over.
    timer_.start(int(std::max<qint64>(kShortestRetryMs, database.pauseLeftMs)));
    if (waitingForDatabase_) return;
    waitingForDatabase_ = true;
    const QString& reason = database.refusal;
    log(EventWarning,
        QStringLiteral("Waiting for the task database (") + reason +
            QStringLiteral("); the task goes on by itself once it takes writes again"),
        false);
    // Written when the database takes this write (a lock that comes and
    // goes); written at the next call otherwise.
    setStatusNote(QStringLiteral("Waiting for the task database: ") + reason, NoteKind::DatabaseWait);
}

bool clsJob::writeWaitingStatus() {
    if (waitingForDatabase_ && !taskDatabaseState().refuses) {
        waitingForDatabase_ = false;
        setStatusNote(QString(), NoteKind::Other);
    }
    if (!statusToWrite_) return false;
    const common::TaskStatus status = *statusToWrite_;
    statusToWrite_.reset();
    if (status == common::TaskStatus::Cancelled) CancelTask();
    else pause(std::exchange(pauseNoteToWrite_, std::nullopt), pauseKindToWrite_);
    return true;
}

bool clsJob::holdForProcessResources() {
    const std::optional<ProcessShortage> shortage = processShortageNow();
    if (!shortage) return false;
    keepPendingPause();
    timer_.start(kResourceLookMs);
    if (!waitingForResources_) {
        waitingForResources_ = true;
        setStatusNote(QStringLiteral("Waiting: ") + processShortageWords(*shortage), NoteKind::ResourceWait);
    }
    return true;
}

bool clsJob::stillShortOfResources() {
    if (!waitingForResources_) return false;
    if (processShortageNow()) {
        timer_.start(kResourceLookMs);
        return true;
    }
    waitingForResources_ = false;
    statusWriter_.clearNoteOfKind(settings_.uID, {NoteKind::ResourceWait});
    return false;
}

void clsJob::keepPeakListToRecord(const QString& path) { peakListToRecord_ = KeptPeakList{files_.number(), path}; }

bool clsJob::keepsPeakListOfCurrentFile() const {
    return peakListToRecord_ && peakListToRecord_->fileNumber == files_.number();
}

bool clsJob::recordKeptPeakList() {
    if (!keepsPeakListOfCurrentFile()) return true;
    const KeptPeakList kept = *std::exchange(peakListToRecord_, std::nullopt);
    // Gone meanwhile (a user emptied the cache): the file is converted anew.
    if (!QFileInfo(kept.path).isFile()) return true;
    if (const platform::Done stored = storeJobPeakList(importTools(), kept.path); !stored) {
        if (JobFiles::isRowGone(stored.failure())) {
            tickRowGone(stored.failure());
            return false;
        }
        // Kept again while the database takes no write; a row's own failure
        // was said by the row helper.
        if (mayGoOn()) PauseTask(PauseReason(peakListNotRecorded(kept.path, stored.failure().explanation())));
        return false;
    }
    files_.file().PeakListFile = kept.path;
    files_.file().PeakListText.clear();
    return true;
}

}  // namespace tavrelsvc
