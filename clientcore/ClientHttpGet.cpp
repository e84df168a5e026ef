/*
 * Client side of HTTP GET: modGlobal_HttpGetDocument builds the request settings from the
 * Preferences' timeout and runs the request inside a RequestWaitScope. It then reports a failure
 * in a message box, worded by serverProblemText with secrets masked. Owners register callbacks in
 * a static table keyed by pointer, and noteServerAnswered calls them whenever serverItselfAnswered
 * accepts a reply; serviceSaysServerAnswers reads the same fact from a service event line.
 * ShortHttpTimeouts lowers the global TimeOut for its lifetime, pushes it onto the open
 * InternetSession, and restores both on destruction.
 */
#include "clientcore/ClientHttpGet.h"

#include "clientcore/BusyCursor.h"
#include "clientcore/ClientGlobals.h"
#include "common/HttpGetCore.h"
#include "clientcore/RequestWait.h"
#include "common/Secrets.h"
#include "platform/InetErrors.h"
#include "platform/MessageBox.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace common::preferencevalues;

namespace tavrel {

namespace {

struct Timeouts {
    quint32 connectMs, sendMs, receiveMs;
};

// From TimeOut (seconds): a connection attempt waits at most a minute.
Timeouts timeoutsOfSetting() {
    // A TimeOut of zero or less means an hour. For example, TimeOut 30 gives 30000 ms for all
    // three, and TimeOut 0 gives a connect of 60000 ms with send and receive of 3600000 ms.
    const quint32 timeoutMs = static_cast<quint32>(TimeOut > 0 ? TimeOut : 3600) * 1000u;
    return {std::min<quint32>(timeoutMs, 60000), timeoutMs, timeoutMs};
}

// One callback per owner pointer; QHash::insert replaces an owner's earlier callback.
QHash<const void*, ServerAnswered>& serverAnswered() {
    static QHash<const void*, ServerAnswered> owners;
    return owners;
}

// The server of a request, as a person names it: scheme, host and port.
QString serverOf(const QString& url) {
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty()) return url;
    return u.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

void applyToOpenSession() {
    // Does nothing until the first request opens the session; each request still sets its own
    // timeouts.
    if (!InternetSession) return;
    const Timeouts t = timeoutsOfSetting();
    platform::InternetSetOption(InternetSession, platform::inet::INTERNET_OPTION_CONNECT_TIMEOUT, t.connectMs);
    platform::InternetSetOption(InternetSession, platform::inet::INTERNET_OPTION_SEND_TIMEOUT, t.sendMs);
    platform::InternetSetOption(InternetSession, platform::inet::INTERNET_OPTION_RECEIVE_TIMEOUT, t.receiveMs);
}

}  // namespace

bool modGlobal_HttpGetDocument(platform::HInternet& session, const QString& proxyUser, const QString& proxyPassword,
                               const QString& webUser, const QString& webPassword, qint32 accessType,
                               const QString& proxy, qint32 protocol, const QString& url, bool quiet,
                               QByteArray& document, bool* unanswered) {
    common::HttpGetSettings settings = common::httpGetSettings(proxyUser, proxyPassword, webUser, webPassword,
                                                               accessType, proxy, protocol);
    settings.urlCredentials = common::UrlCredentials::Refuse;
    const Timeouts t = timeoutsOfSetting();
    settings.connectTimeoutMs = t.connectMs;
    settings.sendTimeoutMs = t.sendMs;
    settings.receiveTimeoutMs = t.receiveMs;

    QByteArray body;
    common::HttpGetOutcome outcome;
    {
        // The window stays alive while the server is slow, and the user may give up on it.
        const RequestWaitScope wait(url);
        outcome = common::httpGetDocument(session, settings, url, body);
    }
    // The document is overwritten only when a body was read, which can also happen on a failed
    // request.
    if (outcome.documentRead) document = body;
    // Any answer of the server itself ends an off-line.
    if (serverItselfAnswered(outcome)) noteServerAnswered(url);
    // Only send errors count as unanswered; a refusing HTTP status does not.
    if (unanswered) *unanswered = !outcome.ok && outcome.sendError != 0;
    // The user has given up on this server already: one Cancel needs no box.
    const bool givenUp = outcome.sendError == platform::inet_err::OperationCancelled && serverGivenUp();
    if (!outcome.ok && !quiet && !givenUp)
        platform::MsgBox(common::maskSecrets(serverProblemText(url, outcome)), platform::vbOKOnly,
                         QStringLiteral("Sorvex Tavrel"));
    return outcome.ok;
}

// A send error chooses the words first. Only without one does the HTTP status decide: 401 blames
// the server's credentials, 407 the proxy's, any other status of 300 or more is a refusal, and
// otherwise the request read an incomplete body or was never made. For example, sendError 0 with
// status 404 gives "refused the request (HTTP status 404)".
QString serverProblemText(const QString& url, const common::HttpGetOutcome& outcome) {
    namespace err = platform::inet_err;
    const QString server = serverOf(url);
    const QString check = QStringLiteral(" Check the server's address and the proxy in the Preferences (Intranet), "
                                         "and that the server runs.");
    QString words;
    switch (outcome.sendError) {
        // No send error: the status checks below choose the words.
        case 0: break;
        case err::OperationCancelled:
            // The user's own choice, no fault of the server's: nothing to check.
            words = QStringLiteral("The wait for the Sorvex server at %1 was cancelled.").arg(server);
            break;
        case err::CannotConnect:
            words = QStringLiteral("Nothing answers at %1: no Sorvex server runs there, or the address or the proxy "
                                   "is wrong.").arg(server) + check;
            break;
        case err::NameNotResolved:
            words = QStringLiteral("The name of the Sorvex server %1 is not known.").arg(server) + check;
            break;
        case err::Timeout:
            words = QStringLiteral("The Sorvex server at %1 did not answer in time.").arg(server) + check;
            break;
        case err::ConnectionAborted:
        case err::ConnectionReset:
            words = QStringLiteral("The connection to the Sorvex server at %1 was cut before it answered.").arg(server) +
                    check;
            break;
        case err::CertDateInvalid:
        case err::CertCnInvalid:
        case err::InvalidCa:
        case err::CertRevoked:
        case err::SecureChannelError:
        case err::SecureFailure:
            words = QStringLiteral("The Sorvex server at %1 cannot be reached securely: its certificate or its "
                                   "secure channel was refused.").arg(server);
            break;
        default:
            words = QStringLiteral("The Sorvex server at %1 cannot be reached.").arg(server) + check;
            break;
    }
    if (words.isEmpty() && (outcome.status == 401 || outcome.status == 407))
        words = QStringLiteral("The %1 refused the user name or password of the Preferences (Authentication).")
                    .arg(outcome.status == 401 ? QStringLiteral("Sorvex server at ") + server
                                               : QStringLiteral("proxy of the Sorvex server at ") + server);
    else if (words.isEmpty() && outcome.status >= 300)
        words = QStringLiteral("The Sorvex server at %1 refused the request (HTTP status %2).")
                    .arg(server)
                    .arg(outcome.status);
    else if (words.isEmpty() && outcome.documentRead)
        words = QStringLiteral("The Sorvex server at %1 did not give the whole document asked for.").arg(server);
    else if (words.isEmpty())
        words = QStringLiteral("The request to the Sorvex server at %1 could not be made.").arg(server);
    // Words first; the interface's own words last, in brackets.
    return words + QStringLiteral("\r\n\r\n(") + outcome.message + QLatin1Char(')');
}

bool serverItselfAnswered(const common::HttpGetOutcome& outcome) {
    if (outcome.ok) return true;
    // A failed open, a send error or a 5xx status do not count as the server answering.
    if (outcome.openFailed || outcome.sendError != 0 || outcome.status >= 500) return false;
    // Otherwise any read body, overrun or status below 500 counts, so a 404 ends an off-line.
    return outcome.documentRead || outcome.overrun || outcome.status > 0;
}

void noteServerAnswered(const QString& url) {
    // Iterates over a copy of the callbacks, so one may register or remove owners while the others
    // run.
    for (const ServerAnswered& onAnswer : QList<ServerAnswered>(serverAnswered().values())) onAnswer(url);
}

bool serviceSaysServerAnswers(const QString& eventLine, const QString& baseUrl) {
    static const QRegularExpression said(QStringLiteral(
        "The Sorvex server at (\\S+?) (?:answers again|takes the (?:service's|task's) requests again)"));
    const QRegularExpressionMatch m = said.match(eventLine);
    if (!m.hasMatch()) return false;
    const QUrl server(m.captured(1)), ours(baseUrl);
    return server.host().compare(ours.host(), Qt::CaseInsensitive) == 0 &&
           server.port(server.scheme() == QLatin1String("https") ? 443 : 80) ==
               ours.port(ours.scheme() == QLatin1String("https") ? 443 : 80);
}

void setServerAnswered(const void* owner, ServerAnswered onAnswer) {
    // An empty callback removes the owner's entry.
    if (onAnswer) serverAnswered().insert(owner, std::move(onAnswer));
    else serverAnswered().remove(owner);
}

bool modGlobal_HttpGet(const QString& url, bool quiet, QByteArray& document) {
    BusyCursor hourglass;
    return modGlobal_HttpGetDocument(InternetSession, ProxyUserName, ProxyPassword, WebUserName, WebPassword,
                                     AccessType, Proxy, Protocol, url, quiet, document);
}

ShortHttpTimeouts::ShortHttpTimeouts(qint32 seconds) : saved_(TimeOut) {
    // TimeOut is only ever shortened: seconds replaces it when positive and either TimeOut is
    // unlimited (zero or less) or seconds is smaller. With TimeOut 120, seconds 10 gives 10, and
    // seconds 300 keeps 120.
    if (seconds > 0 && (TimeOut <= 0 || seconds < TimeOut)) TimeOut = seconds;
    applyToOpenSession();
}

ShortHttpTimeouts::~ShortHttpTimeouts() {
    // Restores the saved value, so nested guards unwind in reverse order.
    TimeOut = saved_;
    applyToOpenSession();
}

// These three forward directly to the common implementations.
void modGlobal_SetWinInetOptions(qint32 protocol) { common::setWinInetOptions(protocol); }

QString modGlobal_WinInetErrorText(quint32 errorNumber) { return common::winInetErrorText(errorNumber); }

QString modGlobal_LastResponseInfoText() { return common::lastResponseInfoText(); }

}  // namespace tavrel
