/*
 * Gathers what the task editor needs from the running client: the inputs for a reset, the owner
 * ids that pair with the owner list, and a stored task read back from the task database. The reset
 * inputs come from the server's user list, which is fetched under a busy cursor with short
 * timeouts, together with the active follower tasks of the shared tasks recordset and client
 * globals. The owner names and `ownerIdsFromClient` both walk `ServerUser` in its own order, so a
 * position in the owner list maps to an id. `storedTaskFromDatabase` moves `TasksRecordset` onto
 * the task it reads.
 */
#include "taskeditor/TaskEditorSources.h"

#include "clientcore/BusyCursor.h"
#include "clientcore/ClientClock.h"
#include "clientcore/ComponentProbes.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/ClientHttpGet.h"
#include "clientcore/RequestWait.h"
#include "clientcore/ServerLogin.h"
#include "clientcore/TaskDatabase.h"
#include "common/TaskVocabulary.h"
#include "params/DefaultParameterSet.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"

using namespace common::preferencevalues;

namespace tavrel {

namespace {

// The three guards live until the return, so the busy cursor, the short timeouts and the shared
// Cancel cover every request of the list; the result says whether the list was obtained.
bool ownerListFromServer() {
    BusyCursor hourglass;
    ShortHttpTimeouts shortWaits(kResetRequestTimeoutSeconds);
    // The list takes several requests (a document that fails quietly is asked
    // again aloud): one Cancel in their waits ends them all, without a word.
    ServerGiveUp giveUp;
    return modGlobal_GetSpoofList(BaseUrl);
}

}  // namespace

// A row is kept only when its schedule is Follower and its status is anything but Cancelled, and
// rows with a null schedule or status are skipped; each entry is the task's uid with its label, or
// an empty text for a null label. The recordset's cursor is left at its end.
QList<QPair<qint32, QString>> activeFollowerTasks(platform::AdoRecordset& tasks) {
    QList<QPair<qint32, QString>> followers;
    try {
        tasks.moveFirst();
    } catch (const platform::Error&) {
        return followers;  // an empty table
    }
    for (; !tasks.eof(); tasks.moveNext()) {
        const QVariant schedule = tasks.value(QStringLiteral("schedule_type"));
        const QVariant status = tasks.value(QStringLiteral("task_status"));
        if (schedule.isNull() || status.isNull()) continue;
        if (common::scheduleTypeOf(schedule.toString()) != common::ScheduleType::Follower ||
            common::taskStatusOf(status.toString()) == common::TaskStatus::Cancelled)
            continue;
        const QVariant label = tasks.value(QStringLiteral("task_label"));
        followers.append({common::toLong(tasks.value(QStringLiteral("task_UID"))),
                          label.isNull() ? QString() : label.toString()});
    }
    return followers;
}

ResetInputs resetInputsFromClient() {
    ResetInputs in;
    in.ownerListAvailable = ownerListFromServer();
    if (in.ownerListAvailable)
        for (const common::ServerUser& user : ServerUser) in.ownerNames << user.user_name;
    in.preferredOwner = SorvexUserName;
    in.offeredFilters = offeredImportFilters();
    try {
        rereadTasksRecordset();  // tasks written since start-up, also by other clients
        in.followerTasks = activeFollowerTasks(TasksRecordset);
    } catch (const platform::Error& e) {
        // A damaged task list (the status tree says it) offers no follower
        // task; the editor is reset all the same.
        if (e.number() != platform::adoerr::DatabaseDamaged) throw;
    }
    in.now = clientNow();
    in.defaultParameterSet = defaultParameterSetPath(ProgramFolder);
    return in;
}

// The ids in `ServerUser` order, so that `loadOwner` can pair a list index with a user id.
QList<qint32> ownerIdsFromClient() {
    QList<qint32> ids;
    for (const common::ServerUser& user : ServerUser) ids << user.user_id;
    return ids;
}

StoredTask storedTaskFromDatabase(qint32 taskUid) {
    StoredTask task;
    platform::AdoRecordset& rs = TasksRecordset;
    // `find` is only called on a non-empty recordset, after returning to its first row; with no
    // match it leaves the cursor at eof, which the next check turns into a `NoCurrentRecord`
    // error.
    if (rs.recordCount() > 0) {
        rs.moveFirst();
        rs.find(QStringLiteral("task_UID=") + QString::number(taskUid));
    }
    if (rs.recordCount() == 0 || rs.eof())
        throw platform::Error(platform::adoerr::NoCurrentRecord,
                              QStringLiteral("Task %1 is no longer in the task database").arg(taskUid));
    task.row = common::readTaskRow(rs);

    platform::AdoRecordset files;
    // Ordering by `file_number` makes the editor list the files in the order Run stored them.
    files.openQuery(TaskDbConnection,
                    QStringLiteral("select * FROM Sorvex_Tavrel_Files WHERE task_UID = ? ORDER BY file_number"),
                    {taskUid}, QString(), platform::kStatementTimeoutSeconds);
    for (; !files.eof(); files.moveNext()) task.files.append(common::readTaskFileRow(files));
    return task;
}

}  // namespace tavrel
