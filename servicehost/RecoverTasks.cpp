// Start-up recovery: a job again for every task of this computer that an
// earlier run left running or paused. A row that fails is logged and left; the
// walk goes on with the next one.
#include "common/TaskDbTables.h"
#include "common/TaskVocabulary.h"
#include "jobs/clsJob.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"
#include "servicecore/TaskStatusWriter.h"
#include "servicehost/JobFiling.h"
#include "servicehost/TaskRowToJob.h"
#include "servicehost/frmMain.h"

#include <QFileInfo>

namespace tavrelsvc {

namespace {

const QString kNone = QStringLiteral(" ");

// Only the rows recovery acts on: an answer "Pending" to clear (of any task
// and computer) and the tasks left running or paused. A long history of
// finished tasks costs it nothing.
using common::Request;
using common::TaskStatus;

const QString kRecoverySql = QStringLiteral(
    "SELECT * FROM Sorvex_Tavrel_Tasks WHERE action_response = ? OR task_status = ? "
    "OR task_status = ? ORDER BY task_UID");

QVariantList recoveryParameters() {
    return {common::answer::Pending, common::word(TaskStatus::Running), common::word(TaskStatus::Paused)};
}

// The job made of the row; nullptr when the row makes none (a task of
// another computer, one that has ended, or one that could not be taken up).
clsJob* recoverRow(const platform::AdoRecordset& rs, qint32 taskUID, const JobPartsMaker& makeParts) {
    const QString label = rs.value(QStringLiteral("task_label")).toString();
    const QString requestWord = rs.value(QStringLiteral("action_request")).toString();
    const std::optional<Request> request = common::requestOf(requestWord);
    const std::optional<TaskStatus> status = common::taskStatusOf(rs.value(QStringLiteral("task_status")).toString());

    if (rs.value(QStringLiteral("action_response")).toString() == common::answer::Pending && requestWord.isEmpty()) {
        // The empty text, not Null: the client tells a cleared answer from none.
        if (storeInTaskRow(taskUID, QStringLiteral("action_response"), QStringLiteral("")))
            modGlobal_WriteEventLog(EventInfo, taskUID, label, kNone, QStringLiteral("Cleared action_response of Pending"));
        else
            modGlobal_WriteEventLog(EventWarning, taskUID, label, kNone,
                                    QStringLiteral("Unable to Clear action_response of Pending"));
    }
    const bool live = status == TaskStatus::Running || status == TaskStatus::Paused;
    if (!live || !isThisComputersTask(rs.value(QStringLiteral("computer_name")))) return nullptr;

    const QString folder = PeakListCacheFolder(taskUID, rs.value(QStringLiteral("task_label")));
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) platform::makeSharedFolder(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString why = QStringLiteral("Unable to create peak list cache folder");
        TaskStatusWriter().cancelRow(taskUID, folder.isEmpty() ? why : why + QStringLiteral(" ") + folder);
        modGlobal_WriteEventLog(EventError, taskUID, label, kNone, why);
        return nullptr;
    }

    // Before the job, so a bad row makes none; it ends with the reason as
    // its note, as a Run of it is answered, rather than stay "running"
    // with no job.
    std::optional<TaskStart> start;
    try {
        start = readTaskStart(rs, folder);
    } catch (const platform::Error& e) {
        const QString why = e.report(QStringLiteral("(TVS1007) "));
        modGlobal_WriteEventLog(EventError, taskUID, label, kNone, why);
        TaskStatusWriter().cancelRow(taskUID, why);
        return nullptr;
    }
    clsJob* job = fileNewJob(makeParts());
    if (status == TaskStatus::Paused || request == Request::Pause) job->stopTimer();
    if (status == TaskStatus::Running)
        modGlobal_WriteEventLog(EventInfo, taskUID, label, kNone, QStringLiteral("Resuming running task"));
    fillJob(*job, *start);
    // A paused task has no tick that would clear it.
    job->clearStaleServerWaitNote();
    if (request == Request::Pause) job->pauseAsAsked();
    // Paused by the service because its server could not be reached (the
    // kind stored with its note says so): it goes on by itself once the
    // server answers; a task the user paused never does.
    if (status == TaskStatus::Paused && !request && start->status_note_kind == NoteKind::PausedForServer)
        job->resumeWhenServerAnswers();
    return job;
}

}  // namespace

void frmMain::frmMain_RecoverTasks() {
    platform::AdoRecordset rs;
    try {
        rs.openQuery(TaskDbConnection, kRecoverySql, recoveryParameters());
    } catch (const platform::Error& e) {
        modGlobal_WriteEventLog(EventError, 0, kNone, kNone, e.report(QStringLiteral("(TVS1007) ")));
        return;
    }
    // The walk's rows are read once; a row that fails is logged and the walk
    // goes on with the next one.
    for (; !rs.eof(); rs.moveNext()) {
        qint32 taskUID = 0;
        try {
            taskUID = toLong(rs.value(QStringLiteral("task_UID")));
            if (recoverRow(rs, taskUID, jobParts_)) tasksRun_.insert(taskUID);
        } catch (const platform::Error& e) {
            modGlobal_WriteEventLog(EventError, taskUID, kNone, kNone, e.report(QStringLiteral("(TVS1007) ")));
        }
    }
}

bool frmMain::takeUpTaskRow(qint32 taskUID) {
    platform::AdoRecordset rs;
    rs.openQuery(TaskDbConnection, QStringLiteral("SELECT * FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?"), {taskUID},
                 common::kTasksTable, platform::kStatementTimeoutSeconds);
    if (rs.eof() || !recoverRow(rs, taskUID, jobParts_)) return false;
    tasksRun_.insert(taskUID);
    return true;
}

}  // namespace tavrelsvc

