/*
 * Performs one status poll of a submitted search and turns the server's answer into a PollOutcome
 * for the job. pollSearch checks for a pause and for the first-poll wait, fetches
 * "client.pl?status" with the session's login, splits the first reply line into state and value,
 * and maps each state. An empty reply is classified by noReply from the session's record of its
 * last answer. A pending nice value is sent once the search runs, then cleared in the result.
 */
#include "search/SearchPoll.h"

#include "common/ServerReplies.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "servicecore/ServerWaits.h"

namespace tavrelsvc {

namespace {

QString withSession(QString path, const JobSession& session) {
    // The session id is appended only when the session has one.
    if (const QString id = session.sessionText(); !id.isEmpty()) path += QStringLiteral("&sessionID=") + id;
    return path;
}

// A completion code is a 16-bit number; anything else is no code.
qint16 completionCodeOf(const QString& value) {
    bool ok = false;
    // " 12 " gives 12; "40000", "abc" or "" throw TypeMismatch, which pollSearch logs as TVS1016
    // before ending in RearmTimer, so such a search is never followed up.
    const double number = value.trimmed().toDouble(&ok);
    const std::optional<qint32> rounded = ok ? common::roundToInt32(number) : std::nullopt;
    if (!rounded || *rounded < -32768 || *rounded > 32767)
        throw platform::Error(platform::errnum::TypeMismatch,
                              QStringLiteral("Type mismatch: search error code \"%1\"").arg(value));
    return static_cast<qint16>(*rounded);
}

PollResult noStatus(PollResult r, const QString& words) {
    r.outcome = PollOutcome::NoStatus;
    r.serverWords = words;
    return r;
}

// A poll that got no reply of the server's program: a fault of the server
// (its own verdict), a login it refused, or an answer without a status.
PollResult noReply(const JobSession& session, PollResult r) {
    // A reply that trickled past its bounds says nothing of the search:
    // polled again at the next tick, its wait named as it goes.
    if (session.lastAnswer().slow) return r;
    // A recorded server fault wins over a login refusal.
    if (session.lastAnswer().fault != ServerFault::None) {
        r.outcome = PollOutcome::WaitForServer;
        return r;
    }
    if (session.loginRefused()) {
        r.outcome = PollOutcome::LoginRefused;
        r.serverWords = session.refusalText();
        return r;
    }
    const long status = session.lastAnswer().status;
    // Words for NoStatus: "HTTP status 404" when a status is known, otherwise the session's last
    // failure, otherwise "an empty reply".
    return noStatus(r, status != 0 ? QStringLiteral("HTTP status %1").arg(status)
                                   : session.lastFailure().isEmpty() ? QStringLiteral("an empty reply")
                                                                     : session.lastFailure());
}

// "problem" and "searchcontrol-error" are not among these, and both return before hasStatus is
// set.
bool isStatusWord(const QString& state) {
    for (const char* word : {"unknown_id", "id_assigned", "queued", "running", "complete", "error"})
        if (state == QLatin1String(word)) return true;
    return false;
}

}  // namespace

std::pair<QString, QString> splitStatusReply(const QString& reply) {
    // Only the first line counts; the key is lower-cased and the value kept as written: "ERROR=12"
    // gives ("error", "12"), "running" gives ("running", "").
    const QString first = common::splitReplyLines(reply).value(0);
    const qsizetype eq = first.indexOf(QLatin1Char('='));
    if (eq < 0) return {first.toLower(), QString()};
    return {first.left(eq).toLower(), first.mid(eq + 1)};
}

PollResult pollSearch(JobSession& session, const SearchPollInput& in, const SearchJobContext& job) {
    PollResult r;
    // Copied first, so a poll that never sends the nice request hands back the job's value
    // unchanged.
    r.PendingNiceValue = in.PendingNiceValue;
    try {
        if (in.PleasePause) {
            r.outcome = PollOutcome::Pause;
            return r;
        }
        // Before the first wait runs out, no request is made: the result is RearmTimer and
        // hasStatus stays false.
        if (in.sinceSubmittedMs < serverWaits().firstPollMs) return r;
        const QString reply = platform::fromCp1252(session.GetHttpDocWithLogin(
            in.task_sorvex_url, withSession(QStringLiteral("client.pl?status&task_id=") + in.sorvex_task_id, session)));
        if (reply.isEmpty()) return noReply(session, r);
        const auto [state, value] = splitStatusReply(reply);
        if (state == QLatin1String("problem")) {
            return noStatus(r, value);
        } else if (state == QLatin1String("unknown_id")) {
            // Said by the job as what it does of it: the search submitted
            // again (a warning), or abandoned (an error).
            r.statusMessage = QStringLiteral("Invalid task ID");
            r.outcome = PollOutcome::AbandonSearch;
        } else if (state == QLatin1String("id_assigned")) {
            // Integer division: 3,600,999 ms gives 3600 and still waits; the search ends only from
            // 3,601,000 ms.
            if (in.sinceSubmittedMs / 1000 > 3600) {
                r.statusMessage = QStringLiteral("Failed to reach queued or running status after 1 hour");
                job.log(EventError, r.statusMessage);
                r.outcome = PollOutcome::EndFileSearch;
            }
        } else if (state == QLatin1String("running")) {
            // The reply is ignored; resetting to -1 means the request goes out only once.
            if (in.PendingNiceValue >= 0) {
                session.GetHttpDocWithLogin(
                    in.task_sorvex_url,
                    withSession(QStringLiteral("client.pl?nice_job&task_id=%1&nice_value=%2")
                                    .arg(in.sorvex_task_id)
                                    .arg(in.PendingNiceValue),
                                session));
                r.PendingNiceValue = -1;
            }
        } else if (state == QLatin1String("complete")) {
            job.log(EventInfo, QStringLiteral("Search completed"));
            r.outcome = PollOutcome::FollowUp;
            r.completionCode = 0;
        } else if (state == QLatin1String("error")) {
            // The code is parsed before the warning is logged, so an unreadable code leaves only
            // the TVS1016 line.
            const qint16 code = completionCodeOf(value);
            job.log(EventWarning, QStringLiteral("Search completed (with error)"));
            r.outcome = PollOutcome::FollowUp;
            r.completionCode = code;
        } else if (state == QLatin1String("searchcontrol-error")) {
            return noStatus(r, QStringLiteral("Error return from ms-searchcontrol.exe: ") + value);
        }
        // "queued" and any other word end in RearmTimer; hasStatus tells the job whether the
        // server named a known state.
        r.hasStatus = isStatusWord(state);
        return r;
    } catch (const platform::Error& e) {
        job.log(EventError, e.report(QStringLiteral("(TVS1016) ")));
    }
    r.outcome = PollOutcome::RearmTimer;
    return r;
}

}  // namespace tavrelsvc
