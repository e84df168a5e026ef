// A job whose search server has a fault (out of reach, server errors, a
// certificate that is not trusted): the task waits, running, with the reason
// beside its status, and goes on by itself once the server answers. Its
// steps keep off the server for the pause the fault set (the server's
// Retry-After, else a pause that grows to a few minutes), so the jobs of one
// server try it again together, not at every tick. Said once by the task when
// it begins to wait and once when it goes on; the server's own lines are
// HttpGet's.
#include "common/Secrets.h"
#include "common/TaskVocabulary.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "search/JobSession.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServerFaults.h"
#include "servicecore/ServerWaits.h"
#include "servicecore/TaskDb.h"

#include <algorithm>

namespace tavrelsvc {

namespace {

const QString kFaultNoteStart = QStringLiteral("Cannot reach the Sorvex server at ");
// The note the login step pauses a task with when its server cannot be reached.
const QString kLoginPauseStart = QStringLiteral("Cannot connect to Sorvex server at ");

}  // namespace

bool clsJob::waitForServer(const QString& reason) {
    if (ShuttingDown || removed_ || status_ != common::TaskStatus::Running) return false;
    const std::optional<QString> fault = currentServerFault(task_sorvex_url);
    if (!fault) return false;
    const QString note = kFaultNoteStart + task_sorvex_url + QStringLiteral(" (") + *fault +
                         QStringLiteral("): the task goes on by itself once it answers");
    if (!std::exchange(serverFaultNamed_, true))
        log(EventWarning, common::maskSecrets(reason.isEmpty() ? note : reason + QStringLiteral(": ") + note), false);
    setStatusNote(common::maskSecrets(note));
    TimerOn();
    return true;
}

bool clsJob::keepsOffServer() {
    // A pause the user asked for is made, whatever the server.
    if (PleasePause || serverHoldOffMs(task_sorvex_url) <= 0) return false;
    return waitForServer();
}

void clsJob::noteServerAnswers() {
    if (!serverFaultNamed_ || tickRequests_ == 0 || currentServerFault(task_sorvex_url)) return;
    serverFaultNamed_ = false;
    log(EventInfo, QStringLiteral("The Sorvex server at ") + task_sorvex_url + QStringLiteral(" answers again"), false);
    clearServerFaultNote();
}

bool clsJob::clearServerFaultNote() {
    try {
        // Only the wait's own note: a pause's reason or another wait's stays.
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = NULL WHERE task_UID = ? "
                                                "AND status_note LIKE ?"),
                                 {settings.uID, kFaultNoteStart + QLatin1Char('%')},
                                 platform::kStatementTimeoutSeconds);
        statusNote_.reset();
        return true;
    } catch (const std::exception&) {
        statusNote_.reset();
        return false;
    }
}

void clsJob::resumeWhenServerAnswers() {
    if (removed_ || status_ != common::TaskStatus::Paused) return;
    resumeWhenServerAnswers_ = true;
    TimerOn();
}

void clsJob::tryServerOfPausedTask() {
    const qint64 now = OutageLog::steadyClock()();
    if (now < pausedNextTryMs_ || serverHoldOffMs(task_sorvex_url) > 0) return TimerOn();
    const bool answers = search_->ServerReachable(*this);
    // The user resumed or cancelled the task meanwhile, or the service stops.
    if (ShuttingDown || removed_ || status_ != common::TaskStatus::Paused || !resumeWhenServerAnswers_) return;
    if (!answers) {
        const ServerWaits& waits = serverWaits();
        pausedTryPauseMs_ =
            pausedTryPauseMs_ == 0 ? waits.firstRetryMs : std::min(pausedTryPauseMs_ * 2, waits.longestRetryMs);
        pausedNextTryMs_ = now + pausedTryPauseMs_;
        return TimerOn();
    }
    resumeWhenServerAnswers_ = false;
    pausedTryPauseMs_ = pausedNextTryMs_ = 0;
    log(EventInfo, QStringLiteral("The Sorvex server at ") + task_sorvex_url +
                       QStringLiteral(" answers again: the task paused for it goes on"), false);
    resumeTask(false);
    // A resume the task database took no write of is tried again.
    if (status_ == common::TaskStatus::Paused && !removed_) {
        resumeWhenServerAnswers_ = true;
        TimerOn();
    }
}

bool pausedForServerByService(const QString& note) { return note.startsWith(kLoginPauseStart); }

bool isServerFaultNote(const QString& note) { return note.startsWith(kFaultNoteStart); }

}  // namespace tavrelsvc
