/*
 * Keeps a task row's status, note and note kind current and remembers in note_ the note last known
 * to be stored. writeNote sends a single UPDATE, skipping it when the fitted note and kind equal
 * note_, and reports success or failure to the fault tracker. writeStatus sets the columns through
 * the job's recordset and changes note_ only after storeRow succeeds. clearNoteOfKind and a failed
 * write forget note_, so the next writeNote writes again; takeRunRequest and cancelRow touch rows
 * without using note_.
 */
#include "servicecore/TaskStatusWriter.h"

#include "common/Secrets.h"
#include "common/TaskDbTables.h"
#include "platform/AdoConnection.h"
#include "platform/AdoRecordset.h"
#include "servicecore/DbRows.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <exception>

namespace tavrelsvc {

namespace {

// Enough for an address, a path and the reason; the list cuts it further.
constexpr qsizetype kMostNoteCharacters = 2000;

// An empty note is stored as Null, never as "".
QVariant storedNote(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// The kind column is Null whenever the note is, and also for Other.
QVariant storedKind(const QString& text, NoteKind kind) {
    return text.isEmpty() || kind == NoteKind::Other ? QVariant() : QVariant(common::word(kind));
}

}  // namespace

// Masks first, then keeps at most 2000 characters: a 2500-character note keeps its first 2000
// masked characters.
QString TaskStatusWriter::fitted(const QString& note) { return common::maskSecrets(note).left(kMostNoteCharacters); }

void TaskStatusWriter::writeNote(qint32 taskUID, const QString& note, NoteKind kind) {
    // An empty note is remembered as kind Other, matching the Null kind stored, so a repeated
    // clear compares equal whatever kind is passed.
    const Written written{fitted(note), note.isEmpty() ? NoteKind::Other : kind};
    if (note_ && *note_ == written) return;
    try {
        // One statement, not the task row: a note must never disturb what
        // the job's own recordset holds of the row.
        TaskDbConnection.execute(
            QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = ?, status_note_kind = ? WHERE task_UID = ?"),
            {storedNote(written.text), storedKind(written.text, written.kind), taskUID},
            platform::kStatementTimeoutSeconds);
        note_ = written;
        noteTaskDatabaseWrote();
    } catch (const std::exception& e) {
        noteTaskDatabaseFault(e);
        // Whether the row took the note is unknown, so nothing counts as written.
        note_.reset();
    }
}

bool TaskStatusWriter::clearNoteOfKind(qint32 taskUID, std::initializer_list<NoteKind> kinds) {
    note_.reset();  // as the row now holds it, whichever it was
    QString words;
    QVariantList parameters{taskUID};
    for (NoteKind kind : kinds) {
        // One placeholder per kind, with the kind words after taskUID in the same order: two kinds
        // give "IN (?, ?)".
        words += words.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        parameters << common::word(kind);
    }
    try {
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = NULL, status_note_kind = "
                                                "NULL WHERE task_UID = ? AND status_note_kind IN (%1)")
                                     .arg(words),
                                 parameters, platform::kStatementTimeoutSeconds);
        return true;
    } catch (const std::exception&) {
        // Not thrown and not passed to the fault tracker; only the false return tells.
        return false;
    }
}

platform::Done TaskStatusWriter::writeStatus(platform::AdoRecordset& row, common::TaskStatus status,
                                             const StatusNote& note, const std::optional<QString>& answer) {
    using Kind = StatusNote::Kind;
    const QString text = note.kind == Kind::Written ? fitted(note.text) : QString();
    if (note.kind != Kind::Kept) {
        row.setValue(QStringLiteral("status_note"), storedNote(text));
        row.setValue(QStringLiteral("status_note_kind"), storedKind(text, note.noteKind));
    }
    row.setValue(QStringLiteral("task_status"), common::word(status));
    if (answer) {
        row.setValue(QStringLiteral("action_request"), QVariant());
        row.setValue(QStringLiteral("action_response"), *answer);
    }
    platform::Done stored = storeRow(row);
    if (!stored) return stored;
    // WaitCleared stores a Null note but forgets it instead of remembering "", while Cleared
    // remembers "" with kind Other.
    if (note.kind == Kind::WaitCleared) note_.reset();
    else if (note.kind != Kind::Kept) note_ = Written{text, text.isEmpty() ? NoteKind::Other : note.noteKind};
    return stored;
}

bool TaskStatusWriter::takeRunRequest(platform::AdoConnection& connection, qint32 taskUID) {
    const int taken = connection.execute(
        QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET task_status = ?, action_request = NULL, action_response = ? "
                       "WHERE task_UID = ? AND action_request = ?"),
        {common::word(common::TaskStatus::Running), common::answer::OK, taskUID, common::word(common::Request::Run)},
        platform::kStatementTimeoutSeconds);
    // One changed row means this call took the request; zero means it was already taken or
    // withdrawn.
    return taken == 1;
}

// Stores the note unfitted, then its kind (Null for an empty note), then the status; note_ is left
// untouched.
void TaskStatusWriter::cancelRow(qint32 taskUID, const QString& note) {
    storeInTaskRow(taskUID, QStringLiteral("status_note"), note);
    storeInTaskRow(taskUID, QStringLiteral("status_note_kind"), storedKind(note, NoteKind::Ended));
    storeInTaskRow(taskUID, QStringLiteral("task_status"), common::word(common::TaskStatus::Cancelled));
}

}  // namespace tavrelsvc
