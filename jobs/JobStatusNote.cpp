// The note a job keeps beside its task's status for the user to read.
#include "common/Secrets.h"
#include "jobs/clsJob.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <exception>

namespace tavrelsvc {

namespace {

// Enough for an address, a path and the reason; the list cuts it further.
constexpr qsizetype kMostNoteCharacters = 2000;

}  // namespace

// Every user of the task database reads the note: the addresses in it
// carry no password and no session id.
QString clsJob::fittedNote(const QString& note) { return common::maskSecrets(note).left(kMostNoteCharacters); }

void clsJob::setStatusNote(const QString& note) {
    const QString text = fittedNote(note);
    if (statusNote_ && *statusNote_ == text) return;
    try {
        // One statement, not the task row: a note must never disturb what
        // the job's own recordset holds of the row.
        TaskDbConnection.execute(QStringLiteral("UPDATE Sorvex_Tavrel_Tasks SET status_note = ? WHERE task_UID = ?"),
                                 {text.isEmpty() ? QVariant() : QVariant(text), settings.uID}, platform::kStatementTimeoutSeconds);
        statusNote_ = text;
        noteTaskDatabaseWrote();
    } catch (const std::exception& e) {
        // The note only explains: the step that set it goes on, and the
        // next call writes again. A fault of the database is said once.
        noteTaskDatabaseFault(e);
        statusNote_.reset();
    }
}

}  // namespace tavrelsvc
