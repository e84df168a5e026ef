#pragma once
// Submitting one search: "client.pl?create_task_id" for a task id and the
// upload program, then one POST that streams the search body (prefix, peak
// list from memory or from its file, closing delimiter) to that program.
#include "search/JobSession.h"
#include "search/SearchContext.h"

#include <QByteArray>
#include <QString>

namespace tavrelsvc {

// The job's values the submission reads.
struct SubmissionInput {
    QByteArray SearchFormPrefix;  // buildSearchTitle
    QByteArray PeakListText;      // sent when not empty ...
    QString PeakListFile;         // ... else this file, streamed
    QString CurrentMethodCode;    // "?1" data file, "?4" follow-up of selected queries
    QString task_sorvex_url;
    QString Search_title;
};

enum class SubmitOutcome {
    Submitted,  // the job stores the task id and title on the file's row ("Search submitted"
                // logged once stored); Job_searching := True, PendingNiceValue := -search_priority,
                // Job_submitted := now, sorvex_task_id := result; timer on
    TimerOn,    // nothing sent; the next tick tries the file again
    Pause,      // failed (logged): Job_searching and PleasePause := False, PauseTask
    Wait,       // the server took nothing (out of reach, 503; said as its fault):
                // the task waits for it and sends the search again
};

struct SubmitResult {
    SubmitOutcome outcome = SubmitOutcome::Pause;
    QString sorvex_task_id;  // from the reply (also on TimerOn, as the job field is set)
    QString failure;         // Pause: what was logged, when it was about the server; Wait: the fault
};

// The body as the sender streams it. Content-Length is exact and 64-bit.
struct SearchBody {
    QByteArray prefix;
    QByteArray text;  // in-memory content, or
    QString file;     // the file streamed when text is empty
    qint64 fileSize = 0;
    // A peak list must not hold the form's boundary; a follow-up's
    // intermediate parts are framed with it on purpose.
    bool refuseBoundary = true;
    qint64 contentLength() const;
};

// Runs the whole exchange; nothing is written to the task database.
SubmitResult submitSearch(JobSession& session, const SubmissionInput& in, const SearchJobContext& job);

enum class SendResult { Sent, Failed, FileFailed, NoReply, TooSlow };

// Streams the body on the open POST request. Failed: the transfer broke
// (worth another try). FileFailed: the file could not be opened or read, or
// changed size while it was sent (logged here; another try would not help).
// NoReply: the body went out whole but no whole reply came within its bounds
// (the server has the search: sending it again would not mend that).
// TooSlow: the server did not take the body within the bound (nor would it
// the next time).
// `headers` are the request's header lines (Content-Type, Content-Length);
// `problem`, when given, receives what a FileFailed logged.
SendResult sendMultipartBody(const platform::HInternet& request, const QString& headers, const SearchBody& body,
                             const SearchJobContext& job, QString* problem = nullptr);

}  // namespace tavrelsvc
