#pragma once
// How long the service waits for the search server, beyond the silence its
// time-out allows: a server (or a proxy before it) that trickles or streams
// without end must end each reply within a bound, and hold no more of it in
// memory than a reply of its kind can need.
#include "platform/Inet.h"

namespace tavrelsvc {

struct ServerWaits {
    qint64 noteAfterMs = 30000;        // a request that waits this long is named to the user
    quint32 shortDocumentMs = 120000;  // a short document whole, the results document's first bytes
    // A server with a fault is tried again after this pause, doubled at each
    // failed try up to the longest.
    qint64 firstRetryMs = 5000;
    qint64 longestRetryMs = 300000;
    // A search's results that stay cut short (or not the search's own) for
    // this long are given up: the file gets an error result that says what
    // the server's reply lacks.
    qint64 notWholeMs = 3600000;
    // A search is first polled this long after its submission.
    qint64 firstPollMs = 10000;
    // A minute of the interval after which a task repeats its search: the
    // tests of a repeat's timing wait seconds, not whole minutes.
    qint64 repeatMinuteMs = 60000;
};

// The service's waits. The tests shorten them through the environment value
// TAVREL_TEST_SERVER_WAITS, "NOTE_MS,SHORT_DOCUMENT_MS[,FIRST_RETRY_MS
// [,NOT_WHOLE_MS[,FIRST_POLL_MS[,REPEAT_MINUTE_MS]]]]".
const ServerWaits& serverWaits();

// The receive time-out (TimeOut, seconds): the whole reply of a submission,
// which may stream while the server searches, and of the results document.
quint32 receiveTimeoutMs();

// Login, task id, status, user list, parameters, error texts: minutes at most.
platform::ReplyBounds shortDocumentBounds();
// The results of a search: its first bytes as a short document's, the whole
// within the receive time-out.
platform::ReplyBounds resultsDocumentBounds();
// The reply to the search's upload: within the receive time-out; only its
// beginning is kept (the search's identifier is near its start).
platform::ReplyBounds submissionReplyBounds();

}  // namespace tavrelsvc
