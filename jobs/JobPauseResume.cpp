// Pause, resume and cancel of a job (asked by the host's poll or by the job's
// own steps), and giving up a search the server no longer knows.
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/TaskVocabulary.h"
#include "jobs/JobClock.h"
#include "jobs/JobErrors.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "search/JobSession.h"
#include "platform/Error.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"
#include "servicecore/ServiceTaskDbReconnect.h"

namespace tavrelsvc {

namespace {

using Note = TaskStatusWriter::StatusNote;

// Writes the task row's status with its note and answers the request. A
// fault of the database: it took no write (said once), and the row is as it
// was.
platform::Done writeTaskAnswer(TaskStatusWriter& writer, platform::AdoRecordset& taskRow, common::TaskStatus status,
                               const Note& note) {
    return writer.writeStatus(taskRow, status, note, common::answer::OK);
}

bool databaseFault(const platform::Done& written) { return !written && written.failure().databaseFault(); }

}  // namespace

void clsJob::PauseTask(const PauseReason& reason) { pause(reason); }

void clsJob::pauseForServer(const PauseReason& reason) { pause(reason, NoteKind::PausedForServer); }

void clsJob::pauseAsAsked() { pause(std::nullopt); }

void clsJob::pause(const std::optional<PauseReason>& reason, NoteKind kind) {
    // A job held by its task database (it met a lock or a full disk a
    // moment ago, or the connection is lost) is not paused for it: it holds
    // still as its row shows it and goes on once the database takes writes.
    // A pause the database takes no write of leaves the job as its row says
    // ("running") and is written at its next tick: the job never calls
    // itself paused while its row and the client say running. A shut-down
    // stops jobs where they stand (a request it cut short is no reason to
    // pause): the next start takes the task up again.
    const std::optional<common::TaskStatus> before = status_;
    try {
        timer_.stop();
        if (ShuttingDown) return;
        if (taskDatabaseState().held) {
            keepPendingPause();
            return retryAfterTheDatabase();
        }
        // A step that failed for want of the process's own resources is no
        // reason to stop the task, whatever words its failure had.
        if (reason && holdForProcessResources()) return;
        status_ = common::TaskStatus::Paused;
        // A paused task holds no Quellmark objects: the file is processed
        // anew from its first sample after the resume.
        if (jobProcessing_ || vendorImports().Quellmark) {
            import_->ReleaseQuellmarkObjects(importTools());
            jobProcessing_ = False;
        }
        if (!findTaskRow()) {
            log(EventError, QStringLiteral("Could not find task in table when trying to pause"), false);
            return;
        }
        // A paused task waits for nothing: the note of a wait for its server
        // goes. Why, for the user beside the status, written with it.
        const bool waitedForServer = std::exchange(waits().serverFaultNamed, false);
        const Note note = reason            ? Note{Note::Kind::Written, reason->words(), kind}
                          : waitedForServer ? Note{Note::Kind::WaitCleared, {}}
                                            : Note{};
        const platform::Done written = writeTaskAnswer(statusWriter_, taskRow_, *status_, note);
        if (written) {
            statusToWrite_.reset();
            pauseNoteToWrite_.reset();
            log(EventInfo, QStringLiteral("Task paused"), false);
            endServerSession();
        } else if (databaseFault(written)) {
            status_ = before;
            statusToWrite_ = common::TaskStatus::Paused;
            pauseNoteToWrite_ = reason;
            pauseKindToWrite_ = kind;
            retryAfterTheDatabase();
        }
    } catch (const std::exception& e) {
        if (noteTaskDatabaseFault(e)) {
            status_ = before;
            statusToWrite_ = common::TaskStatus::Paused;
            pauseNoteToWrite_ = reason;
            pauseKindToWrite_ = kind;
            return retryAfterTheDatabase();
        }
        log(EventError, jobErrorText(QStringLiteral("(TVS1022) "), e), false);
    }
}

void clsJob::endServerSession() {
    // A paused task may wait for days: the server holds no live session of
    // it meanwhile. The next run logs in anew; the search it has submitted
    // is polled under the new session.
    if (!sessionState().holdsServerSession()) return;
    search_->Logout();
    sessionState().server->setSessionID(std::nullopt);
}

void clsJob::keepPendingPause() {
    // A pause the user asked for while a step ran is answered "Pending" in
    // the row; the step that met the database dropped it: it is kept, and
    // made once the job goes on.
    try {
        if (!PleasePause && findTaskRow() &&
            taskRow_.value(QStringLiteral("action_response")).toString() == common::answer::Pending &&
            taskRow_.value(QStringLiteral("action_request")).isNull())
            PleasePause = True;
    } catch (const std::exception&) {
    }
}

void clsJob::ResumeTask() { resumeTask(true); }

void clsJob::resumeTask(bool byUser) {
    // The user's resume (or the server's answer) ends any wait for the server.
    waits().resumeWhenServerAnswers = false;
    const std::optional<common::TaskStatus> before = status_;
    try {
        status_ = common::TaskStatus::Running;
        if (!findTaskRow()) {
            log(EventError, QStringLiteral("Could not find task in table when trying to resume"), false);
            return;
        }
        // Whatever held the task, the user's resume ends it: its note goes.
        const platform::Done written = writeTaskAnswer(statusWriter_, taskRow_, *status_, Note{Note::Kind::Cleared, {}});
        if (written) {
            // A pause that waited for the database is overtaken by the user's resume.
            statusToWrite_.reset();
            pauseNoteToWrite_.reset();
            if (byUser) log(EventInfo, QStringLiteral("Task resumed by user"), false);
            // The hour the search's results may stay not whole is counted from here.
            search_->search().restartNotWholeClock(serverClockMs());
            TimerOn();
        } else if (databaseFault(written)) {
            // The request stays in the row: the poll asks again.
            status_ = before;
        }
    } catch (const std::exception& e) {
        if (noteTaskDatabaseFault(e)) {
            status_ = before;
            return;
        }
        log(EventError, jobErrorText(QStringLiteral("(TVS1023) "), e), false);
    }
}

void clsJob::CancelTask() {
    const std::optional<common::TaskStatus> before = status_;
    try {
        status_ = common::TaskStatus::Cancelled;
        if (!findTaskRow()) {
            log(EventError, QStringLiteral("Could not find task in table when trying to cancel"), false);
            return;
        }
        // The user's cancel ends what any note said: a cancelled task with
        // a note is one that ended in error.
        const platform::Done written = writeTaskAnswer(statusWriter_, taskRow_, *status_, Note{Note::Kind::Cleared, {}});
        if (!written) {
            if (databaseFault(written)) cancelLater(before);
            return;
        }
        log(EventInfo, QStringLiteral("Task cancelled by user"), false);
        if (sessionState().holdsServerSession()) search_->Logout();
        removeFromCollection();
        import_->CloseWatch(importTools());
    } catch (const std::exception& e) {
        if (noteTaskDatabaseFault(e)) return cancelLater(before);
        log(EventError, jobErrorText(QStringLiteral("(TVS1024) "), e), false);
    }
}

void clsJob::letGoOfTask(const QString& why) {
    timer_.stop();
    log(EventWarning, why, false);
    try {
        if (jobProcessing_ || vendorImports().Quellmark) {
            import_->ReleaseQuellmarkObjects(importTools());
            jobProcessing_ = False;
        }
        import_->CloseWatch(importTools());
        // The server holds no session of a task that no longer runs here.
        if (sessionState().holdsServerSession()) search_->Logout();
    } catch (const std::exception& e) {
        log(EventWarning, jobErrorText(QStringLiteral("(TVS1024) "), e), false);
    }
    removeFromCollection();
}

void clsJob::cancelLater(std::optional<common::TaskStatus> before) {
    // As the row still says: a paused task stays paused (the user's request
    // stays in the row and is answered again), a running one whose own
    // command cancelled it holds still and cancels at its next tick.
    status_ = before;
    if (status_ != common::TaskStatus::Running) return;
    statusToWrite_ = common::TaskStatus::Cancelled;
    retryAfterTheDatabase();
}

void clsJob::SearchUnknownToServer(const QString& reason) {
    // A server started anew forgets the searches it held: the file is
    // searched again rather than given up, as a search the server refused
    // for being too busy is, twice at most. The count is the row's, so that
    // a service that keeps restarting does not begin it again. That road
    // heals itself: one warning, no error.
    constexpr qint16 kMostResubmissions = 2;
    qint16 times = 0;
    try {
        const platform::Result<QVariant> stored = files_.currentValue(kResubmissionsColumn);
        if (!stored) {
            // A row gone is no licence to submit again either.
            if (heldByTheDatabase(stored.failure())) return;
            times = kMostResubmissions;
        } else {
            times = stored->isNull() ? 0 : common::toShort(*stored);
        }
    } catch (const std::exception& e) {
        holdOnDatabaseFault(e);
        // A count that cannot be read is no licence to submit again.
        times = kMostResubmissions;
    }
    if (times >= kMostResubmissions) {
        log(EventError, QStringLiteral("Invalid task ID"));
        return AbandonSearch(reason);
    }
    log(EventWarning, QStringLiteral("The server no longer knows search %1; it is submitted again").arg(search().taskId()));
    // Stored with the row's release of the forgotten search.
    // A row gone meanwhile takes no count: EndFileSearch meets it and says it.
    static_cast<void>(files_.setCurrentValue(kResubmissionsColumn, qint16(times + 1)));
    EndFileSearch();
}

void clsJob::AbandonSearch(const QString& reason) {
    try {
        jobSearching_ = False;
        log(EventError, QStringLiteral("Abandoning search"));
        // The file was not searched after all: it counts among the task's
        // failures, so a task that found nothing never ends "completed".
        noteCurrentFileFailed(reason.isEmpty() ? QStringLiteral("the server gave up the search") : reason,
                              FileFailure::SearchAbandoned);
        // With the row, so that the task's end counts it after a restart too.
        const QString why =
            common::fitColumn(common::kFilesTable, kAbandonReasonColumn, fileTally_.failure(files_.number()));
        const platform::Result<Walk> retired = files_.visitCurrent([&why](JobFiles::Row& row) {
            row.setValue(QStringLiteral("next_action"), jetZeroDate());
            row.setValue(kAbandonReasonColumn, why);
            return Walk::Stop;
        });
        if (!retired) return pauseForStepFault(retired.failure(), QStringLiteral("(TVS1065) "));
        storeFileRowAndGoOn();
    } catch (const std::exception& e) {
        pauseForStepFault(e, QStringLiteral("(TVS1065) "));
    }
}

}  // namespace tavrelsvc
