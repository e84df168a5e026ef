#pragma once
// One poll of a submitted search: "client.pl?status", and the answer's
// consequence for the job. The time since the submission is passed in. A
// status the server gives is acted on as its state says; an answer that is
// no status (a "problem=", "searchcontrol-error=", a 4xx refusal, an empty
// reply) is NoStatus, for the job to say once for the search and poll it
// again at growing pauses; a fault of the server is the server's.
#include "search/JobSession.h"
#include "search/SearchContext.h"

#include <QString>

namespace tavrelsvc {

struct SearchPollInput {
    QString task_sorvex_url;
    QString sorvex_task_id;
    // Elapsed since the submission (or since a search submitted before was
    // taken up), counted on a steady clock: a step of the wall clock neither
    // holds the first poll nor ends the hour a search may wait in the queue.
    qint64 sinceSubmittedMs = 0;
    qint16 PendingNiceValue = -1;
    bool PleasePause = false;
};

enum class PollOutcome {
    Pause,          // Job_searching and PleasePause := False, then PauseTask
    RearmTimer,     // poll again on the next tick
    AbandonSearch,  // the server does not know the id: submitted again, then abandoned
    EndFileSearch,  // never queued within an hour: clsJob_EndFileSearch
    FollowUp,       // finished: the search's end is read and followed up with completionCode
    WaitForServer,  // the poll met a fault of the server (ServerFaults.h): the task waits for it
    NoStatus,       // the server answered without a status of the search (serverWords say how)
    LoginRefused,   // the server refused the login the poll needed (serverWords): the task pauses
};

struct PollResult {
    PollOutcome outcome = PollOutcome::RearmTimer;
    qint16 completionCode = 0;
    qint16 PendingNiceValue = -1;  // the job's value after the poll
    QString statusMessage;         // for a Quellmark project's status, when it changed
    QString serverWords;           // NoStatus, LoginRefused: the server's answer in its words
    bool hasStatus = false;        // the server named one of a search's states
};

PollResult pollSearch(JobSession& session, const SearchPollInput& in, const SearchJobContext& job);

// The first line of a status reply as state (lower case) and value.
std::pair<QString, QString> splitStatusReply(const QString& reply);

}  // namespace tavrelsvc
