// What the user is told of a job whose request waits for the search server:
// once it has waited a while, one event-log line (not one per tick: the waits
// of the ticks that follow are the same wait until a tick needs none) and,
// while it waits, a note beside the task's status; the note goes when the
// request ends. A task that pauses on such a fault keeps the reason instead.
#include "common/Secrets.h"
#include "common/TaskVocabulary.h"
#include "jobs/clsJob.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServerWaits.h"

#include <utility>

namespace tavrelsvc {

namespace {

// The note follows a long wait in steps, not at every second.
constexpr qint64 kNoteStepSeconds = 10;
const QString kWaitNoteStart = QStringLiteral("Waiting for the search server at ");

QString waitText(const platform::RequestProgress& p) {
    return kWaitNoteStart + QStringLiteral("%1:%2 (%3 %4): %5 s, %6 bytes so far")
        .arg(p.host)
        .arg(p.port)
        .arg(p.method, p.path)
        .arg(p.elapsedMs / 1000)
        .arg(p.bytes);
}

}  // namespace

void clsJob::serverWaitProgress(const platform::RequestProgress& p) {
    using Phase = platform::RequestProgress::Phase;
    switch (p.phase) {
    case Phase::Started:
        ++waits().requestsUnderWay;
        ++waits().tickRequests;
        return;
    case Phase::Waiting: {
        if (p.elapsedMs < serverWaits().noteAfterMs || removed_) return;
        waits().tickNamedAWait = true;
        const QString text = waitText(p);
        if (!waits().serverWaitNamed) {
            waits().serverWaitNamed = true;
            log(EventWarning, text, false);
        }
        const qint64 seconds = p.elapsedMs / 1000;
        if (!waits().noteShowsWait || seconds - waits().noteSeconds >= kNoteStepSeconds) {
            waits().noteShowsWait = true;
            waits().noteSeconds = seconds;
            setStatusNote(text, NoteKind::RequestWait);
        }
        return;
    }
    case Phase::Ended:
        --waits().requestsUnderWay;
        // Whatever became of the task meanwhile (paused, cancelled, ended):
        // the wait is over, and a note of another kind stays.
        if (std::exchange(waits().noteShowsWait, false)) clearServerWaitNote();
        return;
    }
}

bool clsJob::clearServerWaitNote() {
    // A note of another kind is not this one's to clear.
    return statusWriter_.clearNoteOfKind(settings_.uID, {NoteKind::RequestWait});
}

void clsJob::clearStaleServerWaitNote() {
    // A run that ended while a request waited (killed, say) left its note,
    // or one that waited for its server or for a status of its search (a
    // fault still there is noted again at the job's first try).
    if (std::exchange(waits().staleWaitNoteCleared, true)) return;
    if (!statusWriter_.clearNoteOfKind(settings_.uID,
                                       {NoteKind::RequestWait, NoteKind::ServerWait, NoteKind::SearchWait,
                                        NoteKind::ResourceWait}))
        waits().staleWaitNoteCleared = false;  // the next tick tries again
}

void clsJob::knowStoredNote(const QString& note, NoteKind kind) {
    statusWriter_.knowStoredNote(note, kind);
    // Only the service writes these notes: one not there at the start needs no
    // statement to clear it (one write a task, at thousands of tasks).
    if (kind != NoteKind::RequestWait && kind != NoteKind::ServerWait && kind != NoteKind::SearchWait &&
        kind != NoteKind::ResourceWait)
        waits().staleWaitNoteCleared = true;
}

void clsJob::endTickOfServerWaits() {
    // A tick whose requests were all answered in time ends the wait the
    // event log named: the next long one is named again.
    if (!waits().tickNamedAWait) waits().serverWaitNamed = false;
    waits().tickNamedAWait = false;
}


}  // namespace tavrelsvc
