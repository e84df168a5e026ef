#pragma once
// The service's one writer of a task's status (task_status) and the note
// beside it (status_note). A job keeps one for its task: it remembers the
// note it last wrote, so that a note is written only when it changes, and
// forgets it whenever it cannot know what the row holds (a note the database
// took no write of, a clear that holds only for a note of one kind, which the
// client may have changed meanwhile). A row the service changes without a job
// (the Run request it takes, a start that failed, a task recovery cannot take
// up) is written by a writer made for that one write.
#include "common/TaskVocabulary.h"
#include "platform/Result.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

namespace platform {
class AdoConnection;
class AdoRecordset;
}  // namespace platform

namespace tavrelsvc {

// A note's kind (status_note_kind) is a word of the task rows' vocabulary.
using common::NoteKind;

class TaskStatusWriter {
public:
    // What the row keeps of a note: every user of the task database reads
    // it, so an address in it carries no password and no session id.
    static QString fitted(const QString& note);

    // The note alone, fitted, with its kind; "" clears both. Written only
    // when it differs from the note last written. The note only explains: a
    // fault of the database is said once (TaskDbFaults.h), nothing is
    // thrown, and the next call writes again.
    void writeNote(qint32 taskUID, const QString& note, NoteKind kind);

    // The note the task's row held when the job took it (Null read as ""),
    // and its kind: taken as the one last written.
    void knowStoredNote(const QString& note, NoteKind kind) { note_ = Written{note, kind}; }

    // Clears the note only while it is of one of `kinds`: a note of another
    // kind (a pause's reason, another wait's) stays. The writer forgets its
    // note either way. False when the database took no write, which is not
    // said.
    bool clearNoteOfKind(qint32 taskUID, std::initializer_list<NoteKind> kinds);

    // What a status write does to the note beside it.
    struct StatusNote {
        enum class Kind {
            Kept,         // the note stays as the row holds it
            Cleared,      // the note goes: the task has none
            WaitCleared,  // the note of a wait goes; the writer forgets its note, as after a clear of one kind
            Written,      // `text`, fitted
        };
        Kind kind = Kind::Kept;
        QString text;
        NoteKind noteKind = NoteKind::Paused;  // of a note Written
    };

    // The status stored through `row`, which stands on the task's row, with
    // the note as `note` says and, when `answer` is given, the request
    // answered (action_request Null, action_response the answer). Stored by
    // storeRow, whose failure it hands back (said by it, or a fault of the
    // database said once); the writer takes the note as written only once
    // stored. Errors of the recordset throw.
    platform::Done writeStatus(platform::AdoRecordset& row, common::TaskStatus status, const StatusNote& note,
                               const std::optional<QString>& answer);

    // Takes the "Run" request of a task: the row becomes "running" with the
    // answer "OK" only while it still holds the request, so that of two
    // writers only one wins. False when the request was gone (taken or
    // withdrawn); errors throw.
    static bool takeRunRequest(platform::AdoConnection& connection, qint32 taskUID);

    // A task that cannot be taken up ends "cancelled" with `note` (stored as
    // given) as the reason: the note, then the status, each stored through a
    // recordset of the task's row alone (modGlobal_UpdateRecord says a
    // failure). Errors of the query throw.
    void cancelRow(qint32 taskUID, const QString& note);

private:
    struct Written {
        QString text;
        NoteKind kind = NoteKind::Other;
        bool operator==(const Written&) const = default;
    };
    std::optional<Written> note_;  // as last written; none before the first write or when unknown
};

}  // namespace tavrelsvc
