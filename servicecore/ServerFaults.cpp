#include "servicecore/ServerFaults.h"

#include "common/Secrets.h"
#include "platform/Inet.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServerWaits.h"

#include <QLocale>

#include <algorithm>
#include <map>

namespace tavrelsvc {

namespace {

// A server may ask for a long pause; past an hour it is asked again all the same.
constexpr qint64 kLongestRetryAfterMs = qint64(3600) * 1000;

struct Fault {
    explicit Fault(const OutageLog::Clock& clock) : said(clock) {}
    ServerFault kind = ServerFault::None;
    QString reason;
    OutageLog said;       // active once the fault was said
    qint64 pauseMs = 0;   // the pause after the last failed try
    qint64 nextTryMs = 0;
};

struct Faults {
    OutageLog::Clock clock = OutageLog::steadyClock();
    std::map<QString, Fault> byServer;
};

Faults& faults() {
    static Faults value;
    return value;
}

void log(short type, const QString& message) {
    modGlobal_WriteEventLog(type, 0, QStringLiteral(" "), QStringLiteral(" "), common::maskSecrets(message));
}

// "the Sorvex server at S <is ...>", "... <still ...> after N minutes", "answers again (<... for> N minutes)".
QString isText(ServerFault kind) {
    switch (kind) {
    case ServerFault::ServerError: return QStringLiteral("answers with server errors");
    case ServerFault::Untrusted: return QStringLiteral("shows a security certificate that is not trusted");
    default: return QStringLiteral("is out of reach");
    }
}

QString stillText(ServerFault kind) {
    switch (kind) {
    case ServerFault::ServerError: return QStringLiteral("still answers with server errors");
    case ServerFault::Untrusted: return QStringLiteral("still shows a security certificate that is not trusted");
    default: return QStringLiteral("is still out of reach");
    }
}

QString forText(ServerFault kind) {
    switch (kind) {
    case ServerFault::ServerError: return QStringLiteral("with server errors for");
    case ServerFault::Untrusted: return QStringLiteral("with a certificate that is not trusted for");
    default: return QStringLiteral("out of reach for");
    }
}

void say(const QString& server, Fault& fault, const QString& failure);

}  // namespace

ServerFault serverFaultOf(quint32 sendError, long httpStatus) {
    using namespace platform::inet_err;
    switch (sendError) {
    case Timeout:
    case NameNotResolved:
    case CannotConnect:
    // Out of descriptors the service reaches no server either: it waits as
    // for one out of reach, and the words say which it is.
    case TooManyOpenFiles:
    case ConnectionAborted:
    case ConnectionReset:
    case InvalidServerResponse: return ServerFault::OutOfReach;
    case CertDateInvalid:
    case CertCnInvalid:
    case InvalidCa:
    case CertRevoked:
    case SecureChannelError:
    case SecureFailure: return ServerFault::Untrusted;
    case 0: return httpStatus >= 500 && httpStatus <= 599 ? ServerFault::ServerError : ServerFault::None;
    default: return ServerFault::None;
    }
}

QString serverOf(const QString& url) {
    platform::URL_COMPONENTS parts;
    if (!platform::InternetCrackUrl(url, 0, parts)) return url;
    return QStringLiteral("%1://%2:%3/").arg(parts.scheme.toLower(), parts.hostName).arg(parts.port);
}

void noteServerAnswered(const QString& url) {
    Faults& all = faults();
    const QString server = serverOf(url);
    const auto it = all.byServer.find(server);
    if (it == all.byServer.end()) return;
    Fault& fault = it->second;
    if (fault.said.ended())
        log(EventInfo, QStringLiteral("The Sorvex server at %1 answers again (%2 %3)")
                           .arg(server, forText(fault.kind), fault.said.lasted()));
    all.byServer.erase(it);
}

void noteServerFault(const QString& url, ServerFault kind, const QString& failure, const QString& reason,
                     const QString& retryAfter, bool quiet) {
    if (kind == ServerFault::None) return;
    Faults& all = faults();
    const QString server = serverOf(url);
    Fault& fault = all.byServer.try_emplace(server, all.clock).first->second;
    const qint64 now = all.clock();
    if (fault.kind == ServerFault::None) fault.kind = kind;
    fault.reason = reason;
    // The requests that were under way when the first of them failed are
    // the same try: only a try after the pause makes the next one longer.
    if (now >= fault.nextTryMs) {
        const ServerWaits& waits = serverWaits();
        fault.pauseMs = fault.pauseMs == 0 ? waits.firstRetryMs : std::min(fault.pauseMs * 2, waits.longestRetryMs);
        qint64 pause = fault.pauseMs;
        if (const std::optional<qint64> asked = retryAfterMs(retryAfter, QDateTime::currentDateTimeUtc()))
            pause = std::max(pause, std::min(*asked, kLongestRetryAfterMs));
        fault.nextTryMs = now + pause;
    } else if (const std::optional<qint64> asked = retryAfterMs(retryAfter, QDateTime::currentDateTimeUtc())) {
        fault.nextTryMs = std::max(fault.nextTryMs, now + std::min(*asked, kLongestRetryAfterMs));
    }
    if (!quiet) say(server, fault, failure);
}

void noteServerSlow(const QString& url, const QString& failure, bool quiet) {
    if (quiet) return;
    Faults& all = faults();
    const QString server = serverOf(url);
    say(server, all.byServer.try_emplace(server, all.clock).first->second, failure);
}

namespace {

void say(const QString& server, Fault& fault, const QString& failure) {
    switch (fault.said.failed()) {
    case OutageLog::Say::Start:
        log(EventError, failure + QStringLiteral("; the Sorvex server at %1 %2: until it answers again this is said at "
                                                 "most every %3 minutes")
                                      .arg(server, isText(fault.kind))
                                      .arg(OutageLog::kReminderMs / 60000));
        break;
    case OutageLog::Say::Reminder:
        log(EventError, QStringLiteral("The Sorvex server at %1 %2 after %3 minutes: ")
                            .arg(server, stillText(fault.kind))
                            .arg(fault.said.minutesLost()) +
                            failure);
        break;
    case OutageLog::Say::Nothing:
        break;
    }
}

}  // namespace

std::optional<QString> currentServerFault(const QString& url) {
    const Faults& all = faults();
    // Every job asks at every tick: with no fault anywhere, the URL is not even taken apart.
    if (all.byServer.empty()) return std::nullopt;
    const auto it = all.byServer.find(serverOf(url));
    if (it == all.byServer.end() || it->second.kind == ServerFault::None) return std::nullopt;
    return it->second.reason;
}

qint64 serverHoldOffMs(const QString& url) {
    Faults& all = faults();
    if (all.byServer.empty()) return 0;
    const auto it = all.byServer.find(serverOf(url));
    if (it == all.byServer.end()) return 0;
    return std::max<qint64>(0, it->second.nextTryMs - all.clock());
}

std::optional<qint64> retryAfterMs(const QString& value, const QDateTime& now) {
    const QString text = value.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (ok) return seconds < 0 ? std::nullopt : std::optional<qint64>(std::min(seconds, kLongestRetryAfterMs / 1000) * 1000);
    QDateTime at = QLocale::c().toDateTime(text, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!at.isValid()) return std::nullopt;
    at.setTimeSpec(Qt::UTC);
    return std::max<qint64>(0, now.msecsTo(at));
}

OutageLog::Clock setServerOutageClock(OutageLog::Clock clock) {
    OutageLog::Clock previous = std::move(faults().clock);
    faults().clock = std::move(clock);
    faults().byServer.clear();
    return previous;
}

}  // namespace tavrelsvc
