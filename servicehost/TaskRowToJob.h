#pragma once
// What a job takes from its task row. The task start and the start-up recovery
// read the row first, so a column that cannot be converted is an error before
// any job exists; filling the job afterwards cannot fail.
#include "common/TaskRow.h"
#include "servicecore/TaskStatusWriter.h"

#include <QString>

namespace platform {
class AdoRecordset;
}

namespace tavrelsvc {

class clsJob;

struct TaskStart {
    common::TaskSettings settings;  // its paths local to this computer
    QString task_status;
    QString peak_list_cache;
    QString status_note;  // as the row holds it, Null read as ""
    NoteKind status_note_kind = NoteKind::Other;
};

// Reads the current row (common::readTaskRow, whose errors it throws) into
// the settings a job runs on. A job taken up again runs with what its row
// holds: a repeat at no interval is refused where it would be scheduled.
TaskStart readTaskStart(const platform::AdoRecordset& rs, const QString& peakListCache);
// The same of a row already read.
TaskStart taskStartOf(const common::TaskRow& row, const QString& peakListCache);
// The status note of the current row, Null (or no such column) read as "",
// and its kind.
QString storedNote(const platform::AdoRecordset& rs);
NoteKind storedNoteKind(const platform::AdoRecordset& rs);

// Gives the new job its task.
void fillJob(clsJob& job, const TaskStart& start);

// A local path of a stored (UNC) path, seen from this computer.
QString localPathOf(const QString& stored);

// Conversions of column values, each throwing platform::Error as the reader does.
using common::requiredText;
using common::toLong;
using common::toShort;

}  // namespace tavrelsvc
