#pragma once
// What a reply to "client.pl?results" is before it is read: its bytes as
// text, whether it is the whole document the server wrote, and whether the
// result file it names is this search's. A whole document is read as it
// stands, whatever optional line it lacks or holds (SearchResults.h); one
// that is not is waited out by the job, never read.
#include "search/SearchResults.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace tavrelsvc {

// What a control character of a reply becomes in the text read from it.
inline constexpr QChar kControlMark = QChar(0xFFFD);

// The reply's bytes as the text that is read: Windows-1252, every control
// character but the tab and the line ends shown as kControlMark. Merged
// sequence-database headers put Ctrl-A between their titles; such a byte
// (or a NUL, an ESC) is no reason to refuse a reply, and no column may
// hold it.
QString resultsReplyText(const QByteArray& reply);

// What makes the text of a search the server reported complete (`complete`)
// no whole results document ("is cut short: ...", "is not a results
// document: ..."), "" for one that is read as it stands. Only evidence
// counts: a page in another format than the server's lines of key=value,
// or lines of its results without their count of hits. A reply of the
// server's that holds none of the results' keys ("problem=...") is read: it
// names no result file, and the search gets its <error> row. The reply of a
// search the server ended with an error number is read whatever it holds.
QString resultsDocumentProblem(const QString& reply, bool complete);

// Whose result the file the reply names is, from the reply as read
// (`record`, SearchResults.h). A task's earlier search
// recorded it: under the same server task id, a server started anew handed
// the id (and with it the file) out again, and the file is this search's;
// under another id (or one not known) it is another search's, as a caching
// proxy or a confused server may answer. `file` is the file named. A reply
// that names no page is this search's. Throws platform::Error when the task
// database cannot tell: the caller waits for it, never taking the page for
// this search's meanwhile.
enum class ResultFileOwner { ThisSearch, ReusedId, AnotherSearch };
struct ResultFileCheck {
    ResultFileOwner owner = ResultFileOwner::ThisSearch;
    QString file;
    // This search's own row for the page, when it looked (one statement
    // answers both).
    std::optional<bool> recorded;
};
ResultFileCheck resultFileOwner(const SearchResultsRecord& record, const ResultRowInput& searched);

}  // namespace tavrelsvc
