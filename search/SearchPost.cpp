#include "search/SearchPost.h"

#include "common/ServerReplies.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/InetErrors.h"
#include "search/SearchForm.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServiceHttpGet.h"
#include "common/Preferences.h"
#include "servicecore/ServerFaults.h"
#include "servicecore/ServerWaits.h"

#include <cctype>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

QString winInetText() { return modGlobal_WinInetErrorText(platform::GetLastError()); }

// An earlier reply that was never read to its end is drained, then its
// request and connection are closed.
void closeEarlierPost(JobSession& session) {
    if (session.PostRequestHandle) {
        char buffer[64];
        quint32 n = 0;
        while (platform::InternetReadFile(session.PostRequestHandle, buffer, sizeof buffer, n) && n > 0) {
        }
        platform::InternetCloseHandle(session.PostRequestHandle);
    }
    if (session.PostConnectionHandle) platform::InternetCloseHandle(session.PostConnectionHandle);
}

// The search's identifier as the server writes it in its reply: a word of
// its own, not the digits of a longer number or name.
bool namesSearch(const QByteArray& reply, const QString& taskId) {
    const QByteArray id = taskId.toLatin1();
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (qsizetype at = reply.indexOf(id); at >= 0; at = reply.indexOf(id, at + 1)) {
        const qsizetype end = at + id.size();
        if ((at == 0 || !wordChar(reply[at - 1])) && (end == reply.size() || !wordChar(reply[end]))) return true;
    }
    return false;
}

// The server's refusal of the search in its reply, as create_task_id words
// one ("problem=", "searchcontrol-error="; keys in any case): the server's
// text, nothing when the reply holds none.
std::optional<QString> refusal(const QByteArray& reply) {
    for (const QString& line : common::splitReplyLines(platform::fromCp1252(reply))) {
        const auto kv = common::splitKeyLine(line);
        if (!kv) continue;
        const QString key = kv->first.trimmed().toLower();
        if (key == QLatin1String("problem")) return kv->second;
        if (key == QLatin1String("searchcontrol-error"))
            return QStringLiteral("Error return from ms-searchcontrol.exe: ") + kv->second;
    }
    return std::nullopt;
}

// The beginning of a reply for a message: one line, no control bytes.
QString printableStart(const QByteArray& reply) {
    QString text = platform::fromCp1252(reply.left(60));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0)) c = QLatin1Char('?');
    return text;
}

// A send that never reached the server: no connection could be made (the
// server is down, out of reach, or its name unknown), or the server showed a
// certificate that is not trusted, which ends the handshake before any byte
// of the request goes out. Other breaks may come after the server has the
// search.
bool neverReachedServer(quint32 error) {
    ServerAnswer answer;
    answer.sendError = error;
    return error == platform::inet_err::CannotConnect || error == platform::inet_err::NameNotResolved ||
           serverFaultOf(ServerRequest::Upload, answer) == ServerFault::Untrusted;
}

quint32 postFlags(const QString& url) {
    using namespace platform::inet;
    quint32 flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                    INTERNET_FLAG_NO_UI | INTERNET_FLAG_PRAGMA_NOCACHE;
    if (url.left(5).toLower() == QLatin1String("https"))
        flags |= INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
    return flags;
}

}  // namespace

// The POST request to the upload program on a connection of its own; the
// session holds both, and closes an earlier submission's first.
void openPost(JobSession& session, const SubmissionInput& in, const SearchUpload& upload) {
    using namespace platform::inet;
    const QString& url = in.task_sorvex_url;
    closeEarlierPost(session);
    platform::URL_COMPONENTS parts;
    if (!platform::InternetCrackUrl(url, 0, parts))
        throw SubmissionRefused{QStringLiteral("Unable to parse Sorvex Server URL (") + url + QStringLiteral("): ") +
                                winInetText()};
    session.PostConnectionHandle = platform::InternetConnect(InternetHandle, parts.hostName, parts.port, QString(),
                                                             QString(), INTERNET_SERVICE_HTTP, 0, 0);
    if (!session.PostConnectionHandle)
        throw SubmissionRefused{QStringLiteral("Unable to connect to Sorvex Server URL (") + url +
                                QStringLiteral("): ") + winInetText()};
    QString object = parts.urlPath + parts.extraInfo + upload.actionString + in.CurrentMethodCode +
                     QStringLiteral("+--taskID+") + upload.taskId;
    if (const QString id = session.sessionText(); !id.isEmpty()) object += QStringLiteral("+--sessionID+") + id;
    session.PostRequestHandle = platform::HttpOpenRequest(session.PostConnectionHandle, QStringLiteral("POST"), object,
                                                          HttpVersionText, QString(), postFlags(url), 0);
    if (!session.PostRequestHandle)
        throw SubmissionRefused{QStringLiteral("Unable to create HTTP request handle: ") + winInetText()};
    platform::InternetSetReplyBounds(session.PostRequestHandle, submissionReplyBounds());
    platform::InternetSetOption(session.PostRequestHandle, INTERNET_OPTION_USERNAME,
                                WebUserName.isEmpty() ? parts.userName : WebUserName);
    platform::InternetSetOption(session.PostRequestHandle, INTERNET_OPTION_PASSWORD,
                                WebPassword.isEmpty() ? parts.password : WebPassword);
    platform::InternetSetOption(session.PostConnectionHandle, INTERNET_OPTION_PROXY_USERNAME, ProxyUserName);
    platform::InternetSetOption(session.PostConnectionHandle, INTERNET_OPTION_PROXY_PASSWORD, ProxyPassword);
}

// The body sent on the open request; a transfer that broke is tried again,
// up to five times in all.
void sendBody(const JobSession& session, const QString& url, const SearchBody& body, const SearchJobContext& job) {
    // The headers travel with the request; the streamed send takes them from here.
    const QString headers = QStringLiteral("Content-Type: multipart/form-data; boundary=") +
                            QString::fromLatin1(SearchFormBoundary) + QStringLiteral("\r\nContent-Length: ") +
                            QString::number(body.contentLength()) + QStringLiteral("\r\n");
    SendResult sent = SendResult::Failed;
    QString fileProblem;
    // A server that took no connection is not asked again at once: its
    // growing pause says when.
    for (int attempt = 0; attempt < 5 && sent == SendResult::Failed; ++attempt) {
        sent = sendMultipartBody(session.PostRequestHandle, headers, body, job, &fileProblem);
        if (sent == SendResult::Failed && neverReachedServer(platform::GetLastError())) break;
    }
    switch (sent) {
    case SendResult::Sent: return;
    case SendResult::FileFailed: throw SubmissionRefused{fileProblem, false, true};
    case SendResult::Failed:
        // A stop cut the send short: the next start sends the search again.
        if (ShuttingDown) throw SubmissionRefused{};
        if (const quint32 error = platform::GetLastError(); neverReachedServer(error)) {
            const QString failure = QStringLiteral("Unable to send the search to ") + url + QStringLiteral(": ") +
                                    modGlobal_WinInetErrorText(error);
            ServerAnswer answer;
            answer.sendError = error;
            noteServerFault(url, ServerRequest::Upload, serverFaultOf(ServerRequest::Upload, answer), answer, failure,
                            QString());
            throw SubmissionRefused{failure, true};
        }
        break;
    case SendResult::NoReply:
        throw SubmissionRefused{QStringLiteral("No response from ") + url + QStringLiteral(" after POST: ") +
                                winInetText() + QStringLiteral(": ") +
                                platform::InternetReplyOverrun(session.PostRequestHandle)};
    case SendResult::TooSlow:
        throw SubmissionRefused{QStringLiteral("Unable to send the search to ") + url + QStringLiteral(": ") +
                                winInetText() + QStringLiteral(": ") +
                                platform::InternetReplyOverrun(session.PostRequestHandle)};
    }
    throw SubmissionRefused{QStringLiteral("Unable to send the search to ") + url + QStringLiteral(": ") +
                            winInetText()};
}

// The upload program's answer, read whole. It must name the search: a page a
// proxy put in the server's place, or bytes that are none, would leave a
// search polled that nobody runs.
void readUploadReply(const JobSession& session, const QString& url, const SearchUpload& upload) {
    using namespace platform::inet;
    QString status;
    platform::HttpQueryInfo(session.PostRequestHandle, HTTP_QUERY_STATUS_CODE, status);
    if (status.toInt() >= 300) {
        ServerAnswer answer;
        answer.status = status.toInt();
        if (!platform::HttpQueryInfo(session.PostRequestHandle, HTTP_QUERY_LOCATION, answer.location, 2048))
            answer.location.clear();
        const QString failure = QStringLiteral("Sorvex Server returned HTTP error status code ") + status +
                                QStringLiteral(" after POST to ") + url +
                                (answer.location.isEmpty() ? QString()
                                                           : QStringLiteral(" (it points to %1)").arg(answer.location));
        // 503 says the server took nothing, and so does a refusal a person
        // must answer (credentials, an address that moved, a redirect): the
        // search is sent again once the server takes it, never before its
        // pause. Other server errors may come after the search was taken:
        // sending it again could run it twice.
        const ServerFault fault = serverFaultOf(ServerRequest::Upload, answer);
        if (answer.status == 503 || (needsPerson(fault) && fault != ServerFault::Encoded)) {
            QString retryAfter = QStringLiteral("Retry-After");
            if (!platform::HttpQueryInfo(session.PostRequestHandle, HTTP_QUERY_CUSTOM, retryAfter, 256))
                retryAfter.clear();
            noteServerFault(url, ServerRequest::Upload, fault, answer, failure, retryAfter.trimmed());
            throw SubmissionRefused{failure, true};
        }
        throw SubmissionRefused{failure};
    }
    noteServerAnswered(url, ServerRequest::Upload);
    QByteArray answer;
    char buffer[4096];
    for (quint32 n = 1; n > 0;) {
        if (!platform::InternetReadFile(session.PostRequestHandle, buffer, sizeof buffer, n))
            throw SubmissionRefused{QStringLiteral("No response from ") + url + QStringLiteral(" after POST: ") +
                                    winInetText()};
        answer.append(buffer, qsizetype(n));
    }
    // A refusal may name the search it refuses ("Unknown or already used
    // task ID 777"): the server's word wins over the id it names, else a
    // task id handed out twice would poll, and store, another file's search.
    if (const std::optional<QString> refused = refusal(answer))
        throw SubmissionRefused{QStringLiteral("The Sorvex Server refused the upload of search %1: %2")
                                    .arg(upload.taskId, refused->trimmed().left(250))};
    if (!namesSearch(answer, upload.taskId))
        throw SubmissionRefused{QStringLiteral("The reply of %1 to the upload of search %2 does not name the search: "
                                               "it is not the Sorvex Server's (it begins \"%3\")")
                                    .arg(url + upload.actionString, upload.taskId, printableStart(answer))};
}

}  // namespace tavrelsvc
