#pragma once
// A search server that cannot be reached, answers with a server error (503
// and the other 5xx), or shows a security certificate that is not trusted:
// a fault of the server, not of one request or one task. It is said once when
// it begins, then at most every five minutes, and once when the server
// answers again, however many jobs and ticks meet it. Meanwhile the jobs keep
// off the server for a pause that grows with each failed try, up to a few
// minutes, and never ends before the time the server's Retry-After names.
#include "servicecore/OutageLog.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrelsvc {

enum class ServerFault { None, OutOfReach, ServerError, Untrusted };

// What a failed request says of its server: the Internet error of a request
// that got no answer, else the HTTP status of the refusal (0 when none).
ServerFault serverFaultOf(quint32 sendError, long httpStatus);

// "scheme://host:port/" of a URL: a fault is the server's, not one program's.
QString serverOf(const QString& url);

// A request to the server of `url` was answered: a fault of it ends (said).
void noteServerAnswered(const QString& url);
// A request to the server of `url` failed for `fault` with `failure` (its
// message, with the address), `reason` in short ("HTTP status 503", the
// Internet error's text: no address). Said unless `quiet`; `retryAfter` is
// the refusal's Retry-After header ("" when it had none).
void noteServerFault(const QString& url, ServerFault fault, const QString& failure, const QString& reason,
                     const QString& retryAfter, bool quiet);
// A reply of the server of `url` that ran past its bounds (it trickles, or
// never ends): said as a fault is (unless `quiet`), but the server answered,
// so nothing waits for it.
void noteServerSlow(const QString& url, const QString& failure, bool quiet);
// The reason of the last failure the server of `url` met while it has a
// fault; nothing once a request to it was answered.
std::optional<QString> currentServerFault(const QString& url);
// How long the jobs still keep off the server of `url`: 0 when they may try it.
qint64 serverHoldOffMs(const QString& url);

// A Retry-After header (seconds, or an HTTP date) in milliseconds from `now`;
// nothing when it says neither.
std::optional<qint64> retryAfterMs(const QString& value, const QDateTime& now);

// Tests: the clock of the faults' reminders and pauses (the faults so far are forgotten).
OutageLog::Clock setServerOutageClock(OutageLog::Clock clock);

}  // namespace tavrelsvc
