// A job whose search server has a fault (ServerAnswerVerdict.h: out of reach,
// server errors, a certificate that is not trusted, or a refusal a person
// must answer): the task waits, running, with the reason (and what to do)
// beside its status, and goes on by itself once its requests go through.
// Its steps keep off the server for the pause the fault set (the server's
// Retry-After, else a pause that grows to a few minutes), so the jobs of one
// server try it again together, not at every tick. Said once by the task when
// it begins to wait and once when it goes on; the server's own lines are
// ServerFaults'. A search the server gives no status of waits the same way,
// on a pause of the task's own, as does a search whose results reply is not
// whole.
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
    // No request goes out while the process is out of descriptors: that is
    // no fault of the server, and the task waits for the process instead.
    if (holdForProcessResources()) {
        waits().tickWaited = true;
        return true;
    }
    // The fault the tick's own requests met, or the one whose pause holds the
    // task off: a fault of another request long ago is no reason of this step.
    const std::optional<ServerFaultWords> fault =
        currentServerFault(serverUrl(), waits().tickRequests > 0 ? waits().tickStartedMs : 0);
    if (!fault) return false;
    waits().tickWaited = true;
    waits().waitedForPerson = needsPerson(fault->fault);
    const QString note = common::maskSecrets(waitNote(serverUrl(), *fault));
    if (!std::exchange(waits().serverFaultNamed, true))
        log(EventWarning, reason.isEmpty() ? note : common::maskSecrets(reason) + QStringLiteral(": ") + note, false);
    setStatusNote(note, NoteKind::ServerWait);
    TimerOn();
    return true;
}

bool clsJob::keepsOffServer() {
    // A pause the user asked for is made, whatever the server.
    if (PleasePause) return false;
    // The server's pause holds every task of it: each says why it waits.
    if (serverHoldOffMs(serverUrl()) > 0) {
        if (!waitForServer()) TimerOn();
        return true;
    }
    // The task's own pause after an answer that was not its document.
    if (waits().ownPause.leftMs() <= 0) return false;
    TimerOn();
    return true;
}

void clsJob::noteServerAnswers() {
    // The tick's requests went through and the server's fault is over (a
    // fault of requests of another kind still holds the task at its pause).
    if (!waits().serverFaultNamed || waits().tickRequests == 0 || waits().tickWaited || currentServerFault(serverUrl())) return;
    waits().serverFaultNamed = false;
    log(EventInfo, QStringLiteral("The Sorvex server at ") + serverUrl() +
                       (waits().waitedForPerson ? QStringLiteral(" takes the task's requests again")
                                         : QStringLiteral(" answers again")),
        false);
    clearServerFaultNote();
}

bool clsJob::clearServerFaultNote() { return statusWriter_.clearNoteOfKind(settings_.uID, {NoteKind::ServerWait}); }

void clsJob::searchHasNoStatus(const QString& serverWords) {
    // However long it lasts: the search may still end, and only its server
    // knows. Said once for the search.
    const QString which = QStringLiteral("search %1").arg(search().taskId());
    if (search_->search().noStatusFirstTime()) {
        log(EventError, QStringLiteral("The Sorvex server gives no status of %1: %2; it is asked again at growing "
                                       "pauses until it does")
                            .arg(which, serverWords));
    }
    setStatusNote(QStringLiteral("The Sorvex server gives no status of %1 (%2): it is asked again at growing pauses "
                                 "until it does")
                      .arg(which, serverWords),
                  NoteKind::SearchWait);
    waits().ownPause.turnedAway();
    TimerOn();
}

void clsJob::resultsNotWhole(qint16 code, const QString& failure) {
    search_->search().notWholeSince(code, serverClockMs());
    // A reply the connection cut is an outage of the server as well: the
    // server's wait says it, and ends it.
    if (waitForServer(QStringLiteral("The results of search ") + search().taskId() + QStringLiteral(" could not be read")))
        return;
    const QString words =
        common::maskSecrets(failure) +
        QStringLiteral(": the results are read again at growing pauses, and the file gets an error result after %1 "
                       "without whole ones")
            .arg(OutageLog::span(serverWaits().notWholeMs));
    if (search_->search().notWholeFirstSaid()) log(EventWarning, words);
    setStatusNote(words, NoteKind::SearchWait);
    waits().ownPause.turnedAway();
    TimerOn();
}

std::optional<qint64> clsJob::resultsNotWholeMs() const { return search().resultsNotWholeMs(serverClockMs()); }

void clsJob::resultsWhole() {
    if (!search_->search().resultsWhole()) return;
    waits().ownPause.reset();
    statusWriter_.clearNoteOfKind(settings_.uID, {NoteKind::SearchWait});
}

void clsJob::searchHasStatus() {
    waits().ownPause.reset();
    if (!search_->search().statusBack()) return;
    statusWriter_.clearNoteOfKind(settings_.uID, {NoteKind::SearchWait});
}

void clsJob::resumeWhenServerAnswers() {
    if (removed_ || status_ != common::TaskStatus::Paused) return;
    waits().resumeWhenServerAnswers = true;
    TimerOn();
}

void clsJob::tryServerOfPausedTask() {
    if (waits().pausedTry.leftMs() > 0 || serverHoldOffMs(serverUrl()) > 0) return TimerOn();
    const bool answers = search_->ServerReachable();
    // The user resumed or cancelled the task meanwhile, or the service stops.
    if (ShuttingDown || removed_ || status_ != common::TaskStatus::Paused || !waits().resumeWhenServerAnswers) return;
    if (!answers) {
        waits().pausedTry.turnedAway();
        return TimerOn();
    }
    waits().resumeWhenServerAnswers = false;
    waits().pausedTry.reset();
    log(EventInfo, QStringLiteral("The Sorvex server at ") + serverUrl() +
                       QStringLiteral(" answers again: the task paused for it goes on"), false);
    resumeTask(false);
    // A resume the task database took no write of is tried again.
    if (status_ == common::TaskStatus::Paused && !removed_) {
        waits().resumeWhenServerAnswers = true;
        TimerOn();
    }
}

}  // namespace tavrelsvc
