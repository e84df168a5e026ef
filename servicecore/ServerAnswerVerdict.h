#pragma once
// What an answer of the search server means, whatever the request asked:
// decided here, and every step of the service takes its verdict from here.
//   - the document: the request got what it asked for (the step reads it);
//   - a wait: the server is out (no connection, a server error, a
//     certificate that is not trusted, a reply the connection cut); it goes
//     on by itself;
//   - a refusal a person must answer (credentials asked for, a server that
//     moved or forbids, a redirect that is not followed, a reply in an
//     encoding never asked for): said with what to do, asked again at the
//     growing pause, so it clears by itself once answered;
//   - a status poll the server answers without a status: the search's own
//     (SearchPoll.h), not the server's.
// Waits and refusals are faults of the server (ServerFaults.h): said once
// for it, paced with one growing pause, ended by an answer to a request of
// the kind that met them.
#include <QString>

namespace tavrelsvc {

// What the service asked the server for; a fault ends only when a request
// of a kind that met it goes through.
enum class ServerRequest { Probe, Login, Session, TaskId, Upload, Status, Results, Parameters, Other };

// The kind of a GET by the program and the action its URL names.
ServerRequest serverRequestOf(const QString& url);

enum class ServerFault {
    None,
    // Waits.
    OutOfReach,
    ServerError,
    Untrusted,
    // Refusals a person must answer.
    Credentials,       // 401
    ProxyCredentials,  // 407
    Forbidden,         // 403
    Missing,           // 404
    Moved,             // a redirect that is not followed (another server, or not a 307 / 308)
    Encoded,           // a reply in an encoding the service never asks for
    Refused,           // any other 4xx (a status poll's is the search's own)
};

bool needsPerson(ServerFault fault);

// One answer as the request met it.
struct ServerAnswer {
    quint32 sendError = 0;    // the Internet error of a request that got no answer at all
    long status = 0;          // the HTTP status of a refusal, 0 when none
    QString location;         // where a redirect points
    QString contentEncoding;  // the encoding the reply came in (never asked for)
    quint32 readError = 0;    // the error that cut the reply short
};

ServerFault serverFaultOf(ServerRequest request, const ServerAnswer& answer);

// The verdict in words. `reason`: the answer in short, for a note ("HTTP
// status 401", the Internet error's text); `state`: what the server does,
// after "the Sorvex server at S" ("asks for web credentials"); `todo`:
// what a person must do, "" for a wait.
struct ServerFaultWords {
    ServerFault fault = ServerFault::None;
    QString reason;
    QString state;
    QString todo;
};
// `url` is the address asked: a redirect to the same server is told from
// one elsewhere.
ServerFaultWords serverFaultWords(ServerFault fault, const ServerAnswer& answer, const QString& url = {});

}  // namespace tavrelsvc
