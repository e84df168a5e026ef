#include "servicecore/ServerAnswerVerdict.h"

#include "common/HttpGetCore.h"
#include "common/Preferences.h"
#include "platform/InetErrors.h"

#include <QUrl>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

using namespace platform::inet_err;

// A request that got no answer at all: the server is out, or shows a
// certificate nobody trusts; anything else is the request's own failure.
ServerFault unansweredFault(quint32 error) {
    // Connection failures, a cut connection and TooManyOpenFiles give OutOfReach. Certificate and
    // secure-channel errors give Untrusted. Any other send error gives None.
    switch (error) {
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
    default: return ServerFault::None;
    }
}

// A reply the connection cut (it broke, or fell silent) is the server's
// outage; a reply past its size bound or one a stop cut is not.
bool cutByTheConnection(quint32 error) {
    return error == ConnectionAborted || error == ConnectionReset || error == Timeout ||
           error == InvalidServerResponse;
}

ServerFault statusFault(ServerRequest request, long status) {
    // The order matters: 429 is tested before the 4xx range, and single statuses before their
    // ranges. So 429 reads as ServerError, 404 as Missing and 418 as Refused, while statuses below
    // 300 or above 599 give None.
    if (status >= 500 && status <= 599) return ServerFault::ServerError;
    // Too many requests: a server that is busy for a while, as a 503 says.
    if (status == 429) return ServerFault::ServerError;
    if (status == 401) return ServerFault::Credentials;
    if (status == 407) return ServerFault::ProxyCredentials;
    if (status == 403) return ServerFault::Forbidden;
    if (status == 404) return ServerFault::Missing;
    if (status >= 300 && status <= 399) return ServerFault::Moved;
    // A status poll refused is the search's: the poll decides it.
    if (status >= 400 && status <= 499) return request == ServerRequest::Status ? ServerFault::None : ServerFault::Refused;
    return ServerFault::None;
}

QString errorText(quint32 error) { return common::winInetErrorText(error).trimmed(); }

// A 307 or 308 to the same server: the request would go again as it was,
// and is followed wherever it can be; one with a body read from its source
// once (a search's upload) cannot. The address is right.
bool redirectOnTheSameServer(const ServerAnswer& a, const QString& url) {
    // Any other 3xx, or a 307/308 with no URL or no Location, is told as a move elsewhere.
    if ((a.status != 307 && a.status != 308) || url.isEmpty() || a.location.isEmpty()) return false;
    const QUrl from(url);
    const QUrl to = from.resolved(QUrl(a.location));
    return to.scheme() == from.scheme() && to.host() == from.host() &&
           to.port(from.scheme() == QLatin1String("https") ? 443 : 80) ==
               from.port(from.scheme() == QLatin1String("https") ? 443 : 80);
}

}  // namespace

ServerRequest serverRequestOf(const QString& url) {
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    const QString path = query < 0 ? url : url.left(query);
    // The program is the last path segment, lowercased, and the action is the first &-separated
    // field of the query. For example, ".../cgi/Client.pl?status&task=7" gives program client.pl
    // and action status, so Status.
    const QString program = path.section(QLatin1Char('/'), -1).toLower();
    const QString rest = query < 0 ? QString() : url.mid(query + 1);
    if (program == QLatin1String("client.pl")) {
        const QString what = rest.section(QLatin1Char('&'), 0, 0);
        if (what == QLatin1String("version")) return ServerRequest::Probe;
        if (what == QLatin1String("create_task_id")) return ServerRequest::TaskId;
        if (what == QLatin1String("status") || what == QLatin1String("nice_job")) return ServerRequest::Status;
        if (what == QLatin1String("results")) return ServerRequest::Results;
        if (what == QLatin1String("user_params")) return ServerRequest::Parameters;
        return ServerRequest::Other;
    }
    if (program == QLatin1String("login.pl"))
        return rest.contains(QLatin1String("action=ispermitted")) || rest.contains(QLatin1String("action=logout"))
                   ? ServerRequest::Session
                   : ServerRequest::Login;
    if (program == QLatin1String("get_params.pl")) return ServerRequest::Parameters;
    if (program == QLatin1String("ms-geterror.exe")) return ServerRequest::Probe;
    return ServerRequest::Other;
}

bool needsPerson(ServerFault fault) {
    // Only None and the three waits need nobody. Every refusal, and any value not listed, needs a
    // person.
    switch (fault) {
    case ServerFault::None:
    case ServerFault::OutOfReach:
    case ServerFault::ServerError:
    case ServerFault::Untrusted: return false;
    default: return true;
    }
}

ServerFault serverFaultOf(ServerRequest request, const ServerAnswer& a) {
    // Each test returns at once. A send error wins over everything, and any Content-Encoding wins
    // over the status, so a 401 sent in gzip reads as Encoded.
    if (a.sendError != 0) return unansweredFault(a.sendError);
    if (!a.contentEncoding.isEmpty()) return ServerFault::Encoded;
    if (a.status != 0) return statusFault(request, a.status);
    // A read error counts only when the connection cut the reply. A status of 0 with no such error
    // gives None.
    if (a.readError != 0 && cutByTheConnection(a.readError)) return ServerFault::OutOfReach;
    return ServerFault::None;
}

ServerFaultWords serverFaultWords(ServerFault fault, const ServerAnswer& a, const QString& url) {
    ServerFaultWords w;
    w.fault = fault;
    // The reason follows the same order as serverFaultOf: the send error's text, else the status,
    // else the read error's text, else empty.
    w.reason = a.sendError != 0   ? errorText(a.sendError)
               : a.status != 0    ? QStringLiteral("HTTP status %1").arg(a.status)
               : a.readError != 0 ? errorText(a.readError)
                                  : QString();
    switch (fault) {
    case ServerFault::None: break;
    case ServerFault::OutOfReach: w.state = QStringLiteral("is out of reach"); break;
    case ServerFault::ServerError: w.state = QStringLiteral("answers with server errors"); break;
    case ServerFault::Untrusted: w.state = QStringLiteral("shows a security certificate that is not trusted"); break;
    case ServerFault::Credentials:
        // An empty WebUserName means no credentials were set, so the 401 asks for them. A set one
        // means they were refused.
        w.state = WebUserName.isEmpty() ? QStringLiteral("asks for web credentials")
                                        : QStringLiteral("refuses the web credentials of the Preferences");
        w.todo = WebUserName.isEmpty() ? QStringLiteral("set the web server's user name and password in Preferences")
                                       : QStringLiteral("correct the web server's user name and password in Preferences");
        break;
    case ServerFault::ProxyCredentials:
        w.state = ProxyUserName.isEmpty() ? QStringLiteral("is behind a proxy that asks for credentials")
                                          : QStringLiteral("is behind a proxy that refuses the credentials of the "
                                                           "Preferences");
        w.todo = QStringLiteral("set the proxy's user name and password in Preferences");
        break;
    case ServerFault::Forbidden:
        w.state = QStringLiteral("forbids the service's requests");
        w.todo = QStringLiteral("the administrator of the server, or of a proxy before it, must let this computer in");
        break;
    case ServerFault::Missing:
        w.state = QStringLiteral("has no such program at this address");
        w.todo = QStringLiteral("correct the Sorvex server's address in Preferences");
        break;
    case ServerFault::Moved:
        // A same-server 307/308 gets its own words and breaks out before the general move words.
        if (redirectOnTheSameServer(a, url)) {
            w.state = QStringLiteral("sends the search's upload on to %1 on the same server, a redirect an upload "
                                     "cannot follow")
                          .arg(a.location);
            w.todo = QStringLiteral("the web server must take the upload where it is sent: its administrator must "
                                    "remove the redirect");
            break;
        }
        w.state = QStringLiteral("sends the service's requests to %1")
                      .arg(a.location.isEmpty() ? QStringLiteral("another address") : a.location);
        w.todo = QStringLiteral("correct the Sorvex server's address in Preferences");
        break;
    case ServerFault::Encoded:
        // Replaces the reason set above, e.g. "Content-Encoding: gzip".
        w.reason = QStringLiteral("Content-Encoding: %1").arg(a.contentEncoding);
        w.state = QStringLiteral("answers in an encoding the service never asks for");
        w.todo = QStringLiteral("the web server, or a proxy before it, must send the replies as they are");
        break;
    case ServerFault::Refused:
        w.state = QStringLiteral("refuses the service's requests");
        w.todo = QStringLiteral("its administrator must say why");
        break;
    }
    return w;
}

}  // namespace tavrelsvc
