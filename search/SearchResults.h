#pragma once
// The result of a finished search: "client.pl?results" read into the top hit
// and the search's record, and the row of Sorvex_Tavrel_Results that records it.
#include "common/TaskRow.h"
#include "search/JobSession.h"
#include "search/SearchContext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrelsvc {

struct SearchResultsRecord {
    QString file;
    QString release;
    qint32 queries = 0;
    qint32 num_hits = 0;
    QString h1;
    QString h1_text;
    double sigscoreprot = 0;
    qint16 selectpeptides = 0;
    QString resultsperlscript;
    QString resultUrl;
    QStringList lines;  // the whole reply, line by line
    // Whether the task holds this search's row for the page already (its
    // reply read twice), as the check of the page's owner found; nothing
    // when that check did not look. The writer asks the database itself then.
    std::optional<bool> recorded;
};

// The outputs the caller passes in and the parse fills.
struct SearchResultOutputs {
    QString accession;
    qint32 mass = 0;
    qint32 score = 0;
    QString title;
    QString database;
    QString resultFile;
};

enum class ParseOutcome {
    Parsed,      // outputs and record filled; the job runs its "PostSearch" action
                 // with record.file and record.resultUrl
    ParseError,  // the reply could not be read: logged, outputs hold the "<error>" result
    EmptyReply,  // nothing came back: nothing changed; the job waits for its server's
                 // fault (session.lastAnswer()), or pauses (PauseTask) with
                 // session.lastFailure() and a resume reads the same search again
    NotWhole,    // the reply is not the whole document of this search (cut short in
                 // its transfer or its lines, a page in another format, another
                 // search's result file): nothing changed; `notWhole` says what it
                 // is, and the job reads the results again later
    Failed,      // "(TVS1018) ..." logged; outputs as the caller gave them
    DatabaseFault,  // the task database could not say whose result page the reply names:
                    // noted as its fault (said once), or "(TVS1018) ..." logged; nothing
                    // changed, and the search's end is read again once it clears
};

// Reads a results reply into outputs and record (no request). Throws
// platform::Error for a value that is not a number or out of range.
void parseSearchResultsReply(const QString& reply, const QString& task_sorvex_url, SearchResultOutputs& out,
                             SearchResultsRecord& record);

// The job's values of a result row.
struct ResultRowInput {
    long uID = 0;
    QString Data_path;
    QString Search_title;
    QDateTime Job_submitted;
    bool auto_print = false;
    QString QuellmarkProjectPath;  // "" none
    QDateTime now;
    QString sorvex_task_id;  // the server's task id of the search
    // Data_path by its network name, worked out once for the search's read:
    // the lookup reads the system's mount table, and the owner check, the
    // result row and the follower's row each need it.
    mutable std::optional<QString> uncDataPath;
};

// Data_path by its network name (ResultRowInput::uncDataPath).
const QString& resultUncDataPath(const ResultRowInput& in);

// The input_data_file of the search's result row.
QString resultDataFile(const ResultRowInput& in);

// `code` is the search's completion code (0: complete, above 0: the
// server's error number). `searched`, when given, is the search whose
// result row the reply is for: a reply that names another search's result
// page is not this search's (ResultsReply.h). `notWhole` gets what a reply
// that is not whole is ("is cut short: ...").
ParseOutcome parseResult(JobSession& session, const QString& task_sorvex_url, const QString& sorvex_task_id, qint16 code,
                         SearchResultOutputs& out, SearchResultsRecord& record, const SearchJobContext& job,
                         const ResultRowInput* searched = nullptr, QString* notWhole = nullptr);

// The result row of the search `in` with its outputs, as the job stores it
// (clsJob_WriteResultRow, jobs/FollowUpChange.h): texts cut to their
// columns; the result page's address only for a result that is no error and
// an address its column holds whole (a longer one would be a broken link).
common::ResultRow resultRowOf(const ResultRowInput& in, const SearchResultOutputs& out, const QString& resultUrl);

}  // namespace tavrelsvc
