#include "search/FollowUp.h"

#include "common/Preferences.h"
#include "common/ServerCodes.h"
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/UncName.h"
#include "platform/SharedFile.h"
#include "search/FollowUpPlan.h"
#include "servicecore/OutageLog.h"
#include "servicecore/ServerWaits.h"
#include "servicecore/ServiceHttpGet.h"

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

// A search that ended without a result file has an error result; so has
// one the server ended with an error number and no hits, whose result
// would otherwise read as a search that found nothing.
void completeResult(qint16 code, const FollowUpInput& in, SearchRead& r) {
    SearchResultOutputs& out = r.result;
    const bool failedWithoutHits = common::searchcode::isServerError(code) && r.record.num_hits < 1 &&
                                   out.accession != QLatin1String("<error>");
    if (out.resultFile.isEmpty() || failedWithoutHits) {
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

// The file handed to the follower task: a new row of that task, due now. A
// follower not named, or named by no task number, is said, and the file
// handed to none.
std::optional<common::TaskFileRow> followerRow(const FollowUpInput& in, const FollowUpPlan& plan,
                                               const SearchJobContext& job) {
    const QString& task = in.settings.fu_task;
    const std::optional<common::FollowUpTaskText> named = common::parseFollowUpTaskText(task);
    if (!named) {
        job.log(EventError, QStringLiteral("Follow-up task not specified"));
        return std::nullopt;
    }
    if (!named->uid || *named->uid < 1) {
        job.log(EventError, QStringLiteral("Follow-up task (") + task + QStringLiteral(") does not exist"));
        return std::nullopt;
    }
    common::TaskFileRow handed;
    handed.task_UID = *named->uid;
    handed.file_name = resultUncDataPath(in.row);
    handed.next_action = in.row.now;
    if (!in.FileComment.isEmpty())
        handed.file_comment = common::fitColumn(common::kFilesTable, QStringLiteral("file_comment"), in.FileComment);
    if (plan.useIntermediate) handed.intermediate = common::modUncName_GetUncPath(plan.intermediate);
    if (!in.storedPeakList.isEmpty())
        handed.peak_list = in.storedPeakList;
    else if (!in.PeakListFile.isEmpty())
        handed.peak_list = common::modUncName_GetUncPath(in.PeakListFile);
    return handed;
}

// The follow-up the task asks for, when the search selected one: the
// follower's row and what becomes of the file.
void applyFollowUp(const FollowUpInput& in, const FollowUpPlan& plan, FollowUpRows& rows, const SearchJobContext& job) {
    rows.release = FileRelease{common::jetZeroDate(), std::nullopt};
    if (!plan.selection.selected) {
        platform::removeSharedFile(plan.intermediate);
        return;
    }
    if (in.settings.fu_repeat != common::kFlagClear) {
        // A row that asks for a repeat at no interval (another program's, or
        // one taken up again as it was) would search again the moment the
        // search ends: the file is done, and the task says why.
        if (const QString problem = common::repeatIntervalProblem(in.settings.fu_number, in.fu_interval);
            !problem.isEmpty()) {
            rows.repeatRefused = QStringLiteral("The file is not searched again: ") + problem;
            job.log(EventError, rows.repeatRefused);
            return;
        }
        rows.release = repeatLater(in, plan);
        return;
    }
    if (in.settings.fu_move != common::kFlagClear) rows.follower = followerRow(in, plan, job);
}

// The result row, unless the task drops such results.
std::optional<common::ResultRow> resultToRecord(const FollowUpInput& in, const FollowUpPlan& plan,
                                                const SearchRead& r, const SearchJobContext& job) {
    if (plan.selection.discard) {
        job.log(EventInfo, QStringLiteral("Search results discarded (score of %1 less than specified threshold)")
                               .arg(r.result.score));
        return std::nullopt;
    }
    return resultRowOf(in.row, r.result, r.record.resultUrl);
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
    case common::FollowUpInterval::Minutes: return now.addMSecs(qint64(n) * serverWaits().repeatMinuteMs);
    case common::FollowUpInterval::Hours: return now.addSecs(qint64(n) * 3600);
    case common::FollowUpInterval::Days: return now.addDays(n);
    case common::FollowUpInterval::Weeks: return now.addDays(qint64(n) * 7);
    case common::FollowUpInterval::Months: return now.addMonths(n);
    }
    return common::jetZeroDate();
}

FollowUpResult putOffForDatabase(const QString& failure, bool databaseFault, const SearchJobContext& job) {
    FollowUpResult r;
    r.database = taskDatabaseState();
    r.outcome = r.database.held ? FollowUpOutcome::WaitForDatabase : FollowUpOutcome::Pause;
    r.failure = failure;
    if (databaseFault && r.database.lost)
        job.log(EventWarning, QStringLiteral("Search results not stored yet: the connection to the task database is "
                                             "lost; they are stored once it is back"));
    return r;
}

SearchEnd readSearchEnd(JobSession& session, qint16 code, const FollowUpInput& in, const SearchJobContext& job) {
    if (code == common::searchcode::TooManySearches) return submitAgainLater(job);
    SearchRead r;
    if (common::searchcode::endedUnfinished(code)) {
        r.result = {QStringLiteral("<error>"), 0, 0,
                    code == common::searchcode::Killed ? QStringLiteral("Search killed") : QStringLiteral("Search Crashed"),
                    QStringLiteral(" "), QStringLiteral(" ")};
        return r;
    }
    QString lacks;
    const ParseOutcome parsed =
        parseResult(session, in.task_sorvex_url, in.sorvex_task_id, code, r.result, r.record, job, &in.row, &lacks);
    if (parsed == ParseOutcome::EmptyReply) {
        FollowUpResult unread;
        unread.failure = session.lastFailure();
        return unread;
    }
    if (parsed == ParseOutcome::NotWhole) {
        FollowUpResult unread;
        unread.outcome = FollowUpOutcome::NotWhole;
        unread.lacks = lacks;
        unread.failure = QStringLiteral("The reply of %1client.pl?results&task_id=%2 %3")
                             .arg(in.task_sorvex_url, in.sorvex_task_id, lacks);
        return unread;
    }
    if (parsed == ParseOutcome::DatabaseFault)
        return putOffForDatabase(QStringLiteral("The task database could not say whose result page the reply of "
                                                "search %1 names; the event log says why")
                                     .arg(in.sorvex_task_id),
                                 true, job);
    r.postSearch = parsed == ParseOutcome::Parsed;
    return r;
}

SearchRead givenUp(const FollowUpResult& notWhole, qint64 waitedMs) {
    SearchRead r;
    r.result = {QStringLiteral("<error>"), 0, 0,
                QStringLiteral("No whole results after %1: the server's reply %2")
                    .arg(OutageLog::span(waitedMs), notWhole.lacks)
                    .left(250),
                QStringLiteral(" "), QStringLiteral(" ")};
    return r;
}

FollowUpRows followUpRows(JobSession& session, qint16 code, const FollowUpInput& in, SearchRead& read,
                          const SearchJobContext& job) {
    completeResult(code, in, read);
    const FollowUpPlan plan = planFollowUp(session, in, read, job);
    FollowUpRows rows;
    applyFollowUp(in, plan, rows, job);
    rows.result = resultToRecord(in, plan, read, job);
    return rows;
}

}  // namespace tavrelsvc
