#include "jobs/FollowUpChange.h"

#include "common/TaskDbTables.h"
#include "jobs/JobFileTally.h"
#include "jobs/JobFiles.h"
#include "platform/AdoConnection.h"
#include "platform/AdoErrors.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "servicecore/DbRows.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

namespace tavrelsvc {

namespace {

// The follower's new row; false when the database took none (said already).
bool addFollowerRow(const common::TaskFileRow& row) {
    platform::AdoRecordset rs;
    rs.openQuery(TaskDbConnection, QStringLiteral("select * FROM Sorvex_Tavrel_Files WHERE task_UID = 0"), {},
                 common::kFilesTable, platform::kStatementTimeoutSeconds);
    rs.addNew();
    common::assignNewTaskFileRow(rs, row);
    return modGlobal_AddRowWithNewKey(rs, MaxFileNumberCommand, QStringLiteral("file_number")) != 0;
}

// Whether the database took the row (a failure said already), or the
// failure of the row gone.
platform::Result<bool> writeRelease(JobFiles& files, qint32 fileNumber, const FileRelease& release) {
    bool stored = false;
    const auto visited = files.visitCurrent([&](JobFiles::Row& row) {
        if (release.intermediate) row.setValue(QStringLiteral("intermediate"), *release.intermediate);
        row.setTime(QStringLiteral("next_action"), release.next_action);
        row.setValue(QStringLiteral("sorvex_task_id"), QVariant());
        // The search ended at the server: a repeat of it may be submitted
        // again as often, should the server forget it.
        row.setValue(kResubmissionsColumn, QVariant());
        stored = row.store().ok();
        return Walk::Stop;
    });
    if (!visited)
        return platform::Failure(platform::adoerr::NoCurrentRecord,
                                 QStringLiteral("Either BOF or EOF is True: file_number=%1").arg(fileNumber));
    return stored;
}

// Nothing of the follow-up was kept: `failure` (a row not stored was said
// already) is said once, and the search is read again later, after the
// database's wait when it holds.
FollowUpResult putOffFollowUp(const SearchRead& read, const platform::Error* failure, const SearchJobContext& job) {
    const bool databaseFault = failure && noteTaskDatabaseFault(*failure);
    // A database that failed for a while is said once by its own log; this
    // search was only put off: its row keeps its search, which is read again.
    if (failure && !databaseFault) job.log(EventError, failure->report(QStringLiteral("(TVS1025) ")));
    // A database that takes no writes for a while (locked, full) is waited
    // for: the search stays the file's, and its end is written once it can be.
    FollowUpResult r = putOffForDatabase({}, databaseFault, job);
    r.quellmarkStatus = read.quellmarkStatus;
    r.result = read.result;
    return r;
}

}  // namespace

bool clsJob_WriteResultRow(const common::ResultRow& row, const SearchJobContext& job, std::optional<bool> recorded) {
    try {
        // The check and the insert are one change, so that two writers can
        // never both find the result missing.
        platform::TransactionGuard together(TaskDbConnection);
        // The same search's result stored already (its reply was read twice):
        // the same task, data file and submission, and the same result page.
        // A page another search of the task recorded was refused as its
        // reply was read.
        // The check of the page's owner, just before in the same step of the
        // task's one job, may have looked already (`recorded`).
        if (row.result_url && row.submitted.isValid()) {
            // Under the time-out of the row's own recordset below: the two
            // are one change.
            if (!recorded)
                recorded = TaskDbConnection
                               .scalarPrepared(QStringLiteral("SELECT COUNT(*) FROM Sorvex_Tavrel_Results WHERE "
                                                              "task_UID = ? AND input_data_file = ? AND submitted = ? "
                                                              "AND result_url = ?"),
                                               {row.task_UID, row.input_data_file, row.submitted, *row.result_url},
                                               platform::kStatementTimeoutSeconds)
                               .toLongLong() > 0;
            if (*recorded) {
                job.log(EventInfo, QStringLiteral("Result already recorded: ") + *row.result_url);
                together.commit();
                return true;
            }
        }
        platform::AdoRecordset rs;
        rs.openQuery(TaskDbConnection, QStringLiteral("select * FROM Sorvex_Tavrel_Results WHERE task_UID = 0"), {},
                     common::kResultsTable, platform::kStatementTimeoutSeconds);
        rs.addNew();
        common::assignNewResultRow(rs, row);
        if (modGlobal_AddRowWithNewKey(rs, MaxResultNumberCommand, QStringLiteral("result_number")) == 0) return false;
        together.commit();
        // Inside the follow-up's own change nothing is written yet: that
        // change says so once it commits.
        noteTaskDatabaseWrote();
        return true;
    } catch (const platform::Error& e) {
        // A fault of the database is said once, not at every result it refuses.
        if (!noteTaskDatabaseFault(e)) job.log(EventError, e.report(QStringLiteral("(TVS1019) ")));
    }
    return false;
}

FollowUpResult carryOutFollowUp(JobFiles& files, JobSession& session, qint16 code, const FollowUpInput& in,
                                SearchRead read, const SearchJobContext& job) {
    // A row gone is put off as any error of the change: nothing was kept.
    std::optional<platform::Error> failure;
    try {
        const FollowUpRows rows = followUpRows(session, code, in, read, job);
        // The follower's row first: a file that could not be handed on stays
        // as it is, with no result, and its search is read again later.
        platform::TransactionGuard together(TaskDbConnection);
        if ((!rows.follower || addFollowerRow(*rows.follower)) &&
            (!rows.result || clsJob_WriteResultRow(*rows.result, job, read.record.recorded))) {
            const platform::Result<bool> released = writeRelease(files, in.file_number, rows.release);
            if (released && *released) {
                together.commit();
                // Written only now: a commit the database refuses wrote nothing.
                noteTaskDatabaseWrote();
                FollowUpResult r;
                r.outcome = FollowUpOutcome::Done;
                r.quellmarkStatus = read.quellmarkStatus;
                r.result = read.result;
                r.repeatRefused = rows.repeatRefused;
                return r;
            }
            if (!released) failure = platform::Error(released.failure().number(), released.failure().description());
        }
    } catch (const platform::Error& e) {
        failure = e;
    }
    files.reread();
    return putOffFollowUp(read, failure ? &*failure : nullptr, job);
}

}  // namespace tavrelsvc
