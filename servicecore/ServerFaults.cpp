/*
 * Keeps one Fault per serverOf key in a function-local map. noteServerFault and noteServerSlow
 * create or update an entry and have say() log it through its OutageLog. noteServerAnswered clears
 * request kinds from an entry and erases it once none is left, saying the end if ended() reports
 * it. currentServerFault and serverHoldOffMs read the map for the jobs and return at once while it
 * is empty. setServerOutageClock swaps the clock the entries' OutageLogs are built with and
 * empties the map.
 */
#include "servicecore/ServerFaults.h"

#include "common/Secrets.h"
#include "platform/Inet.h"
#include "servicecore/EventLog.h"

#include <QLocale>

#include <algorithm>
#include <map>

namespace tavrelsvc {

namespace {

struct Fault {
    ServerFaultWords words;  // of the fault said, with the last failure's reason
    // Built with serverClock() when the entry is created, so it keeps the clock of that moment.
    OutageLog said{serverClock()};  // active once the fault was said
    GrowingPause pause;
    unsigned metBy = 0;  // the kinds of request that met it (bits of ServerRequest)
    // The server-clock time of the last noteServerFault; currentServerFault compares it with
    // metSinceMs.
    qint64 lastMetMs = 0;
};

std::map<QString, Fault>& faults() {
    static std::map<QString, Fault> byServer;
    return byServer;
}

// E.g. Status, the sixth enumerator, is 1 << 5 = 32.
unsigned bit(ServerRequest request) { return 1u << unsigned(request); }

void log(short type, const QString& message) {
    // Secrets are masked in every message before it reaches the event log.
    modGlobal_WriteEventLog(type, 0, QStringLiteral(" "), QStringLiteral(" "), common::maskSecrets(message));
}

QString stillText(const ServerFaultWords& w) {
    switch (w.fault) {
    case ServerFault::OutOfReach: return QStringLiteral("is still out of reach");
    case ServerFault::ServerError: return QStringLiteral("still answers with server errors");
    case ServerFault::Untrusted: return QStringLiteral("still shows a security certificate that is not trusted");
    // None is the kind noteServerSlow keeps.
    case ServerFault::None: return QStringLiteral("is still slow to answer");
    default: return QStringLiteral("still ") + w.state;
    }
}

// The end: "answers again (out of reach for N minutes)", "takes the
// service's requests again (it asked for web credentials for 2 minutes)".
QString endText(const ServerFaultWords& w, const QString& lasted) {
    switch (w.fault) {
    case ServerFault::OutOfReach: return QStringLiteral("answers again (out of reach for %1)").arg(lasted);
    case ServerFault::ServerError: return QStringLiteral("answers again (with server errors for %1)").arg(lasted);
    case ServerFault::Untrusted:
        return QStringLiteral("answers again (with a certificate that is not trusted for %1)").arg(lasted);
    case ServerFault::None: return QStringLiteral("answers in time again (slow for %1)").arg(lasted);
    default: return QStringLiteral("takes the service's requests again (turned away for %1: %2)").arg(lasted, w.reason);
    }
}

void say(const QString& server, Fault& fault, const QString& failure) {
    // OutageLog decides whether this failure opens the fault, is due for a reminder or stays
    // quiet.
    switch (fault.said.failed()) {
    case OutageLog::Say::Start:
        // A refusal's first line adds what a person must do; a wait's first line only says it
        // waits.
        if (needsPerson(fault.words.fault))
            log(EventError, failure + QStringLiteral("; the Sorvex server at %1 %2: %3. Until it takes the service's "
                                                     "requests again this is said at most every %4")
                                          .arg(server, fault.words.state, fault.words.todo,
                                               OutageLog::span(OutageLog::kReminderMs)));
        else
            log(EventError, failure + QStringLiteral("; the Sorvex server at %1 %2: until it answers again this is "
                                                     "said at most every %3")
                                          .arg(server, fault.words.state, OutageLog::span(OutageLog::kReminderMs)));
        break;
    case OutageLog::Say::Reminder:
        // The reminder gives the time lost so far, with minutesLost turned into milliseconds for
        // span.
        log(EventError, QStringLiteral("The Sorvex server at %1 %2 after %3: ")
                                .arg(server, stillText(fault.words), OutageLog::span(fault.said.minutesLost() * 60000)) +
                            failure);
        break;
    case OutageLog::Say::Nothing:
        break;
    }
}

}  // namespace

QString serverOf(const QString& url) {
    platform::URL_COMPONENTS parts;
    // A URL that cannot be taken apart is its own key.
    if (!platform::InternetCrackUrl(url, 0, parts)) return url;
    return QStringLiteral("%1://%2:%3/").arg(parts.scheme.toLower(), parts.hostName).arg(parts.port);
}

void noteServerAnswered(const QString& url, ServerRequest request) {
    auto& all = faults();
    // Every request of every job comes here: with no fault anywhere, the URL is not even taken apart.
    if (all.empty()) return;
    const QString server = serverOf(url);
    const auto it = all.find(server);
    if (it == all.end()) return;
    Fault& fault = it->second;
    // E.g. a fault met by Login and Status has metBy 2 | 32 = 34. An answered Status leaves 2 and
    // the fault stays; an answered Login then leaves 0 and ends it. A slow-only entry has metBy 0,
    // so any answer ends it.
    fault.metBy &= ~bit(request);
    if (fault.metBy != 0) return;
    if (fault.said.ended()) log(EventInfo, QStringLiteral("The Sorvex server at %1 ").arg(server) + endText(fault.words, fault.said.lasted()));
    all.erase(it);
}

void noteServerFault(const QString& url, ServerRequest request, ServerFault kind, const ServerAnswer& answer,
                     const QString& failure, const QString& retryAfter) {
    if (kind == ServerFault::None) return;
    const QString server = serverOf(url);
    Fault& fault = faults()[server];
    const ServerFaultWords words = serverFaultWords(kind, answer, url);
    // A fault of another kind than the one said is a change of state: said anew.
    if (fault.said.active() && fault.words.fault != kind) fault.said = OutageLog(serverClock());
    if (!fault.said.active() || fault.words.fault == kind) fault.words = words;
    fault.words.reason = words.reason;
    fault.metBy |= bit(request);
    fault.lastMetMs = serverClockMs();
    // An empty or unreadable Retry-After passes nullopt to turnedAway.
    fault.pause.turnedAway(retryAfterMs(retryAfter, QDateTime::currentDateTimeUtc()));
    say(server, fault, failure);
}

void noteServerSlow(const QString& url, const QString& failure, bool quiet) {
    if (quiet) return;
    const QString server = serverOf(url);
    // Kept as a fault of no kind: said at most every five minutes, ended by
    // any answer, and nothing waits for it.
    Fault& fault = faults()[server];
    // A server that already has a fault of a kind keeps that fault's words, and the slowness is
    // said under it.
    if (fault.words.fault == ServerFault::None) fault.words.state = QStringLiteral("is slow to answer");
    say(server, fault, failure);
}

std::optional<ServerFaultWords> currentServerFault(const QString& url, qint64 metSinceMs) {
    const auto& all = faults();
    // Every job asks at every tick: with no fault anywhere, the URL is not even taken apart.
    if (all.empty()) return std::nullopt;
    const auto it = all.find(serverOf(url));
    // The slow-only entry (kind None) and a fault last met before metSinceMs are not reported.
    if (it == all.end() || it->second.words.fault == ServerFault::None || it->second.lastMetMs < metSinceMs)
        return std::nullopt;
    return it->second.words;
}

qint64 serverHoldOffMs(const QString& url) {
    const auto& all = faults();
    if (all.empty()) return 0;
    const auto it = all.find(serverOf(url));
    return it == all.end() ? 0 : it->second.pause.leftMs();
}

std::optional<qint64> retryAfterMs(const QString& value, const QDateTime& now) {
    constexpr qint64 kLongestSeconds = 3600;
    const QString text = value.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    // Seconds are capped at an hour and negatives give nothing: "120" gives 120000, "7200" gives
    // 3600000, "-5" gives nullopt.
    if (ok) return seconds < 0 ? std::nullopt : std::optional<qint64>(std::min(seconds, kLongestSeconds) * 1000);
    // Otherwise the value is read as an HTTP date in the C locale, taken as UTC. A date already
    // past gives 0, not a negative wait.
    QDateTime at = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!at.isValid()) return std::nullopt;
    at.setTimeSpec(Qt::UTC);
    return std::max<qint64>(0, now.msecsTo(at));
}

OutageLog::Clock setServerOutageClock(OutageLog::Clock clock) {
    // An empty clock means the steady clock. The map is cleared because each entry's OutageLog
    // holds the clock it was built with. The previous clock is returned so it can be put back.
    OutageLog::Clock previous = std::exchange(serverClock(), clock ? std::move(clock) : OutageLog::steadyClock());
    faults().clear();
    return previous;
}

}  // namespace tavrelsvc
