#include "search/FollowUp.h"

#include "common/Preferences.h"
#include "common/ServerCodes.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/UncName.h"
#include "platform/AdoConnection.h"
#include "platform/AdoRecordset.h"
#include "platform/Error.h"
#include "search/FollowUpPlan.h"
#include "servicecore/DbRows.h"
#include "servicecore/ServiceHttpGet.h"
#include "servicecore/TaskDb.h"
#include "servicecore/TaskDbFaults.h"

#include <QDir>
#include <QFile>

#include <cmath>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// The server runs as many searches as it may: the same file is submitted
// again after the wait.
FollowUpResult submitAgainLater(const SearchJobContext& job) {
    FollowUpResult r;
    job.log(EventWarning, QStringLiteral("Server reports too many searches running, trying once more"));
    r.quellmarkStatus = QStringLiteral("Too many searches running");
    r.waitSeconds = LockedOutDelay;
    r.outcome = FollowUpOutcome::EndFileSearch;
    return r;
}

// A search that ended without a result file has an error result.
void completeResult(qint16 code, const FollowUpInput& in, FollowUpResult& r) {
    SearchResultOutputs& out = r.result;
    if (out.resultFile.isEmpty()) {
        out.resultFile = QStringLiteral(" ");
        out.database = QStringLiteral(" ");
        out.accession = QStringLiteral("<error>");
        out.title = common::searchcode::isServerError(code)
                        ? modGlobal_GetServerErrorText(in.task_sorvex_url, code).left(250)
                        : QStringLiteral("Unable to locate result file");
    }
    r.quellmarkStatus = code != common::searchcode::Complete ? out.title : QStringLiteral("Search complete");
}

// The file searched again later: when only some of its queries are, its row
// names the intermediate file that holds them.
FileRelease repeatLater(const FollowUpInput& in, const FollowUpPlan& plan) {
    FileRelease release{followUpTime(in.row.now, in.settings.fu_number, in.fu_interval), std::nullopt};
    if (plan.queriesWritten && plan.useIntermediate)
        release.intermediate = common::modUncName_GetUncPath(plan.intermediate);
    return release;
}

// A new row of the follower task for the file, due now; false when the
// database took none.
bool addFollowerRow(qint32 follower, const FollowUpInput& in, const FollowUpPlan& plan) {
    platform::AdoRecordset rs;
    rs.openQuery(TaskDbConnection, QStringLiteral("select * FROM Sorvex_Tavrel_Files WHERE task_UID = 0"), {},
                 common::kFilesTable, platform::kStatementTimeoutSeconds);
    common::TaskFileRow handed;
    handed.task_UID = follower;
    handed.file_name = common::modUncName_GetUncPath(in.row.Data_path);
    handed.next_action = in.row.now;
    if (!in.FileComment.isEmpty())
        handed.file_comment = common::fitColumn(common::kFilesTable, QStringLiteral("file_comment"), in.FileComment);
    if (plan.useIntermediate) handed.intermediate = common::modUncName_GetUncPath(plan.intermediate);
    if (!in.storedPeakList.isEmpty())
        handed.peak_list = in.storedPeakList;
    else if (!in.PeakListFile.isEmpty())
        handed.peak_list = common::modUncName_GetUncPath(in.PeakListFile);
    rs.addNew();
    common::assignNewTaskFileRow(rs, handed);
    return modGlobal_AddRowWithNewKey(rs, MaxFileNumberCommand, QStringLiteral("file_number")) != 0;
}

// The file handed to the follower task. A follower not named, or named by no
// task number, is logged and the file stays where it is. False when the
// follower's row could not be added.
bool handToFollower(const FollowUpInput& in, const FollowUpPlan& plan, const SearchJobContext& job) {
    const QString& task = in.settings.fu_task;
    const std::optional<common::FollowUpTaskText> named = common::parseFollowUpTaskText(task);
    if (!named) {
        job.log(EventError, QStringLiteral("Follow-up task not specified"));
        return true;
    }
    if (!named->uid || *named->uid < 1) {
        job.log(EventError, QStringLiteral("Follow-up task (") + task + QStringLiteral(") does not exist"));
        return true;
    }
    return addFollowerRow(*named->uid, in, plan);
}

// The follow-up the task asks for, when the search selected one, and what
// becomes of the file; nothing when the file was not handed on.
std::optional<FileRelease> applyFollowUp(const FollowUpInput& in, const FollowUpPlan& plan,
                                         const SearchJobContext& job) {
    const FileRelease never{common::jetZeroDate(), std::nullopt};
    if (!plan.selection.selected) {
        QFile::remove(plan.intermediate);
        return never;
    }
    if (in.settings.fu_repeat != common::kFlagClear) return repeatLater(in, plan);
    if (in.settings.fu_move != common::kFlagClear && !handToFollower(in, plan, job)) return std::nullopt;
    return never;
}

// The result row, unless the task drops such results; false when the
// database took none.
bool recordResult(const FollowUpInput& in, const FollowUpPlan& plan, FollowUpResult& r, const SearchJobContext& job) {
    if (plan.selection.discard) {
        job.log(EventInfo, QStringLiteral("Search results discarded (score of %1 less than specified threshold)")
                               .arg(r.result.score));
        return true;
    }
    r.resultRowWritten = clsJob_WriteResultRow(in.row, r.result, r.record.resultUrl, job);
    return r.resultRowWritten;
}

}  // namespace

QString intermediateFilePath(const QString& peakListCache, qint32 fileNumber) {
    return QDir(peakListCache).filePath(QString::number(fileNumber) + QStringLiteral(".intermediate"));
}

std::optional<float> probabilityOffset(qint32 fu_score) {
    if (fu_score < 1) return std::nullopt;
    return static_cast<float>((std::log(double(fu_score)) - std::log(20.0)) * 10.0 / std::log(10.0));
}

QDateTime followUpTime(const QDateTime& now, qint32 n, std::optional<common::FollowUpInterval> unit) {
    if (!unit) return common::jetZeroDate();
    switch (*unit) {
    case common::FollowUpInterval::Minutes: return now.addSecs(qint64(n) * 60);
    case common::FollowUpInterval::Hours: return now.addSecs(qint64(n) * 3600);
    case common::FollowUpInterval::Days: return now.addDays(n);
    case common::FollowUpInterval::Weeks: return now.addDays(qint64(n) * 7);
    case common::FollowUpInterval::Months: return now.addMonths(n);
    }
    return common::jetZeroDate();
}

FollowUpResult clsJob_ReadSearchEnd(JobSession& session, qint16 code, const FollowUpInput& in,
                                    const SearchJobContext& job) {
    if (code == common::searchcode::TooManySearches) return submitAgainLater(job);
    FollowUpResult r;
    r.outcome = FollowUpOutcome::Read;
    if (common::searchcode::endedUnfinished(code)) {
        r.result = {QStringLiteral("<error>"), 0, 0,
                    code == common::searchcode::Killed ? QStringLiteral("Search killed") : QStringLiteral("Search Crashed"),
                    QStringLiteral(" "), QStringLiteral(" ")};
        return r;
    }
    const ParseOutcome parsed =
        clsJob_ParseResult(session, in.task_sorvex_url, in.sorvex_task_id, code, r.result, r.record, job, &in.row);
    if (parsed == ParseOutcome::EmptyReply) {
        r.outcome = FollowUpOutcome::Pause;
        r.failure = session.lastFailure();
    }
    r.postSearch = parsed == ParseOutcome::Parsed;
    return r;
}

FollowUpPlan clsJob_FollowUp(JobSession& session, qint16 code, const FollowUpInput& in, FollowUpResult& read,
                             const SearchJobContext& job) {
    completeResult(code, in, read);
    return planFollowUp(session, in, read, job);
}

FollowUpRows clsJob_WriteFollowUp(const FollowUpInput& in, const FollowUpPlan& plan, FollowUpResult& r,
                                  const SearchJobContext& job) {
    FollowUpRows rows;
    // Not handed on: the row keeps its task id, so the search is read again later.
    rows.release = applyFollowUp(in, plan, job);
    // The file is released only with its result: a result the database took
    // no row of is read again, never lost.
    if (rows.release) rows.stored = recordResult(in, plan, r, job);
    return rows;
}

FollowUpResult clsJob_PutOffFollowUp(FollowUpResult r, const platform::Error* failure, const SearchJobContext& job) {
    const bool databaseFault = failure && noteTaskDatabaseFault(*failure);
    r.database = taskDatabaseState();
    // A database that failed for a while is said once by its own log; this
    // search was only put off: its row keeps its search, which is read again.
    if (failure && !databaseFault)
        job.log(EventError, failure->report(QStringLiteral("(TVS1025) ")));
    else if (databaseFault && r.database.lost)
        job.log(EventWarning, QStringLiteral("Search results not stored yet: the connection to the task database is "
                                             "lost; they are read again once it is back"));
    r.resultRowWritten = false;
    // A database that takes no writes for a while (locked, full) is waited
    // for: the search stays the file's, and its end is written once it can be.
    r.outcome = r.database.held ? FollowUpOutcome::WaitForDatabase : FollowUpOutcome::Pause;
    return r;
}

}  // namespace tavrelsvc
