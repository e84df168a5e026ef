/*
 * Turns one request handle into the options and header list of a curl easy handle. Settings such
 * as time-outs and credentials may sit on the request or on any handle above it, and lookup takes
 * the nearest one set; the agent and the proxy come from the session at the top of the chain.
 * requestUrl builds the address first. setRequestOptions then applies target, time-outs,
 * protocols, certificate checks, proxy and credentials in turn, and setRequestHeaders adds the
 * header list, whose ownership goes back to the caller.
 */
#include "platform/InetRequestSetup.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <optional>

#include <sys/socket.h>

namespace platform {

using namespace inet;

namespace {

// Walks from h up through its parents and returns the first value that is set, so a request's own
// setting wins over its connection's, which wins over its session's; nullopt when no handle on the
// chain sets it.
template <typename T>
std::optional<T> lookup(const InetHandle* h, std::optional<T> InetHandle::*field) {
    for (; h; h = h->parent.get())
        if (h->*field) return h->*field;
    return std::nullopt;
}

const InetHandle* sessionOf(const InetHandle* h) {
    while (h && h->kind != InetHandle::Kind::Session) h = h->parent.get();
    return h;
}

// A connection kept open between requests must not be handed on to the
// programs the service starts.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void setTarget(CURL* c, const InetHandle& req, const QByteArray& url, quint32 httpMinor) {
    const QByteArray agent = toCp1252(sessionOf(&req)->agent);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, openSocket);

    // With no version named on the request, httpMinor picks it: 0 gives "HTTP/1.0" and curl's 1.0
    // mode, while any other text, a named "HTTP/2" included, falls back to 1.1.
    QString version = req.version.isEmpty() ? QStringLiteral("HTTP/1.%1").arg(httpMinor) : req.version;
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                     version == QLatin1String("HTTP/1.0") ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
}

// Nothing may wait for ever: a connection attempt and a silent peer both time out.
void setTimeouts(CURL* c, const InetHandle& req) {
    const quint32 connectMs = lookup(&req, &InetHandle::connectTimeoutMs).value_or(60000);
    const quint32 idleMs = std::max(lookup(&req, &InetHandle::receiveTimeoutMs).value_or(60000),
                                    lookup(&req, &InetHandle::sendTimeoutMs).value_or(60000));
    // A zero would mean curl's own default, so the connect time-out is raised to at least 1 ms.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<quint32>(connectMs, 1)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The idle bound becomes a low-speed rule: under 1 byte per second for that many whole seconds
    // ends the transfer. The milliseconds round up, e.g. 1500 ms gives (1500+999)/1000 = 2 s, and
    // 0 still gives 1 s.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<quint32>((idleMs + 999) / 1000, 1)));
}

// curl follows no redirect: the layer decides which one goes (Inet.cpp).
void setProtocols(CURL* c) { curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"); }

// The certificate is always checked in full.
void setVerification(CURL* c) {
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // When this variable is set, its file replaces curl's default set of trusted authorities; both
    // checks above stay on.
    const QByteArray caFile = qgetenv("TAVREL_TEST_CA_FILE");
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
}

void setProxy(CURL* c, const InetHandle& session) {
    const QByteArray proxy = toCp1252(session.proxy);
    const QByteArray bypass = toCp1252(session.proxyBypass);
    if (session.accessType == INTERNET_OPEN_TYPE_DIRECT) {
        // An empty proxy text turns off every proxy, the environment's included.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    } else if (session.accessType == INTERNET_OPEN_TYPE_PROXY) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(c, CURLOPT_NOPROXY, bypass.constData());
    }  // preconfigured: the environment's proxy settings, as curl reads them
}

void setCredentials(CURL* c, const InetHandle& req) {
    // User and password are each looked up on their own, so they may come from different handles;
    // basic authentication is set when either is non-empty, and the proxy pair below follows the
    // same rule.
    const QByteArray user = toCp1252(lookup(&req, &InetHandle::user).value_or(QString()));
    const QByteArray password = toCp1252(lookup(&req, &InetHandle::password).value_or(QString()));
    if (!user.isEmpty() || !password.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray proxyUser = toCp1252(lookup(&req, &InetHandle::proxyUser).value_or(QString()));
    const QByteArray proxyPassword = toCp1252(lookup(&req, &InetHandle::proxyPassword).value_or(QString()));
    if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
}

}  // namespace

QByteArray requestUrl(const InetHandle& req) {
    const InetHandle& conn = *req.parent;
    const bool secure = req.flags & INTERNET_FLAG_SECURE;
    QString host = conn.host;
    // A bare IPv6 literal gets brackets so its colons are not taken for the port separator; one
    // already bracketed is left as it is.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))) host = '[' + host + ']';
    QString object = req.object.isEmpty() ? QStringLiteral("/") : req.object;
    if (!object.startsWith(QLatin1Char('/'))) object.prepend(QLatin1Char('/'));
    return toCp1252(QString(secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
                    QLatin1Char(':') + QString::number(conn.port) + object);
}

void setRequestOptions(CURL* c, const InetHandle& req, const QByteArray& url, quint32 httpMinor) {
    setTarget(c, req, url, httpMinor);
    setTimeouts(c, req);
    setProtocols(c);
    setVerification(c);
    setProxy(c, *sessionOf(&req));
    setCredentials(c, req);
}

std::unique_ptr<curl_slist, SlistDeleter> setRequestHeaders(CURL* c, const InetHandle& req, const QString& headerText,
                                                             bool withBody) {
    curl_slist* list = nullptr;
    for (const QString& line : headerText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        list = curl_slist_append(list, toCp1252(line).constData());
    if (req.flags & INTERNET_FLAG_PRAGMA_NOCACHE) list = curl_slist_append(list, "Pragma: no-cache");
    // An empty "Expect:" line stops curl from sending its own Expect: 100-continue and waiting for
    // the server's go-ahead before the body.
    if (withBody) list = curl_slist_append(list, "Expect:");
    std::unique_ptr<curl_slist, SlistDeleter> headerList(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    return headerList;
}

}  // namespace platform
