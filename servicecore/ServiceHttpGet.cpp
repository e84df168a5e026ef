#include "servicecore/ServiceHttpGet.h"

#include "common/HttpGetCore.h"
#include "common/Preferences.h"
#include "common/Secrets.h"
#include "platform/Cp1252.h"
#include "servicecore/EventLog.h"
#include "servicecore/ProcessResources.h"
#include "servicecore/ServerFaults.h"

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// The last GET's answer on this thread: read by the step that made it right
// after it returns, before anything else can run.
HttpGetAnswer& lastAnswer() {
    static HttpGetAnswer value;
    return value;
}

void log(short type, const QString& message) {
    modGlobal_WriteEventLog(type, 0, QStringLiteral(" "), QStringLiteral(" "), common::maskSecrets(message));
}

// The engine's words, then the address they are about when they do not say it.
QString withUrl(const QString& message, const QString& url) {
    return message.contains(url) ? message : message + QStringLiteral(" (") + url + QLatin1Char(')');
}

// The verdict on the GET's answer (ServerAnswerVerdict.h): a fault of the server is
// said for the server, whatever `quiet`; another failure only unless quiet.
void noteOutcome(const QString& url, const common::HttpGetOutcome& outcome, bool quiet) {
    const ServerRequest request = serverRequestOf(url);
    const ServerAnswer answer{outcome.sendError, outcome.status, outcome.location, outcome.contentEncoding,
                              outcome.readError};
    HttpGetAnswer& last = lastAnswer();
    last = HttpGetAnswer{};
    // A reply past its bounds is the server's slowness, said as such; nothing waits for it.
    last.fault = outcome.ok || outcome.overrun ? ServerFault::None : serverFaultOf(request, answer);
    last.status = outcome.status;
    last.slow = outcome.overrun;
    // A stop that cut the transfer says nothing of the reply.
    if (outcome.readError != platform::inet_err::OperationCancelled) last.readError = outcome.readError;
    // The server answered, and not with a fault of its own.
    if (outcome.ok || (outcome.sendError == 0 && !outcome.openFailed && last.fault == ServerFault::None))
        noteServerAnswered(url, request);
    if (outcome.ok) return;
    const QString failure = withUrl(outcome.message, url);
    last.failure = failure;
    // A stop cut the request short: that is said where the stop is.
    if (outcome.sendError == platform::inet_err::OperationCancelled) return;
    // The service's own process is out of descriptors: no server was asked,
    // and the shortage is said once for the service, not for the server.
    if (outcome.sendError == platform::inet_err::TooManyOpenFiles && processShortageNow()) return;
    if (outcome.overrun) return noteServerSlow(url, failure, quiet);
    if (last.fault != ServerFault::None)
        return noteServerFault(url, request, last.fault, answer, failure, outcome.retryAfter);
    if (!quiet) log(EventError, failure);
}

}  // namespace

void modGlobal_SetWinInetOptions(qint32 protocol) { common::setWinInetOptions(protocol); }

bool modGlobal_HttpGetDocument(platform::HInternet& session, const QString& proxyUser, const QString& proxyPassword,
                               const QString& webUser, const QString& webPassword, qint32 accessType,
                               const QString& proxy,
                               qint32 protocol, const QString& url, bool quiet, QByteArray& document,
                               const platform::ReplyBounds& documentBounds) {
    HttpVersionText = common::httpVersionText(protocol);
    common::HttpGetSettings settings = common::httpGetSettings(proxyUser, proxyPassword, webUser, webPassword,
                                                               accessType, proxy, protocol);
    settings.urlCredentials = common::UrlCredentials::Adopt;
    settings.connectTimeoutMs = 60000;
    settings.sendTimeoutMs = 60000;
    settings.receiveTimeoutMs = receiveTimeoutMs();
    settings.probeBounds = shortDocumentBounds();
    settings.documentBounds = documentBounds;
    settings.unexpectedCode = QStringLiteral("(TVS1071) ");

    QByteArray body;
    const common::HttpGetOutcome outcome = common::httpGetDocument(session, settings, url, body);
    if (outcome.documentRead) document = body;
    noteOutcome(url, outcome, quiet);
    return outcome.ok;
}

bool modGlobal_HttpGet(const QString& url, bool quiet, QByteArray& document) {
    return modGlobal_HttpGet(url, quiet, document, shortDocumentBounds());
}

bool modGlobal_HttpGet(const QString& url, bool quiet, QByteArray& document, const platform::ReplyBounds& bounds) {
    return modGlobal_HttpGetDocument(InternetHandle, ProxyUserName, ProxyPassword, WebUserName, WebPassword,
                                     AccessType, Proxy, Protocol, url, quiet, document, bounds);
}

QString lastHttpGetFailure() { return lastAnswer().failure; }

const HttpGetAnswer& lastHttpGetAnswer() { return lastAnswer(); }

QString modGlobal_WinInetErrorText(quint32 errorNumber) { return common::winInetErrorText(errorNumber); }

QString modGlobal_LastResponseInfoText() { return common::lastResponseInfoText(); }

QString modGlobal_GetServerErrorText(const QString& serverUrl, qint16 code) {
    QByteArray document;
    if (modGlobal_HttpGet(serverUrl + QStringLiteral("ms-geterror.exe?") + QString::number(code), false, document))
        return platform::fromCp1252(document);
    return QString::number(code);
}

bool modGlobal_ProbeGetErrorScript(const QString& serverUrl) {
    QByteArray document;
    if (!modGlobal_HttpGet(serverUrl + QStringLiteral("ms-geterror.exe?1"), false, document)) return false;
    return document.contains("Message number no longer used") || document.contains("Out of memory");
}

}  // namespace tavrelsvc
