#pragma once
// The result of a finished search: "client.pl?results" read into the top hit
// and the search's record, and the row of Sorvex_Tavrel_Results that records it.
#include "common/TaskRow.h"
#include "search/JobSession.h"
#include "search/SearchContext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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
    EmptyReply,  // nothing came back, or nothing a results reply holds (a page of a
                 // proxy, bytes that are no text, a document cut short; named with
                 // the address in the event log): nothing changed; the job pauses (PauseTask) with
                 // session.lastFailure() and a resume reads the same search again
    Failed,      // "(TVS1018) ..." logged; outputs as the caller gave them
};

// What makes a reply no results document ("is not a results document: ...",
// "is cut short: ..."), "" for one that is: text that ends where what it
// announces does (hits with their top hit, queries followed by the closing
// line) and, where results are due (`resultsDue`: the server reported the
// search complete), whose lines hold at least one of the keys a search's
// results have. A search the server ended with an error number may answer
// with its word on the error alone.
QString resultsDocumentProblem(const QByteArray& reply, bool resultsDue = true);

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
};

// What makes a results reply none of this search's ("names the result file
// ..."), "" for one that is: the result page it names is recorded for
// another search of the task (another data file, or another submission), as
// a caching proxy or a confused server may answer. "" too when the task
// database cannot tell now (the write that follows meets its fault).
QString anotherSearchsResultProblem(const QByteArray& reply, const QString& task_sorvex_url,
                                    const ResultRowInput& searched);

// `code` is the search's completion code (0: complete, above 0: the
// server's error number). `searched`, when given, is the search whose
// result row the reply is for: a reply that names another search's result
// page is taken as no results document.
ParseOutcome clsJob_ParseResult(JobSession& session, const QString& task_sorvex_url, const QString& sorvex_task_id,
                                qint16 code, SearchResultOutputs& out, SearchResultsRecord& record,
                                const SearchJobContext& job, const ResultRowInput* searched = nullptr);

// The result row of the search `in` with its outputs, as the job stores it
// (clsJob_WriteResultRow, jobs/FollowUpChange.h): texts cut to their
// columns; the result page's address only for a result that is no error and
// an address its column holds whole (a longer one would be a broken link).
common::ResultRow resultRowOf(const ResultRowInput& in, const SearchResultOutputs& out, const QString& resultUrl);

}  // namespace tavrelsvc
