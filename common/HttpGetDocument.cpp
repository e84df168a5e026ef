// The GET of one document: the session opened once, the URL taken apart,
// the probe passed (with credentials for a server or proxy that asks), then
// the document read whole.
#include "common/HttpGetCore.h"

#include "common/ProgramVersion.h"
#include "common/StringBuilder.h"
#include "platform/Error.h"

#include <QUrl>

namespace common {

using namespace platform;
using namespace platform::inet;

namespace {

constexpr quint32 kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                  INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_UI |
                                  INTERNET_FLAG_PRAGMA_NOCACHE;
// The certificate flags are kept for the record; the Internet layer verifies
// names and dates all the same.
constexpr quint32 kSecureFlags =
    INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
constexpr quint32 kChunk = 2048;

struct Failure {
    QString message;
};

// Reads a request's body to its end; false with the error code when a read fails.
bool readBody(const HInternet& request, clsStringBuilder* into, quint32& error) {
    char buffer[kChunk];
    quint32 n = 0;
    for (;;) {
        if (!InternetReadFile(request, buffer, kChunk, n)) {
            error = GetLastError();
            return false;
        }
        if (n == 0) return true;
        if (into) into->add(QByteArray(buffer, static_cast<qsizetype>(n)));
    }
}

long statusOf(const HInternet& request) {
    QString text;
    HttpQueryInfo(request, HTTP_QUERY_STATUS_CODE, text, 1024);
    const quint32 error = GetLastError();
    if (error != 0) throw Failure{QStringLiteral("Error from WinInet: ") + QString::number(error)};
    bool ok = false;
    const long status = text.toLong(&ok);
    if (!ok || status < 0 || status > 32767) throw Error(errnum::Overflow, QStringLiteral("Overflow"));
    return status;
}

// Where a request went, for a message: the server of `url` and the object
// asked for, without any user name or password.
QString requestAddress(const QString& url, const QString& object) {
    QUrl address = QUrl(url).resolved(QUrl(object));
    address.setUserInfo(QString());
    return address.toString();
}

// The same for the probe that goes first: it names the document it was for
// too (without its query, which may hold a session).
QString probeAddress(const QString& url, const QString& probe) {
    return requestAddress(url, probe) + QStringLiteral(", asked before ") +
           QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// What every request of one GET shares.
struct GetTarget {
    QString url;     // as the caller gave it, for messages
    QString object;  // the document's path and query on the server
    QString version;
    quint32 flags = 0;
};

// The session is opened by the first call, with its time-outs.
void openSession(HInternet& session, const HttpGetSettings& s, HttpGetOutcome& out) {
    if (session) return;
    const bool named = s.accessType == 2;
    session = InternetOpen(userAgent(), named ? INTERNET_OPEN_TYPE_PROXY : static_cast<quint32>(s.accessType),
                           named ? s.proxy : QString(), QString(), 0);
    if (!session) {
        out.openFailed = true;
        throw Failure{QStringLiteral("InternetOpen failed: ") + winInetErrorText(GetLastError())};
    }
    InternetSetOption(session, INTERNET_OPTION_CONNECT_TIMEOUT, s.connectTimeoutMs);
    InternetSetOption(session, INTERNET_OPTION_SEND_TIMEOUT, s.sendTimeoutMs);
    InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, s.receiveTimeoutMs);
}

URL_COMPONENTS serverUrlParts(const QString& url) {
    URL_COMPONENTS parts;
    if (!InternetCrackUrl(url, 0, parts))
        throw Failure{QStringLiteral("Unable to parse Sorvex Server URL (") + url + QStringLiteral("): ") +
                      winInetErrorText(GetLastError())};
    return parts;
}

// A user name or password written in the URL is refused, or used for this
// request where the web credentials are empty. The same one set in both
// places is no clash: only two different ones are.
void takeUrlCredentials(const URL_COMPONENTS& parts, HttpGetSettings& s) {
    if (s.urlCredentials == UrlCredentials::Refuse) {
        if (!parts.userName.isEmpty() || !parts.password.isEmpty())
            throw Failure{QStringLiteral("User name and password for authentication must be entered into the "
                                         "Authentication tab, not embedded in the Sorvex Server URL")};
        return;
    }
    if (!parts.userName.isEmpty()) {
        if (!s.webUser.isEmpty() && s.webUser != parts.userName)
            throw Failure{QStringLiteral("Registry contains conflicting passwords for web server authentication")};
        s.webUser = parts.userName;
    }
    if (!parts.password.isEmpty()) {
        if (!s.webPassword.isEmpty() && s.webPassword != parts.password)
            throw Failure{QStringLiteral("Registry contains conflicting passwords for proxy server authentication")};
        s.webPassword = parts.password;
    }
}

HInternet connectTo(const HInternet& session, const URL_COMPONENTS& parts) {
    HInternet connection = InternetConnect(session, parts.hostName, parts.port, {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection)
        throw Failure{QStringLiteral("Unable to connect to Sorvex Server (") + parts.hostName + QStringLiteral("): ") +
                      winInetErrorText(GetLastError())};
    return connection;
}

// Opens and sends the GET of `what` (the document, or the probe beside it)
// within that one's reply bounds; a request that got no answer names where
// it went.
HInternet sendGet(const HInternet& connection, const GetTarget& t, const QString& what, const HttpGetSettings& s,
                  HttpGetOutcome& out) {
    HInternet request = HttpOpenRequest(connection, QStringLiteral("GET"), what, t.version, {}, t.flags, 0);
    if (!request)
        throw Failure{QStringLiteral("Unable to open ") + t.url + QStringLiteral(" : ") +
                      winInetErrorText(GetLastError())};
    const bool document = what == t.object;
    InternetSetReplyBounds(request, document ? s.documentBounds : s.probeBounds);
    if (!HttpSendRequest(request)) {
        out.sendError = GetLastError();
        const QString overrun = InternetReplyOverrun(request);
        out.overrun = !overrun.isEmpty();
        throw Failure{QStringLiteral("Error on HttpSendRequest: ") + winInetErrorText(out.sendError) +
                      (overrun.isEmpty() ? QString() : QStringLiteral(": ") + overrun) + QStringLiteral(" (") +
                      (document ? requestAddress(t.url, what) : probeAddress(t.url, what)) + QLatin1Char(')')};
    }
    return request;
}

// A refusal's status, when the server says to ask again (a server that is
// busy or down for a while says so with 503) and where a redirect points.
void noteRefusal(const HInternet& request, long status, HttpGetOutcome& out) {
    out.status = status;
    QString retryAfter = QStringLiteral("Retry-After");
    out.retryAfter = HttpQueryInfo(request, HTTP_QUERY_CUSTOM, retryAfter, 256) ? retryAfter.trimmed() : QString();
    QString location;
    out.location = HttpQueryInfo(request, HTTP_QUERY_LOCATION, location, 2048) ? location : QString();
}

// " (it points to <where>)" for a redirect, "" for any other refusal.
QString pointsTo(const HttpGetOutcome& out) {
    return out.location.isEmpty() ? QString() : QStringLiteral(" (it points to %1)").arg(out.location);
}

// A probe the server refused: the end of the GET, or, for 401 / 407 before
// the third round, the credentials set on the connection for the next.
void answerRefusal(const HInternet& connection, const HttpGetSettings& s, const HttpGetOutcome& out, qint16 attempts) {
    const long status = out.status;
    const QString code = QString::number(status);
    if (status == 305)
        throw Failure{QStringLiteral("Must use proxy to access Sorvex Server (HTTP error status code ") + code +
                      QLatin1Char(')') + pointsTo(out)};
    if (status != 401 && status != 407)
        throw Failure{QStringLiteral("Sorvex Server returned HTTP error status code ") + code + pointsTo(out)};
    const bool web = status == 401;
    if (attempts >= 3)
        throw Failure{(web ? QStringLiteral("Sorvex Server authentication failed (HTTP error status code ")
                           : QStringLiteral("Proxy server authentication failed (HTTP error status code ")) +
                      code + QLatin1Char(')')};
    const QString& user = web ? s.webUser : s.proxyUser;
    const QString& password = web ? s.webPassword : s.proxyPassword;
    if (!user.isEmpty())
        InternetSetOption(connection, web ? INTERNET_OPTION_USERNAME : INTERNET_OPTION_PROXY_USERNAME, user);
    if (!password.isEmpty())
        InternetSetOption(connection, web ? INTERNET_OPTION_PASSWORD : INTERNET_OPTION_PROXY_PASSWORD, password);
}

// The probe goes until the server lets it through; its body is not wanted.
void passProbe(const HInternet& connection, const GetTarget& t, const HttpGetSettings& s, HttpGetOutcome& out) {
    HInternet request;
    for (qint16 attempts = 0;;) {
        request = sendGet(connection, t, probeObject(t.object), s, out);
        const long status = statusOf(request);
        if (status < 300) {
            out.status = 0;  // a round refused before this one is over
            out.retryAfter.clear();
            break;
        }
        ++attempts;
        noteRefusal(request, status, out);
        InternetCloseHandle(request);
        answerRefusal(connection, s, out, attempts);
    }
    quint32 readError = 0;
    readBody(request, nullptr, readError);  // a read error here is harmless
    InternetCloseHandle(request);
}

// The document is whatever its body held when the read ended, even when an
// error ended it.
void fetchDocument(const HInternet& connection, const GetTarget& t, const HttpGetSettings& s, HttpGetOutcome& out,
                   QByteArray& document) {
    HInternet request = sendGet(connection, t, t.object, s, out);
    // An error page is not the document, whatever its body says; nor is a
    // redirect that was not followed (the Internet layer follows only those
    // that send the request again as it was).
    const long status = statusOf(request);
    if (status >= 300) {
        noteRefusal(request, status, out);
        throw Failure{QStringLiteral("Sorvex Server returned HTTP error status code ") + QString::number(status) +
                      QStringLiteral(" for ") + t.url + pointsTo(out)};
    }
    // The service asks for replies as they are: an encoded one is not the
    // document, whatever it decodes to.
    QString encoding = QStringLiteral("Content-Encoding");
    if (HttpQueryInfo(request, HTTP_QUERY_CUSTOM, encoding, 256) && !encoding.trimmed().isEmpty() &&
        encoding.trimmed().compare(QLatin1String("identity"), Qt::CaseInsensitive) != 0) {
        out.contentEncoding = encoding.trimmed();
        throw Failure{QStringLiteral("The reply of %1 is encoded (Content-Encoding: %2), which was never asked for")
                          .arg(t.url, out.contentEncoding)};
    }
    clsStringBuilder builder;
    quint32 readError = 0;
    readBody(request, &builder, readError);
    document = builder.GetContent();
    out.documentRead = true;
    out.readError = readError;
    InternetCloseHandle(request);
    if (readError != 0)
        throw Failure{QStringLiteral("InternetReadFile error (") + t.url + QStringLiteral("): ") +
                      winInetErrorText(readError)};
    if (document.isEmpty()) throw Failure{QStringLiteral("Empty document returned by ") + t.url};
}

QString unexpectedProblem(const QString& url, const HttpGetSettings& s, const Error& e) {
    return QStringLiteral("Unexpected problem trying to open ") + url + QStringLiteral(": ") +
           (s.unexpectedCode.isEmpty() ? e.description() : e.report(s.unexpectedCode));
}

}  // namespace

HttpGetOutcome httpGetDocument(HInternet& session, HttpGetSettings& s, const QString& url, QByteArray& document) {
    HttpGetOutcome out;
    try {
        openSession(session, s, out);
        const URL_COMPONENTS parts = serverUrlParts(url);
        takeUrlCredentials(parts, s);
        // Closed when the GET ends, whichever way; the session stays.
        const HInternet connection = connectTo(session, parts);
        const bool secure = parts.scheme.toLower() == QLatin1String("https");
        const GetTarget target{url, parts.urlPath + parts.extraInfo, httpVersionText(s.protocol),
                               secure ? kRequestFlags | kSecureFlags : kRequestFlags};
        passProbe(connection, target, s, out);
        fetchDocument(connection, target, s, out, document);
        out.ok = true;
    } catch (const Failure& f) {
        out.message = f.message;
    } catch (const Error& e) {
        out.message = unexpectedProblem(url, s, e);
    } catch (const std::exception& e) {
        out.message = unexpectedProblem(url, s, Error(errnum::InvalidProcedureCall, QString::fromLocal8Bit(e.what())));
    }
    return out;
}

}  // namespace common
