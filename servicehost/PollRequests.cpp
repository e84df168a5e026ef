// The request poll: every request of this computer, one row at a time in task
// order, until none is left. A loop, not a self-call, so a burst of requests
// costs no stack; a row whose answer cannot be stored is passed over for the
// rest of this poll so the loop always ends.
#include "common/ReentryGuard.h"
#include "common/TaskDbConnection.h"
#include "common/TaskDbTables.h"
#include "common/TaskVocabulary.h"
#include "jobs/JobCollection.h"
#include "jobs/clsJob.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "platform/InetWait.h"
#include "servicecore/ComputerLock.h"
#include "servicecore/DbRows.h"
#include "servicecore/EventLog.h"
#include "servicecore/ProcessResources.h"
#include "servicecore/ServiceGlobals.h"
#include "common/Preferences.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"
#include "servicecore/ServiceTaskDbReconnect.h"
#include "servicehost/JobFiling.h"
#include "servicehost/TaskAnswers.h"
#include "servicehost/TaskRowToJob.h"
#include "servicehost/frmMain.h"

#include <QSet>

#include <algorithm>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

const QString kNone = QStringLiteral(" ");

using common::Request;
using common::TaskStatus;

const QString& pollSql() {
    static const QString sql =
        QStringLiteral("SELECT * FROM Sorvex_Tavrel_Tasks WHERE (action_request = ? OR action_request = ? "
                       "OR action_request = ? OR action_request = ?) AND ") +
        common::sameComputerSql(QStringLiteral("computer_name")) + QStringLiteral(" ORDER BY task_UID");
    return sql;
}

QVariantList pollParameters(const QString& computerName) {
    using common::word;
    return {word(Request::Run), word(Request::Pause), word(Request::Cancel), word(Request::Resume), computerName};
}

clsJob* requireJob(qint32 taskUID, const QString& label) {
    clsJob* job = findJobOfTask(taskUID, label);
    if (!job)
        throw platform::Error(platform::errnum::InvalidProcedureCall,
                              QStringLiteral("No job is running for task %1").arg(taskUID));
    return job;
}

// A job whose tick waits for the server (beside this poll, or with this poll
// inside that wait) or for a database step this poll runs inside takes its pause, resume or cancel once the request has
// returned: changing it under its running step would let the step go on as if
// nothing happened.
bool waitsForTheServer(qint32 taskUID, const QString& label) {
    const clsJob* job = findJobOfTask(taskUID, label);
    return job && job->inTick() && (job->waitsForServer() || platform::requestWaiting());
}

enum class Handled { Done, HeldBack };

// One request row. Errors go back to the caller, which answers them.
Handled handleRequest(frmMain& window, platform::AdoRecordset& rs, qint32 taskUID) {
    // Another word ("run" where the database ignores case) is no request of ours.
    const std::optional<Request> request =
        common::requestOf(modGlobal_NullToDefault(rs.value(QStringLiteral("action_request")), QString()).toString());
    if (!request) return Handled::Done;
    const std::optional<TaskStatus> status =
        common::taskStatusOf(modGlobal_NullToDefault(rs.value(QStringLiteral("task_status")), QString()).toString());
    const QString label = modGlobal_NullToDefault(rs.value(QStringLiteral("task_label")), QString()).toString();
    if (*request != Request::Run && waitsForTheServer(taskUID, label)) return Handled::HeldBack;
    switch (*request) {
    case Request::Run:
        window.frmMain_StartTask(taskUID);  // answers the row itself, also on failure
        break;
    case Request::Pause: {
        if (status != TaskStatus::Running) {
            writeAnswer(rs, common::refusal(common::Refusal::PauseNotRunning));
            return Handled::Done;
        }
        clsJob* job = requireJob(taskUID, label);
        if (job->isBusy()) {
            modGlobal_WriteEventLog(EventInfo, job->settings.uID, job->settings.task_label, kNone,
                                    QStringLiteral("Pause pending"));
            job->askPause();
            writeAnswer(rs, answer::Pending);
        } else {
            job->pauseAsAsked();
        }
        break;
    }
    case Request::Resume:
        if (status != TaskStatus::Paused) {
            writeAnswer(rs, common::refusal(common::Refusal::ResumeNotPaused));
            return Handled::Done;
        }
        requireJob(taskUID, label)->ResumeTask();
        break;
    case Request::Cancel:
        // A running task is cancelled by pausing it first.
        if (status != TaskStatus::Paused) {
            writeAnswer(rs, common::refusal(common::Refusal::CancelNotPaused));
            return Handled::Done;
        }
        requireJob(taskUID, label)->CancelTask();
        break;
    }
    return Handled::Done;
}

}  // namespace

void frmMain::tmrRefresh_Timer() {
    // A wake-up during the start-up (a wait in it serves events) is answered
    // by the first poll after it.
    if (ShuttingDown || !startedUp_) return;
    keepRuntimeFolder();
    // A shortage of the process's own resources, once said, is said to have
    // ended when it has, whether or not a task has met it since.
    if (processShortageSaid()) processShortageNow();
    // A wake-up that arrives while a called part serves events: the running
    // poll queries again before it ends, so it sees that request too.
    const common::ReentryGuard polling(polling_);
    if (!polling.entered()) return;
    QSet<qint32> passed;
    // A connection found lost is opened again at once, and the poll goes on.
    for (int attempt = 0; attempt < 2 && !ShuttingDown; ++attempt) {
        if (!taskDatabaseReady()) break;
        try {
            pollRequests(passed);
            noteTasksReadable();
            break;
        } catch (const platform::Error& e) {
            // Locked, full, damaged: said once, and the requests wait in their rows.
            if (noteTaskDatabaseFault(e)) {
                if (e.number() == platform::adoerr::DatabaseDamaged) tasksUnreadable_ = true;
                if (taskDatabaseLost()) continue;
                break;
            }
            modGlobal_WriteEventLog(EventError, 0, kNone, kNone, e.report(QStringLiteral("(TVS1003) ")));
            break;
        } catch (const std::exception& e) {
            modGlobal_WriteEventLog(EventError, 0, kNone, kNone,
                                    platform::internalErrorReport(QStringLiteral("(TVS1003) "), QString::fromLocal8Bit(e.what())));
            break;
        } catch (...) {
            modGlobal_WriteEventLog(EventError, 0, kNone, kNone, platform::internalErrorReport(QStringLiteral("(TVS1003) ")));
            break;
        }
    }
    // A database that took no write a moment ago is tried again once its
    // pause is over, not only at the next TaskCheckInterval.
    if (taskDatabaseRefusalTurn() == RefusalTurn::Pausing) pollAgainAfter(taskDatabasePauseLeftMs());
    // Nor is the end of a refusal said only when a write happens to come.
    else if (taskDatabaseRefuses()) pollAgainAfter(std::max<qint64>(1, taskDatabaseSettleLeftMs()));
}

void frmMain::noteTasksReadable() {
    if (!tasksUnreadable_) return;
    // The poll reads the tasks table through again: the damage it met is
    // mended, and one met later is said again.
    tasksUnreadable_ = false;
    forgetTaskDatabaseDamage();
    modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone,
                            QStringLiteral("The task database can be read again; the service answers its requests (") +
                                common::describeTaskDatabase(ADOConnect) + QLatin1Char(')'));
}

void frmMain::pollRequests(QSet<qint32>& passed) {
    while (!ShuttingDown) {
        platform::AdoRecordset rs;
        rs.openQuery(TaskDbConnection, pollSql(), pollParameters(LocalComputerName), common::kTasksTable,
                     platform::kStatementTimeoutSeconds);
        qint32 taskUID = 0;
        for (; !rs.eof(); rs.moveNext()) {
            taskUID = toLong(rs.value(QStringLiteral("task_UID")));
            if (!passed.contains(taskUID)) break;
        }
        if (rs.eof()) break;
        passed.insert(taskUID);
        if (!modGlobal_IsTaskOfThisComputer(QString::number(taskUID))) {
            if (taskDatabaseLost()) return;
            continue;
        }
        try {
            if (handleRequest(*this, rs, taskUID) == Handled::HeldBack) pollAgainSoon();
            // A request the database took no answer of stays in its row: it
            // is answered once the database takes writes again.
            if (taskDatabaseHeld()) return;
        } catch (const platform::Error& e) {
            // The request stays when the connection went, or the database
            // took no write: it is answered once it works again, never with
            // the database's error.
            if (noteTaskDatabaseFault(e)) {
                passed.remove(taskUID);
                if (taskDatabaseHeld()) return;
                throw;
            }
            modGlobal_WriteEventLog(EventError, 0, kNone, kNone, e.report(QStringLiteral("(TVS1003) ")));
            answerFailure(rs, e);
        }
    }
}

// A server closes its connections when it restarts: the service would hear
// of it only at its next statement (the heartbeat's, up to a period later)
// and open it again only at its next poll. A round trip every moment while
// the connection is idle notices the loss within seconds, and while it is
// lost the poll tries it again at the same pace, so a short restart keeps
// the service off its database for seconds, not a poll interval.
void frmMain::watchTaskDatabase() {
    if (ShuttingDown || !startedUp_ || polling_) return;
    if (taskDatabaseLost() || taskTablesMissing()) {
        tmrRefresh_Timer();
        return;
    }
    // A refusal the jobs met, and not the poll, is said to be over at its
    // time, not at the next poll a TaskCheckInterval later.
    if (taskDatabaseRefuses()) taskDatabaseRefusalTurn();
    // A file has no connection to lose; inside another step's wait the
    // round trip would join that step.
    if (TaskDbConnection.engine() != platform::AdoConnection::Engine::Postgres || TaskDbConnection.inTransaction() ||
        platform::requestWaiting())
        return;
    try {
        TaskDbConnection.query(QStringLiteral("SELECT 1"), {}, platform::kStatementTimeoutSeconds).finish();
    } catch (const platform::Error& e) {
        if (noteTaskDatabaseFailure(e.description())) tmrRefresh_Timer();
    }
}

bool frmMain::taskDatabaseReady() {
    switch (reconnectTaskDatabase()) {
    case Reconnect::Connected:
        if (taskTablesMissing()) {
            if (!taskTablesBack()) return false;
            break;  // the jobs held still: they go on
        }
        switch (taskDatabaseRefusalTurn()) {
        case RefusalTurn::None: return true;
        case RefusalTurn::Pausing: return false;
        case RefusalTurn::TryAgain: break;  // the jobs held still: they try the database again
        }
        break;
    case Reconnect::Back:
        break;
    case Reconnect::StillLost:
        return false;
    case Reconnect::TakenOver: {
        const QString message = computerLockHeld(TaskDbConnection, LocalComputerName.toUpper()) +
                                QStringLiteral(" since its connection was lost; this one stops");
        modGlobal_WriteEventLog(EventError, 0, kNone, kNone, message);
        frmMain_ServiceStopRequest();
        return false;
    }
    }
    // The clients see at once that this service works the database again.
    heartbeat_.beat();
    // Jobs that held still while the connection was lost go on; a job in
    // the middle of its tick sets its own timer when the tick ends.
    for (clsJob* job : JobCollection.items())
        if (job->taskStatus() == TaskStatus::Running && !job->inTick() && !job->tmrJob().isActive()) job->TimerOn();
    return true;
}

}  // namespace tavrelsvc
