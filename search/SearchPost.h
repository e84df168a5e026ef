#pragma once
// The POST of one search to the server's upload program: the request, the
// streamed body and the server's answer. Each step that fails throws
// SubmissionRefused; the session holds the request's handles.
#include "search/JobSession.h"
#include "search/SearchContext.h"
#include "search/SearchSubmit.h"

#include <QString>

namespace tavrelsvc {

// Where the server takes a new search (its reply to "client.pl?create_task_id").
struct SearchUpload {
    QString taskId;
    QString actionString;  // the upload program and the start of its arguments
};

// A step that ends the submission: the task pauses with the message ("" when
// the step logged its own).
struct SubmissionRefused {
    QString message;
    // The server did not take the request (no connection could be made, or
    // 503): no search runs, the fault is said (ServerFaults), and the upload
    // may be sent again once the server takes it.
    bool serverWait = false;
    // The message was logged where it arose: it is the pause's reason only.
    bool logged = false;
};

// Opens the POST request on a connection of its own; an earlier submission's
// request and connection are closed first.
void openPost(JobSession& session, const SubmissionInput& in, const SearchUpload& upload);

// Sends the body on the open request; a transfer that broke is tried again,
// up to five times in all.
void sendBody(const JobSession& session, const QString& url, const SearchBody& body, const SearchJobContext& job);

// Reads the answer whole: a 503 is a wait for the server (serverWait); any
// other HTTP error, a broken reply, the server's refusal
// ("problem=", "searchcontrol-error=", whatever id it names), or one that
// does not name the search (a page a proxy put in the server's place),
// refuses it.
void readUploadReply(const JobSession& session, const QString& url, const SearchUpload& upload);

}  // namespace tavrelsvc
