// A "Run" request: the checks 9000 to 9016 in their fixed order, then the
// answer "OK" and the job.
#include "common/ImportFilters.h"
#include "common/PeakListFolders.h"
#include "common/Preferences.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/TaskVocabulary.h"
#include "jobs/clsJob.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "platform/SharedFolder.h"
#include "servicecore/EventLog.h"
#include "servicecore/ProcessResources.h"
#include "servicecore/Probes.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"
#include "servicecore/TaskStatusWriter.h"
#include "servicehost/JobFiling.h"
#include "servicehost/TaskAnswers.h"
#include "servicehost/TaskRowToJob.h"
#include "servicehost/frmMain.h"

#include <QFileInfo>
#include <QSqlQuery>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

using common::Refusal;

const QString kNone = QStringLiteral(" ");

// The task's own row, found by its key: a Run costs the same however many
// tasks the table holds.
void openTask(platform::AdoRecordset& rs, qint32 key) {
    rs.openQuery(TaskDbConnection, QStringLiteral("SELECT * FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?"), {key},
                 common::kTasksTable, platform::kStatementTimeoutSeconds);
}

// The follow-up check; nothing when the follower task is fine.
std::optional<Refusal> followUpError(const common::TaskRow& row) {
    // The first piece must be a whole task number; a Null fu_task reads as
    // NoneChosen, which has none.
    const std::optional<common::FollowUpTaskText> text = common::parseFollowUpTaskText(row.fu_task);
    if (!text || !text->uid) return Refusal::FollowerUndefined;
    QSqlQuery follower = TaskDbConnection.query(
        QStringLiteral("SELECT task_status FROM Sorvex_Tavrel_Tasks WHERE task_UID = ?"), {*text->uid}, platform::kStatementTimeoutSeconds);
    if (!follower.next()) return Refusal::FollowerMissing;
    if (common::taskStatusOf(follower.value(0).toString()) != common::TaskStatus::Running)
        return Refusal::FollowerNotRunning;
    return std::nullopt;
}

qint64 dataFileCount(qint32 taskUID) {
    // A count that cannot be read counts as none.
    try {
        QSqlQuery q = TaskDbConnection.query(
            QStringLiteral("SELECT COUNT(*) AS fileCount FROM Sorvex_Tavrel_Files WHERE task_UID=?"), {taskUID}, platform::kStatementTimeoutSeconds);
        if (!q.next() || q.value(0).isNull()) return 0;
        return q.value(0).toLongLong();
    } catch (const platform::Error& e) {
        // A damaged or locked table is no proof of an empty task.
        if (platform::adoerr::isDatabaseFault(e.number())) throw;
        return 0;
    }
}

// The refusal when the import filter's program is missing.
std::optional<Refusal> importFilterError(const std::optional<common::ImportFilterIndex> filter) {
    const auto unless = [](bool present, Refusal refusal) -> std::optional<Refusal> {
        if (present) return std::nullopt;
        return refusal;
    };
    if (!filter) return std::nullopt;
    switch (*filter) {
    case common::FilterLcq: return unless(QFileInfo(LcqPath).isFile(), Refusal::NoLcqProgram);
    case common::FilterAnalyst: return unless(SciexLibraryAvailable, Refusal::NoAnalystLibrary);
    case common::FilterVoyager: return unless(DataExplorerAvailable, Refusal::NoDataExplorer);
    case common::FilterQuellmark: return unless(QuellmarkAvailable, Refusal::NoQuellmark);
    case common::FilterTS2Sorvex: return unless(TS2SorvexAvailable, Refusal::NoTS2Sorvex);
    case common::FilterNone:
    case common::FilterMassLynx: break;
    }
    return std::nullopt;
}

// The first check that refuses the task, or nothing. The checks look at the
// row as read: a column that could not be read holds what a row made without
// the table holds, so a Null status is no "new", and a Null label has no
// folder. Of the values that could not be read, the follow-up's two are
// reported when the checks come to them; the others wait until every check
// has passed.
std::optional<Refusal> refusal(const common::TaskRowRead& read, qint32 taskUID, QString* cacheFolder) {
    const common::TaskRow& row = read.row;
    if (common::taskStatusOf(row.task_status) != common::TaskStatus::New) return Refusal::NotNew;
    if (row.task_label.contains(QLatin1Char(',')) || row.task_label.contains(QLatin1Char('_')))
        return Refusal::CommaOrUnderscoreInLabel;

    read.throwIfUnread(QStringLiteral("follow_up"));
    if (row.follow_up == common::stored(common::FollowUpCondition::ScoreBelow)) {
        read.throwIfUnread(QStringLiteral("fu_move"));
        if (row.fu_move == 1) {
            if (const std::optional<Refusal> e = followUpError(row)) return e;
        }
    }

    using common::ScheduleType;
    const std::optional<ScheduleType> schedule = common::scheduleTypeOf(row.schedule_type);
    if ((schedule == ScheduleType::Now || schedule == ScheduleType::Timed) && dataFileCount(taskUID) == 0)
        return Refusal::NoDataFiles;

    const QString parameterFile = localPathOf(row.parameter_set);
    if (parameterFile.isEmpty() || !QFileInfo(parameterFile).isFile()) return Refusal::NoParameterFile;

    if (const std::optional<Refusal> e = importFilterError(common::importFilterOf(row.import_filter))) return e;

    const QVariant label = read.isUnread(QStringLiteral("task_label")) ? QVariant() : QVariant(row.task_label);
    *cacheFolder = PeakListCacheFolder(taskUID, label);
    if (cacheFolder->isEmpty()) return Refusal::NoPeakListCacheFolder;
    // One level only: a missing PeakListRoot is refused, not made. A link a
    // member put in place of the folder (or of the root) is never taken for
    // it: the Run is refused, and the event log names the link.
    if (const QString why = platform::makeSharedFolder(*cacheFolder); !why.isEmpty()) {
        modGlobal_WriteEventLog(EventWarning, taskUID, label.toString(), kNone,
                                QStringLiteral("The task's peak list cache folder cannot be used: ") + why);
        return Refusal::NoPeakListCacheFolder;
    }
    return std::nullopt;
}

}  // namespace

QString PeakListCacheFolder(qint32 taskUID, const QVariant& taskLabel) {
    const common::PeakListFolder folder = common::peakListFolder(
        PeakListRoot, taskUID, taskLabel.isNull() ? std::nullopt : std::optional<QString>(taskLabel.toString()));
    return folder.ok() ? folder.path : QString();
}

// A Run whose checks failed while the service's process is out of open
// files, memory or threads (a folder it could not look at, a file it could
// not open) is no answer to the user: the request stays in its row, and is
// taken again at the next look, once the process has them back.
bool frmMain::runWaitsForResources() {
    if (!processShortageNow()) return false;
    pollAgainAfter(kResourceLookMs);
    return true;
}

bool frmMain::frmMain_StartTask(qint32 taskUID) {
    platform::AdoRecordset rs;
    bool rowFound = false;
    bool accepted = false;
    clsJob* job = nullptr;
    try {
        openTask(rs, taskUID);
        if (rs.eof())
            throw platform::Error(platform::adoerr::NoCurrentRecord,
                                  QStringLiteral("No task row has task_UID %1").arg(taskUID));
        rowFound = true;

        // The row is read once; the checks and the job take it from here.
        const common::TaskRowRead read = common::readTaskRowKeepingErrors(rs);
        QString cacheFolder;
        if (const std::optional<Refusal> refused = refusal(read, taskUID, &cacheFolder)) {
            if (runWaitsForResources()) return false;
            writeAnswer(rs, common::refusal(*refused));
            return false;
        }
        // Every column is read before the answer "OK": a value that cannot be
        // taken is an error answer, never a running task without a job.
        read.throwIfUnread();
        // A repeat at no interval is refused as a value that cannot be read is.
        common::checkRepeatInterval(read.row);
        TaskStart start = taskStartOf(read.row, cacheFolder);
        start.status_note = storedNote(rs);
        start.status_note_kind = storedNoteKind(rs);

        // Only one writer can take the request: a task is never started twice.
        if (!TaskStatusWriter::takeRunRequest(TaskDbConnection, taskUID)) {
            modGlobal_WriteEventLog(EventWarning, start.settings.uID, start.settings.task_label, kNone,
                                    QStringLiteral("The Run request was taken or withdrawn meanwhile; the task is not "
                                                   "started here"));
            return false;
        }
        accepted = true;
        noteTaskDatabaseWrote();
        start.task_status = common::word(common::TaskStatus::Running);

        // A job of the task still runs only when the task database was put
        // back to before its Run: the job follows the row, which starts anew.
        if (clsJob* earlier = findJobOfTask(taskUID)) earlier->letGoOfTask(rowDisownsJob());
        job = fileNewJob(jobParts_());
        fillJob(*job, start);
        tasksRun_.insert(taskUID);
        modGlobal_WriteEventLog(EventInfo, start.settings.uID, start.settings.task_label, kNone,
                                QStringLiteral("Starting new task"));
        return true;
    } catch (const platform::Error& e) {
        // A database that is locked, full or damaged answers nothing: the
        // request stays in the row and is taken once the database works
        // again. Its error is no answer to the user's Run.
        if (!accepted && noteTaskDatabaseFault(e)) return false;
        if (!accepted && runWaitsForResources()) return false;
        modGlobal_WriteEventLog(EventError, 0, kNone, kNone, e.report(QStringLiteral("(TVS1004) ")));
        if (job) discardJob(job);
        if (rowFound) {
            try {
                if (rs.editMode() != platform::AdoRecordset::EditMode::None) rs.cancelUpdate();
                rs.requery();
                if (!rs.eof()) {
                    // A task it accepted is "new" again, with the error as the answer.
                    // A row not stored is said by the row helper; the request stays for the next poll.
                    if (accepted) (void)TaskStatusWriter().writeStatus(rs, common::TaskStatus::New, {}, errorAnswer(e));
                    else writeAnswer(rs, errorAnswer(e));
                }
            } catch (...) {
                // Reported above; the request stays for the next poll.
            }
        }
        return false;
    }
}

}  // namespace tavrelsvc
