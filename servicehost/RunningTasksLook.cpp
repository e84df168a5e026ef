// The look at the running tasks, once every TaskCheckInterval: a task
// database put back from a backup under the running service no longer holds
// what the service wrote. A task this run made a job for, whose row says
// running or paused again while no job runs it, is taken up from its row as
// the start-up takes it up; a job whose row no longer says running or paused
// (gone, or "new" as before its Run) ends, and the row stays as it is. Each
// is said once. A row a request waits in is the poll's, and a job in the
// middle of its tick is looked at the next time.
#include "common/ReentryGuard.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/TaskVocabulary.h"
#include "jobs/JobCollection.h"
#include "jobs/clsJob.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServiceTaskDbReconnect.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"
#include "servicehost/frmMain.h"

#include <QPointer>
#include <QSqlQuery>

namespace tavrelsvc {

namespace {

using common::TaskStatus;

const QString kNone = QStringLiteral(" ");

// The running and paused tasks of this computer, and whether a request waits
// in the row: the key and two short columns, however many tasks run.
const QString& liveRowsSql() {
    static const QString sql =
        QStringLiteral("SELECT task_UID, action_request FROM Sorvex_Tavrel_Tasks WHERE (task_status = ? OR "
                       "task_status = ?) AND ") +
        common::sameComputerSql(QStringLiteral("computer_name"));
    return sql;
}

bool requestWaits(const QVariant& request) {
    return !request.isNull() && common::requestOf(request.toString()).has_value();
}

bool isLive(const std::optional<TaskStatus>& status) {
    return status == TaskStatus::Running || status == TaskStatus::Paused;
}

// The job's row, read again by its key: false while it still holds the task
// as running or paused, or a request waits in it (a Run of a "new" row ends
// the job as the task starts anew).
bool rowDisowns(qint32 taskUID) {
    QSqlQuery q = TaskDbConnection.query(
        QStringLiteral("SELECT task_status, action_request FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?"), {taskUID},
        platform::kStatementTimeoutSeconds);
    if (!q.next()) return true;
    return !isLive(common::taskStatusOf(q.value(0).toString())) && !requestWaits(q.value(1));
}

}  // namespace

QString rowDisownsJob() {
    return QStringLiteral("The task database no longer holds this task as running (was it put back from a "
                          "backup?): its job ends, and the task stays as its row says");
}

void frmMain::lookAtRunningTasks() {
    if (ShuttingDown || stopRequested_ || !startedUp_ || polling_ || tasksUnreadable_) return;
    if (taskDatabaseLost() || taskTablesMissing() || taskDatabaseHeld()) return;
    const common::ReentryGuard looking(looking_);
    if (!looking.entered()) return;
    try {
        QHash<qint32, bool> liveRows;  // task -> a request waits in its row
        {
            QSqlQuery q = TaskDbConnection.query(
                liveRowsSql(), {common::word(TaskStatus::Running), common::word(TaskStatus::Paused), LocalComputerName},
                platform::kStatementTimeoutSeconds);
            while (q.next()) liveRows.insert(common::toLong(q.value(0)), requestWaits(q.value(1)));
        }
        // The jobs it makes wait for their first tick; the ends may wait for
        // the server's logout, so they come last.
        takeUpRestoredTasks(liveRows);
        endDisownedJobs(liveRows);
    } catch (const platform::Error& e) {
        // A fault of the database is said once by its own note, and the
        // next look tries again.
        if (!noteTaskDatabaseFault(e))
            modGlobal_WriteEventLog(EventError, 0, kNone, kNone, e.report(QStringLiteral("(TVS1003) ")));
    }
}

void frmMain::takeUpRestoredTasks(const QHash<qint32, bool>& liveRows) {
    QSet<qint32> jobs;
    for (const clsJob* job : JobCollection.items()) jobs.insert(job->settings.uID);
    for (auto it = liveRows.cbegin(); it != liveRows.cend(); ++it) {
        const qint32 taskUID = it.key();
        if (it.value() || jobs.contains(taskUID) || !tasksRun_.contains(taskUID)) continue;
        // Tried once: a row that makes no job is said by the recovery, which
        // ends it, and is not said again at every look.
        tasksRun_.remove(taskUID);
        modGlobal_WriteEventLog(EventWarning, taskUID, kNone, kNone,
                                QStringLiteral("The task database no longer holds what the service wrote of this task "
                                               "(was it put back from a backup?): the task is taken up from its row"));
        try {
            takeUpTaskRow(taskUID);
        } catch (const platform::Error& e) {
            if (noteTaskDatabaseFault(e)) throw;
            modGlobal_WriteEventLog(EventError, taskUID, kNone, kNone, e.report(QStringLiteral("(TVS1007) ")));
        }
    }
}

void frmMain::endDisownedJobs(const QHash<qint32, bool>& liveRows) {
    QList<QPointer<clsJob>> candidates;
    for (clsJob* job : JobCollection.items())
        if (!liveRows.contains(job->settings.uID) && isLive(job->taskStatus())) candidates << job;
    // Each row is read again right before its job ends: an end waits for the
    // server, and a poll may have run meanwhile.
    for (const QPointer<clsJob>& job : candidates) {
        if (!job || job->inTick() || !isLive(job->taskStatus()) || ShuttingDown) continue;
        if (rowDisowns(job->settings.uID)) job->letGoOfTask(rowDisownsJob());
    }
}

}  // namespace tavrelsvc
