/*
 * Turns a task row into a TaskStart, with stored UNC paths made local to this computer and the
 * status note and its kind read from the recordset beside the row, and then hands a TaskStart to a
 * job.
 */
#include "servicehost/TaskRowToJob.h"

#include "common/Preferences.h"
#include "common/UncName.h"
#include "jobs/clsJob.h"
#include "platform/AdoRecordset.h"
#include "servicecore/ServiceGlobals.h"

using namespace common::preferencevalues;

namespace tavrelsvc {

QString localPathOf(const QString& stored) {
    // With no local computer name set, the converter's one-argument form is used; otherwise that
    // name is passed along to it.
    return LocalComputerName.isEmpty() ? common::modUncName_GetLocalPathFromUnc(stored)
                                       : common::modUncName_GetLocalPathFromUnc(stored, LocalComputerName);
}

TaskStart readTaskStart(const platform::AdoRecordset& rs, const QString& peakListCache) {
    // taskStartOf works on the row already read, so the recordset is consulted again only for the
    // two note columns.
    TaskStart start = taskStartOf(common::readTaskRow(rs), peakListCache);
    start.status_note = storedNote(rs);
    start.status_note_kind = storedNoteKind(rs);
    return start;
}

QString storedNote(const platform::AdoRecordset& rs) {
    return rs.hasField(QStringLiteral("status_note")) ? rs.value(QStringLiteral("status_note")).toString() : QString();
}

NoteKind storedNoteKind(const platform::AdoRecordset& rs) {
    const QString column = QStringLiteral("status_note_kind");
    // A missing column gives Other, the same kind that TaskStart holds by default.
    return rs.hasField(column) ? common::noteKindOf(rs.value(column).toString()) : NoteKind::Other;
}

TaskStart taskStartOf(const common::TaskRow& row, const QString& peakListCache) {
    // The status note is left empty here; callers that hold a recordset fill it in with storedNote
    // and storedNoteKind.
    TaskStart start{common::serviceFlags(row), row.task_status, peakListCache, QString()};
    start.settings.monitor_directory = localPathOf(start.settings.monitor_directory);
    start.settings.parameter_set = localPathOf(start.settings.parameter_set);
    return start;
}

void fillJob(clsJob& job, const TaskStart& start) {
    job.setSettings(start.settings);
    job.set_Status(start.task_status);
    job.set_Peak_list_cache(start.peak_list_cache);
    job.knowStoredNote(start.status_note, start.status_note_kind);
    // Parameter sets are files and name no server of their own: every task uses BaseUrl.
    job.setServerUrl(BaseUrl);
}

}  // namespace tavrelsvc
