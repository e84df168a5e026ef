#pragma once
// A fault of a search server (ServerAnswerVerdict.h: a wait while it is out, or a
// refusal a person must answer): the server's, not one request's or one
// task's. It is said once when it begins (whatever request met it, quiet or
// not), then at most every five minutes, and once when it ends, however many
// jobs and ticks meet it. Meanwhile the jobs keep off the server for one
// pause that grows with each try turned away (GrowingPause.h) and never ends
// before the time the server's Retry-After names. It ends only when a request
// of a kind that met it goes through: a server that answers its probe but
// not its logins, or its polls but not its uploads, still has it.
#include "servicecore/GrowingPause.h"
#include "servicecore/OutageLog.h"
#include "servicecore/ServerAnswerVerdict.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrelsvc {

// "scheme://host:port/" of a URL: a fault is the server's, not one program's.
QString serverOf(const QString& url);

// A request of `request`'s kind to the server of `url` went through (its
// answer was no fault of the server's): a fault that only such requests had
// met ends (said).
void noteServerAnswered(const QString& url, ServerRequest request);
// A request of `request`'s kind to the server of `url` met `fault` with
// `answer`; `failure` is its message with the address, `retryAfter` the
// refusal's Retry-After header ("" when it had none).
void noteServerFault(const QString& url, ServerRequest request, ServerFault fault, const ServerAnswer& answer,
                     const QString& failure, const QString& retryAfter);
// A reply of the server of `url` that ran past its bounds (it trickles, or
// never ends): said as a fault is (unless `quiet`), but the server answered,
// so nothing waits for it.
void noteServerSlow(const QString& url, const QString& failure, bool quiet);
// The server's fault in words while it has one (the words of the last
// failure); nothing once each kind of request that met it went through, or
// when no request met it since `metSinceMs` (the server clock).
std::optional<ServerFaultWords> currentServerFault(const QString& url, qint64 metSinceMs = 0);
// How long the jobs still keep off the server of `url`: 0 when they may try it.
qint64 serverHoldOffMs(const QString& url);

// A Retry-After header (seconds, or an HTTP date) in milliseconds from `now`;
// nothing when it says neither.
std::optional<qint64> retryAfterMs(const QString& value, const QDateTime& now);

// Tests: the clock of the faults' reminders and of every growing pause (the
// faults so far are forgotten).
OutageLog::Clock setServerOutageClock(OutageLog::Clock clock);

}  // namespace tavrelsvc
