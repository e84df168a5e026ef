#pragma once
// The end of one data file's search: retry after "too many searches", error
// results, the result itself, and the follow-up decision (repeat the search,
// move the file to the follower task, limit the next search to the queries
// that failed) with the rows it asks for: the follower's row, the result row
// and what becomes of the searched file's Files row. Nothing here writes to
// the task database: the job writes the rows as one change.
#include "common/TaskDbTables.h"
#include "common/TaskRow.h"
#include "common/TaskSettings.h"
#include "common/TaskVocabulary.h"
#include "search/JobSession.h"
#include "search/SearchContext.h"
#include "search/SearchResults.h"
#include "servicecore/TaskDbFaults.h"

#include <QDateTime>
#include <QString>

#include <variant>

namespace tavrelsvc {

struct FollowUpInput {
    // The task's settings, flags as the service holds them; the follow-up
    // reads its follow_up and fu_ columns.
    common::TaskSettings settings;
    // The settings' fu_interval as the unit it names: nothing for a word that
    // is none of ours (the job keeps the word as this value alone).
    std::optional<common::FollowUpInterval> fu_interval;
    QString task_sorvex_url;
    QString sorvex_task_id;
    QString Peak_list_cache;   // local folder of the task's cache
    qint32 file_number = 0;    // of the current Files row
    QString FileComment;
    QString storedPeakList;    // the current row's peak_list as stored ("" none)
    QString PeakListFile;      // local path of the current peak list ("" none)
    ResultRowInput row;        // the result row's job values; row.now is "now"
};

// A search's end as read from the server, not yet carried out: the result
// the follow-up decides on and writes. The job runs its "PostSearch" command
// first when `postSearch` says so.
struct SearchRead {
    SearchResultOutputs result;
    SearchResultsRecord record;
    bool postSearch = false;  // the job's "PostSearch" runs with record.file and record.resultUrl
    QString quellmarkStatus;  // set by the follow-up: what a Quellmark project of the file is told
};

// What became of a search's end: the job settles on it. A search's end read
// but not carried out has no outcome here.
enum class FollowUpOutcome {
    EndFileSearch,  // too many searches: after waitSeconds (events flowing) the job ends the file's
                    // search, and the same file is submitted again
    Done,           // the follow-up was kept: Job_searching := False; PleasePause ? clear it and
                    // PauseTask : re-arm the timer
    Pause,          // Job_searching and PleasePause := False, PauseTask (logged, or an
                    // empty results reply: the row keeps its task id and a resume polls again)
    WaitForDatabase,  // the task database took no write, or could not be read: nothing was stored,
                      // the search stays the job's (Job_searching), and its end is read again later
    NotWhole,  // the results reply was not the search's whole document (`failure` says what it
               // is, with its address; `lacks` without): nothing was read, the search stays
               // the job's (Job_searching) and its results are read again at a pause; once
               // they stayed so for long, givenUp() is the search's end
};

struct FollowUpResult {
    FollowUpOutcome outcome = FollowUpOutcome::Pause;
    QString quellmarkStatus;  // status message for a Quellmark project of the file
    SearchResultOutputs result;
    QString failure;  // Pause, NotWhole: why no result could be read from the server, with its address
    QString lacks;    // NotWhole: what the reply is ("is cut short: ...")
    int waitSeconds = 0;      // EndFileSearch: the wait before the file is submitted again
    QString repeatRefused;    // Done: why the file is not searched again as the task asks ("" none)
    // WaitForDatabase, Pause after a fault: the task database's state as the
    // follow-up found it, which the job waits on.
    TaskDbFaultState database;
};

// The end of a search as the server tells it: the result to carry out, or
// what became of it when there is none (EndFileSearch, Pause, NotWhole,
// WaitForDatabase).
using SearchEnd = std::variant<SearchRead, FollowUpResult>;

// The search's end put off for the task database, which took no write or
// could not be read (`failure` says why, for a task that pauses): waited for
// while it holds still, a pause otherwise. A fault of the database
// (`databaseFault`, said once by its own log) that lost the connection is
// said for the search too: its results are read again once it is back.
FollowUpResult putOffForDatabase(const QString& failure, bool databaseFault, const SearchJobContext& job);

QString intermediateFilePath(const QString& peakListCache, qint32 fileNumber);
// 10 × log10(fu_score / 20), single precision; nothing for fu_score < 1.
std::optional<float> probabilityOffset(qint32 fu_score);
// Now plus fu_number units of fu_interval; the date value 0 for an unknown unit.
QDateTime followUpTime(const QDateTime& now, qint32 fu_number, std::optional<common::FollowUpInterval> fu_interval);

// What becomes of the searched file's Files row when its search is over: it
// is due again at next_action (the date value 0 for never) and holds no
// search; a follow-up limited to some of its queries names the intermediate
// file that holds them, as stored.
struct FileRelease {
    QDateTime next_action;
    std::optional<QString> intermediate;
};

// The rows a search's end asks for. The job writes them as one change: a
// crash between them would run the follow-up again.
struct FollowUpRows {
    std::optional<common::TaskFileRow> follower;  // the file handed to the follower task
    std::optional<common::ResultRow> result;      // nothing: the result was discarded (said)
    FileRelease release;                          // the searched file's row
    QString repeatRefused;  // why the repeat the follow-up selected is not scheduled ("" none)
};

// The end of the search as the server tells it; nothing is written.
SearchEnd readSearchEnd(JobSession& session, qint16 code, const FollowUpInput& in, const SearchJobContext& job);

// The end of a search whose results stayed not whole (`notWhole`) for
// `waitedMs`: an <error> row that says what the server's reply lacks.
SearchRead givenUp(const FollowUpResult& notWhole, qint64 waitedMs);

// What follows a search read (`read`, once the job ran its "PostSearch"),
// decided before the database is touched: the result and the project's
// status are completed in `read` and, for a follow-up limited to the
// queries that failed, the intermediate file written. A follower task named
// wrongly is said, and the file handed to none. Throws platform::Error when
// the follow-up cannot be decided.
FollowUpRows followUpRows(JobSession& session, qint16 code, const FollowUpInput& in, SearchRead& read,
                          const SearchJobContext& job);

}  // namespace tavrelsvc
