// A job whose search server has a fault (ServerVerdict.h: out of reach,
// server errors, a certificate that is not trusted, or a refusal a person
// must answer): the task waits, running, with the reason (and what to do)
// beside its status, and goes on by itself once its requests go through.
// Its steps keep off the server for the pause the fault set (the server's
// Retry-After, else a pause that grows to a few minutes), so the jobs of one
// server try it again together, not at every tick. Said once by the task when
// it begins to wait and once when it goes on; the server's own lines are
// ServerFaults'. A search the server gives no status of waits the same way,
// on a pause of the task's own.
#include "common/Secrets.h"
#include "common/TaskVocabulary.h"
#include "jobs/JobSteps.h"
#include "jobs/clsJob.h"
#include "search/JobSession.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServerFaults.h"
#include "servicecore/ServerWaits.h"

namespace tavrelsvc {

namespace {

// The task's note while it waits for its server: why, and what to do.
QString waitNote(const QString& url, const ServerFaultWords& fault) {
    if (fault.todo.isEmpty())
        return QStringLiteral("Cannot reach the Sorvex server at %1 (%2): the task goes on by itself once it answers")
            .arg(url, fault.reason);
    return QStringLiteral("The Sorvex server at %1 %2 (%3): %4; the task goes on by itself once it takes its "
                          "requests")
        .arg(url, fault.state, fault.reason, fault.todo);
}

}  // namespace

bool clsJob::waitForServer(const QString& reason) {
    if (ShuttingDown || removed_ || status_ != common::TaskStatus::Running) return false;
    // The fault the tick's own requests met, or the one whose pause holds the
    // task off: a fault of another request long ago is no reason of this step.
    const std::optional<ServerFaultWords> fault =
        currentServerFault(task_sorvex_url, tickRequests_ > 0 ? tickStartedMs_ : 0);
    if (!fault) return false;
    tickWaited_ = true;
    waitedForPerson_ = needsPerson(fault->fault);
    const QString note = common::maskSecrets(waitNote(task_sorvex_url, *fault));
    if (!std::exchange(serverFaultNamed_, true))
        log(EventWarning, reason.isEmpty() ? note : common::maskSecrets(reason) + QStringLiteral(": ") + note, false);
    setStatusNote(note, NoteKind::ServerWait);
    TimerOn();
    return true;
}

bool clsJob::keepsOffServer() {
    // A pause the user asked for is made, whatever the server.
    if (PleasePause) return false;
    // The server's pause holds every task of it: each says why it waits.
    if (serverHoldOffMs(task_sorvex_url) > 0) {
        if (!waitForServer()) TimerOn();
        return true;
    }
    // The task's own pause after an answer that was not its document.
    if (ownPause_.leftMs() <= 0) return false;
    TimerOn();
    return true;
}

void clsJob::noteServerAnswers() {
    // The tick's requests went through and the server's fault is over (a
    // fault of requests of another kind still holds the task at its pause).
    if (!serverFaultNamed_ || tickRequests_ == 0 || tickWaited_ || currentServerFault(task_sorvex_url)) return;
    serverFaultNamed_ = false;
    log(EventInfo, QStringLiteral("The Sorvex server at ") + task_sorvex_url +
                       (waitedForPerson_ ? QStringLiteral(" takes the task's requests again")
                                         : QStringLiteral(" answers again")),
        false);
    clearServerFaultNote();
}

bool clsJob::clearServerFaultNote() { return statusWriter_.clearNoteOfKind(settings.uID, {NoteKind::ServerWait}); }

void clsJob::searchHasNoStatus(const QString& serverWords) {
    const qint64 now = serverClockMs();
    const QString search = QStringLiteral("search %1").arg(sorvex_task_id);
    if (!noStatusSinceMs_) {
        noStatusSinceMs_ = now;
        log(EventError, QStringLiteral("The Sorvex server gives no status of %1: %2; it is asked again at growing "
                                       "pauses, and the file fails after %3 without one")
                            .arg(search, serverWords, OutageLog::span(serverWaits().noStatusMs)));
    } else if (now - *noStatusSinceMs_ >= serverWaits().noStatusMs) {
        const QString reason = QStringLiteral("the Sorvex server gave no status of %1 for %2: %3")
                                   .arg(search, OutageLog::span(now - *noStatusSinceMs_), serverWords);
        searchHasStatus();
        return AbandonSearch(reason);
    }
    setStatusNote(QStringLiteral("The Sorvex server gives no status of %1 (%2): it is asked again at growing pauses, "
                                 "and the file fails after %3 without one")
                      .arg(search, serverWords, OutageLog::span(serverWaits().noStatusMs)),
                  NoteKind::SearchWait);
    ownPause_.turnedAway();
    TimerOn();
}

void clsJob::searchHasStatus() {
    ownPause_.reset();
    if (!std::exchange(noStatusSinceMs_, std::nullopt)) return;
    statusWriter_.clearNoteOfKind(settings.uID, {NoteKind::SearchWait});
}

void clsJob::resumeWhenServerAnswers() {
    if (removed_ || status_ != common::TaskStatus::Paused) return;
    resumeWhenServerAnswers_ = true;
    TimerOn();
}

void clsJob::tryServerOfPausedTask() {
    if (pausedTry_.leftMs() > 0 || serverHoldOffMs(task_sorvex_url) > 0) return TimerOn();
    const bool answers = search_->ServerReachable();
    // The user resumed or cancelled the task meanwhile, or the service stops.
    if (ShuttingDown || removed_ || status_ != common::TaskStatus::Paused || !resumeWhenServerAnswers_) return;
    if (!answers) {
        pausedTry_.turnedAway();
        return TimerOn();
    }
    resumeWhenServerAnswers_ = false;
    pausedTry_.reset();
    log(EventInfo, QStringLiteral("The Sorvex server at ") + task_sorvex_url +
                       QStringLiteral(" answers again: the task paused for it goes on"), false);
    resumeTask(false);
    // A resume the task database took no write of is tried again.
    if (status_ == common::TaskStatus::Paused && !removed_) {
        resumeWhenServerAnswers_ = true;
        TimerOn();
    }
}

}  // namespace tavrelsvc
