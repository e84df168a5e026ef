/*
 * A handle-based HTTP interface (sessions, connections, requests, reads, last-error codes) carried
 * out with libcurl. InternetOpen, InternetConnect and HttpOpenRequest build a chain of handles,
 * each request and connection holding its parent. A send runs the whole exchange at once on a
 * fresh curl handle: onHeader and onBody gather the reply onto the request, and takeReply decides
 * whether the send fails or the reply is kept. InternetReadFile then hands out the kept body and,
 * once it is drained, any error that cut it short. Every call leaves a code through SetLastError,
 * and curl's own words for the last failure stay with the calling thread.
 */
#include "platform/Inet.h"

#include "platform/Cp1252.h"
#include "platform/InetRequestSetup.h"
#include "platform/InetTransfer.h"

#include <QList>
#include <QPair>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

using namespace inet;

// curl's text for this thread's last failure, read back by InternetGetLastResponseInfo; each
// thread has its own, so a send on one thread does not overwrite another's.
thread_local QString lastResponseInfo;

// A server that sends a request round in circles is given up after a few.
constexpr int kMostRedirects = 5;

// Settings for the whole process, made through InternetSetOption with an empty handle; httpMinor
// goes to setRequestOptions on every send.
struct ProcessOptions {
    quint32 httpMinor = 1;
};
ProcessOptions processOptions;

// Runs curl's global setup once in the process, however many threads come here, before any easy
// handle is made; InternetOpen and perform both call it.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Sets the code and returns false, so that a caller can write `return fail(code)`.
bool fail(quint32 code) {
    SetLastError(code);
    return false;
}

// The same for calls that return a handle: the code is set and an empty handle is returned.
HInternet failHandle(quint32 code) {
    SetLastError(code);
    return {};
}

// False for an empty handle as well as one of another kind; callers test for empty first, so that
// it gets InvalidHandle rather than IncorrectHandleType.
bool isKind(const HInternet& h, InetHandle::Kind kind) { return h && h.get()->kind == kind; }

// Certificate verification results of OpenSSL that name a date problem or an
// untrusted authority.
quint32 certificateError(CURL* curl, const char* detail) {
    // Read before the text test because, when only the name failed, the chain result is good and
    // would fall to the default of SecureFailure; any result not listed also ends there.
    long verify = 0;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
    // curl checks the host name itself after a good chain and says so only in its text.
    if (std::strstr(detail, "host name") || std::strstr(detail, "subject name")) return inet_err::CertCnInvalid;
    switch (verify) {
        case 9: case 10: case 13: case 14: return inet_err::CertDateInvalid;
        case 62: return inet_err::CertCnInvalid;
        case 23: return inet_err::CertRevoked;
        case 2: case 18: case 19: case 20: case 21: case 24: case 27: case 28: return inet_err::InvalidCa;
        default: return inet_err::SecureFailure;
    }
}

// A connection that failed before it reached the network: the process has
// no descriptor left for a socket (curl says only that it could not
// connect).
bool outOfDescriptors() {
    // One socket opened and closed at once shows whether descriptors are used up. errno is read
    // straight after the failed call, before anything can change it.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

quint32 mapCurlError(CURLcode rc, CURL* curl, const char* detail) {
    // Tested before the switch, which would otherwise turn COULDNT_CONNECT into CannotConnect and
    // FAILED_INIT into InternalError. For example, a process at its descriptor limit gets
    // TooManyOpenFiles. CURLE_OK maps to 0, so a clean transfer leaves no pending error.
    if ((rc == CURLE_COULDNT_CONNECT || rc == CURLE_FAILED_INIT) && outOfDescriptors())
        return inet_err::TooManyOpenFiles;
    switch (rc) {
        case CURLE_OK: return 0;
        case CURLE_UNSUPPORTED_PROTOCOL: return inet_err::UnrecognizedScheme;
        case CURLE_URL_MALFORMAT: return inet_err::InvalidUrl;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST: return inet_err::NameNotResolved;
        case CURLE_COULDNT_CONNECT: return inet_err::CannotConnect;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING: return inet_err::InvalidServerResponse;
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_ERROR: return inet_err::ConnectionAborted;
        case CURLE_RECV_ERROR: return inet_err::ConnectionReset;
        case CURLE_OPERATION_TIMEDOUT: return inet_err::Timeout;
        case CURLE_TOO_MANY_REDIRECTS: return inet_err::RedirectFailed;
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_READ_ERROR: return inet_err::OperationCancelled;
        case CURLE_OUT_OF_MEMORY: return inet_err::NotEnoughMemory;
        case CURLE_PEER_FAILED_VERIFICATION: return certificateError(curl, detail);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return inet_err::SecureChannelError;
        default: return inet_err::InternalError;
    }
}

// curl calls this once per line of the head, including the status line and the blank line that
// ends it; returning anything but size*count makes curl stop the transfer with an error.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* req = static_cast<InetHandle*>(user);
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    // Only the last response's head is kept. After "HTTP/1.1 100 Continue" and then "HTTP/1.1 200
    // OK", the headers list and rawHeaders hold only the 200's lines.
    if (line.startsWith("HTTP/")) {  // a new response (after a redirect or 100 Continue)
        req->statusLine = line.trimmed();
        req->headers.clear();
        req->rawHeaders = req->statusLine + "\r\n";
        return size * count;
    }
    const QByteArray trimmed = line.trimmed();
    // The blank line that ends a head adds nothing.
    if (trimmed.isEmpty()) return size * count;
    req->rawHeaders += trimmed + "\r\n";
    const qsizetype colon = trimmed.indexOf(':');
    // A line with no colon, or one that starts with a colon, stays in rawHeaders but is not a
    // named header.
    if (colon > 0) {
        const QByteArray name = trimmed.left(colon).trimmed(), value = trimmed.mid(colon + 1).trimmed();
        req->headers.append({name, value});
        // A reply that says it is too large is not read at all.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 && req->bounds.keptBytes <= 0 &&
            value.toLongLong() > req->largestBody()) {
            // This applies only to a request with no kept-bytes bound, since such a request reads
            // any length. The flag makes takeReply hold the reply back, and returning 0 aborts the
            // transfer before any body comes.
            req->tooLarge = true;
            return 0;
        }
    }
    return size * count;
}

// The watch counts every byte that arrives, whether it is kept or not.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* req = static_cast<InetHandle*>(user);
    const qsizetype n = static_cast<qsizetype>(size * count);
    req->watch.bodyBytes(n);
    // With keptBytes 100 and 90 bytes already held, a chunk of 50 adds min(50, 10) = 10 bytes, and
    // later chunks add 0.
    if (req->bounds.keptBytes > 0) {
        // The rest is read (the exchange ends as the server ends it) but not held.
        req->body.append(data, std::min<qsizetype>(n, std::max<qsizetype>(0, req->bounds.keptBytes - req->body.size())));
        return size * count;
    }
    const qint64 largest = req->largestBody();
    // The running total is tested, not only the announced length, so a reply with no
    // Content-Length is caught too. Growth example: with capacity 16 KiB, size 10 KiB and a chunk
    // of 8 KiB, the reserve becomes min(largest, max(32 KiB, 18 KiB)).
    if (req->body.size() + n > largest) {
        req->tooLarge = true;
        return 0;  // curl stops the transfer here
    }
    // Grown by doubling, but never past the limit.
    if (req->body.size() + n > req->body.capacity())
        req->body.reserve(std::min<qint64>(largest, std::max<qint64>(2 * req->body.capacity(), req->body.size() + n)));
    req->body.append(data, n);
    return size * count;
}

// Built anew for each hop in perform; the source belongs to the caller and lives through the send.
struct Upload {
    const BodySource* source;
    TransferWatch* watch;
    qint64 total = 0;   // the body's announced length
    qint64 handed = 0;  // bytes handed to curl so far
};

// The source's answer is capped at what curl asked for. A negative answer aborts, and curl's
// ABORTED_BY_CALLBACK then maps to OperationCancelled. With total 1000 and a 16 KiB buffer, one
// call hands 1000, which reaches total and ends the upload.
size_t onUpload(char* buffer, size_t size, size_t count, void* user) {
    Upload& upload = *static_cast<Upload*>(user);
    const qint64 n = std::min<qint64>((*upload.source)(buffer, static_cast<qint64>(size * count)),
                                      static_cast<qint64>(size * count));
    if (n < 0) return CURL_READFUNC_ABORT;
    upload.handed += n;
    // curl asks no more once the announced length is out: the reply's time starts there.
    if (n == 0 || upload.handed >= upload.total) upload.watch->uploadEnded();
    return static_cast<size_t>(n);
}

// The reply's head and body go onto the request as they come; curl's own
// words for a failure into errorBuffer.
void collectReply(CURL* c, InetHandle& req, char* errorBuffer) {
    // The buffer and req are both given to curl by address, so both must outlive the transfer;
    // perform keeps them for the whole hop.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &req);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &req);
}

// A new watch for this send: its bounds, and what a progress note names.
void watchTransfer(InetHandle& req, const QByteArray& verb) {
    // Reset so that counts and an overrun from an earlier hop or send do not carry over. The path
    // drops the query, so a progress note shows no query string.
    req.watch = TransferWatch();
    req.watch.bounds = req.bounds;
    req.watch.method = QString::fromLatin1(verb);
    req.watch.host = req.parent->host;
    req.watch.port = req.parent->port;
    req.watch.path = req.object.section(QLatin1Char('?'), 0, 0);
}

// The verb, and the body read from its source when there is one.
void setMethod(CURL* c, const QByteArray& verb, Upload* upload) {
    // Each upload goes as a POST of the announced size, read through onUpload.
    if (upload) {
        // A body read from its source once cannot be sent again, as it would
        // have to be when a kept connection turns out closed: it goes on a
        // connection of its own.
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload->total));
        curl_easy_setopt(c, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(c, CURLOPT_READDATA, upload);
    }
    // GET and POST keep curl's own verb; for any other verb its text replaces it, while an upload
    // set above is still sent as the body.
    if (verb != "GET" && verb != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb.constData());
    else if (verb == "POST" && !upload) curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
}

// A reply that did not come whole within its bounds is no reply.
bool dropOverrunReply(InetHandle& req) {
    // The overrun text stays on the request for InternetReplyOverrun and becomes this thread's
    // response info; the send fails with Timeout and no body is kept.
    req.overrun = req.watch.overrun();
    lastResponseInfo = req.overrun;
    req.body = QByteArray();
    return fail(inet_err::Timeout);
}

// Nothing of a reply past its largest size is handed on: the first read
// fails with the reason.
bool holdBackLargeReply(InetHandle& req, const QByteArray& url) {
    // The send succeeds with code 0 and sent is true, so the status and headers can still be
    // queried. The first InternetReadFile finds no body and fails with ExtendedError, leaving
    // pendingText as the response info.
    req.body = QByteArray();
    req.sent = true;
    req.pendingError = inet_err::ExtendedError;
    req.pendingText = QStringLiteral("The reply of %1 is larger than the limit of %2 bytes (%3 MiB); it was not "
                                     "read")
                          .arg(fromCp1252(url))
                          .arg(kMaxReplyBytes)
                          .arg(kMaxReplyBytes / (1024 * 1024));
    SetLastError(0);
    return true;
}

// What the transfer's end leaves on the request: the send fails when no
// answer came; otherwise the reads hand on the reply's body, then the error
// that cut it short, if one did.
bool takeReply(CURL* c, InetHandle& req, CURLcode rc, const char* errorBuffer, const QByteArray& url) {
    // Order matters: an overrun wins over a too-large reply, which wins over a transport error.
    // For example, a 200 whose connection then resets has status 200, so the send succeeds; the
    // reads hand on the body, then fail with ConnectionReset. With no status at all (say
    // NameNotResolved) the send itself fails.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &req.status);
    // curl's error buffer names the specific failure when it was filled; otherwise the generic
    // text for the code is used.
    lastResponseInfo = rc == CURLE_OK ? QString() : QString::fromLocal8Bit(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    if (!req.watch.overrun().isEmpty()) return dropOverrunReply(req);
    if (req.tooLarge) return holdBackLargeReply(req, url);
    if (rc != CURLE_OK && req.status == 0) {
        req.body.clear();
        return fail(mapCurlError(rc, c, errorBuffer));
    }
    req.sent = true;
    req.pendingError = mapCurlError(rc, c, errorBuffer);
    SetLastError(0);
    return true;
}

// A redirect the request follows: a 307 or 308 (which send the request
// again as it was) to the same scheme, host and port (no credentials go
// elsewhere), for a request without a body. The next address, or nothing.
std::optional<QByteArray> redirectFollowed(CURL* c, const InetHandle& req, const QByteArray& url, bool withBody) {
    // For example, a 307 from http to https on the same host is not followed; noteRedirect then
    // keeps its address for the caller.
    if (withBody || (req.status != 307 && req.status != 308)) return std::nullopt;
    char* next = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) return std::nullopt;
    const QUrl from(QString::fromLatin1(url)), to(QString::fromLatin1(next));
    if (to.scheme() != from.scheme() || to.host() != from.host() || to.port(0) != from.port(0)) return std::nullopt;
    return QByteArray(next);
}

// Where a redirect that is not followed points, whole, for HTTP_QUERY_LOCATION.
void noteRedirect(CURL* c, InetHandle& req) {
    // Set for any 3xx that is not followed, whether 301, 302 or a 307 refused by the rules above;
    // HTTP_QUERY_LOCATION fails with HeaderNotFound while it is empty.
    char* next = nullptr;
    if (req.status >= 300 && req.status <= 399 && curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next)
        req.redirectUrl = next;
}

// One send of a request, on a curl handle of its own that ends with it (one
// for each redirect it follows).
bool perform(const HInternet& request, const QString& headerText, qint64 totalLength, const BodySource* source) {
    // Each hop starts from requestUrl and then takes the next redirect address. With
    // kMostRedirects at 5, hops 0 to 3 may follow a redirect; a fifth followable redirect, at hop
    // 4, fails with RedirectFailed. That makes at most five sends.
    if (!request) return fail(inet_err::InvalidHandle);
    if (!isKind(request, InetHandle::Kind::Request)) return fail(inet_err::IncorrectHandleType);
    initCurl();
    InetHandle& req = *request.get();
    QByteArray url = requestUrl(req);
    const QByteArray verb = req.verb.isEmpty() ? QByteArray("GET") : req.verb.toLatin1();
    for (int hop = 0;; ++hop) {
        req.forgetReply();
        std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) return fail(inet_err::InternalError);
        CURL* c = curl.get();
        char errorBuffer[CURL_ERROR_SIZE] = {};
        setRequestOptions(c, req, url, processOptions.httpMinor);
        collectReply(c, req, errorBuffer);
        const auto headerList = setRequestHeaders(c, req, headerText, source != nullptr);  // lives through the transfer

        watchTransfer(req, verb);
        Upload upload{source, &req.watch, totalLength};
        setMethod(c, verb, source ? &upload : nullptr);
        req.watch.start(source != nullptr);
        const CURLcode rc = performTransfer(c, req.watch);
        const bool sent = takeReply(c, req, rc, errorBuffer, url);
        // A redirect is looked at only after a send that succeeded; a failed send returns false at
        // once.
        const std::optional<QByteArray> next = sent ? redirectFollowed(c, req, url, source != nullptr) : std::nullopt;
        if (!next) {
            if (sent) noteRedirect(c, req);
            return sent;
        }
        if (hop + 1 >= kMostRedirects) return fail(inet_err::RedirectFailed);
        url = *next;
    }
}

// The result is unused by its one caller, which has already tested isTextOption.
bool setTextOption(InetHandle* h, quint32 option, const QString& value) {
    switch (option) {
        case INTERNET_OPTION_USERNAME: h->user = value; return true;
        case INTERNET_OPTION_PASSWORD: h->password = value; return true;
        case INTERNET_OPTION_PROXY_USERNAME: h->proxyUser = value; return true;
        case INTERNET_OPTION_PROXY_PASSWORD: h->proxyPassword = value; return true;
        default: return false;
    }
}

bool isTextOption(quint32 option) {
    return option == INTERNET_OPTION_USERNAME || option == INTERNET_OPTION_PASSWORD ||
           option == INTERNET_OPTION_PROXY_USERNAME || option == INTERNET_OPTION_PROXY_PASSWORD;
}

}  // namespace

// The final flags argument is not used. A proxy name made only of spaces counts as missing. The
// session keeps the agent and proxy settings for the connections made under it.
HInternet InternetOpen(const QString& agent, quint32 accessType, const QString& proxyName,
                       const QString& proxyBypass, quint32) {
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY)
        return failHandle(inet_err::InvalidParameter);
    if (accessType == INTERNET_OPEN_TYPE_PROXY && proxyName.trimmed().isEmpty())
        return failHandle(inet_err::InvalidParameter);
    initCurl();
    auto h = std::make_shared<InetHandle>(InetHandle::Kind::Session);
    h->agent = agent;
    h->accessType = accessType;
    h->proxy = proxyName.trimmed();
    h->proxyBypass = proxyBypass;
    SetLastError(0);
    return HInternet(std::move(h));
}

// The connection holds its session as a shared parent, so closing the session's handle leaves the
// session alive while the connection lives. A port of 0 means the default HTTP port.
HInternet InternetConnect(const HInternet& session, const QString& host, quint16 port, const QString& user,
                          const QString& password, quint32 service, quint32, quint64) {
    if (!session) return failHandle(inet_err::InvalidHandle);
    if (!isKind(session, InetHandle::Kind::Session)) return failHandle(inet_err::IncorrectHandleType);
    if (service != INTERNET_SERVICE_HTTP) return failHandle(inet_err::InvalidParameter);
    if (host.isEmpty()) return failHandle(inet_err::InvalidUrl);
    auto h = std::make_shared<InetHandle>(InetHandle::Kind::Connection);
    h->parent = session.shared();
    h->host = host;
    h->port = port ? port : INTERNET_DEFAULT_HTTP_PORT;
    if (!user.isEmpty()) h->user = user;
    if (!password.isEmpty()) h->password = password;
    SetLastError(0);
    return HInternet(std::move(h));
}

// The referrer and context arguments are not used; the verb, object, version and flags are stored
// for the send.
HInternet HttpOpenRequest(const HInternet& connection, const QString& verb, const QString& object,
                          const QString& version, const QString&, quint32 flags, quint64) {
    if (!connection) return failHandle(inet_err::InvalidHandle);
    if (!isKind(connection, InetHandle::Kind::Connection)) return failHandle(inet_err::IncorrectHandleType);
    auto h = std::make_shared<InetHandle>(InetHandle::Kind::Request);
    h->parent = connection.shared();
    h->verb = verb;
    h->object = object;
    h->version = version;
    h->flags = flags;
    SetLastError(0);
    return HInternet(std::move(h));
}

// An empty body sends with no source, so no upload is set. Otherwise the lambda reads the body by
// reference: a 10-byte body asked for 16 KiB copies 10 bytes, and the next call copies 0.
bool HttpSendRequest(const HInternet& request, const QString& headers, const QByteArray& body) {
    if (body.isEmpty()) return perform(request, headers, 0, nullptr);
    qsizetype offset = 0;
    const BodySource fromBytes = [&](char* buffer, qint64 maxBytes) -> qint64 {
        const qint64 n = std::min<qint64>(maxBytes, body.size() - offset);
        std::memcpy(buffer, body.constData() + offset, static_cast<size_t>(n));
        offset += n;
        return n;
    };
    return perform(request, headers, body.size(), &fromBytes);
}

// The source is called from inside the send, on this thread, until it has given totalLength bytes
// or returns 0; a negative return cancels the send.
bool HttpSendRequestStreamed(const HInternet& request, const QString& headers, qint64 totalLength,
                             const BodySource& source) {
    return perform(request, headers, totalLength, &source);
}

// Only the low 16 bits choose the query; the higher bits are ignored. For "HTTP/1.1 404 Not
// Found", the status text is "Not Found" and the version is "HTTP/1.1". A custom query takes its
// header name from `value`, and the first match wins. The answer must be strictly shorter than
// bufferLength.
bool HttpQueryInfo(const HInternet& request, quint32 infoLevel, QString& value, int bufferLength) {
    if (!request) return fail(inet_err::InvalidHandle);
    if (!isKind(request, InetHandle::Kind::Request)) return fail(inet_err::IncorrectHandleType);
    const InetHandle& req = *request.get();
    if (!req.sent) return fail(inet_err::IncorrectHandleState);
    auto header = [&req](const QByteArray& name) -> std::optional<QByteArray> {
        for (const auto& [key, val] : req.headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return val;
        return std::nullopt;
    };
    QString answer;
    switch (infoLevel & 0xFFFF) {
        case HTTP_QUERY_STATUS_CODE: answer = QString::number(req.status); break;
        case HTTP_QUERY_STATUS_TEXT: {
            const QList<QByteArray> pieces = req.statusLine.split(' ');
            answer = fromCp1252(pieces.mid(2).join(' '));
            break;
        }
        case HTTP_QUERY_VERSION: answer = fromCp1252(req.statusLine.split(' ').value(0)); break;
        case HTTP_QUERY_RAW_HEADERS_CRLF: answer = fromCp1252(req.rawHeaders); break;
        case HTTP_QUERY_LOCATION:
            if (req.redirectUrl.isEmpty()) return fail(inet_err::HeaderNotFound);
            answer = fromCp1252(req.redirectUrl);
            break;
        case HTTP_QUERY_CONTENT_TYPE:
        case HTTP_QUERY_CONTENT_LENGTH:
        case HTTP_QUERY_CUSTOM: {
            const QByteArray name = (infoLevel & 0xFFFF) == HTTP_QUERY_CONTENT_TYPE     ? QByteArray("Content-Type")
                                    : (infoLevel & 0xFFFF) == HTTP_QUERY_CONTENT_LENGTH ? QByteArray("Content-Length")
                                                                                        : toCp1252(value);
            const auto found = header(name);
            if (!found) return fail(inet_err::HeaderNotFound);
            answer = fromCp1252(*found);
            break;
        }
        default: return fail(inet_err::InvalidParameter);
    }
    if (answer.size() >= bufferLength) return fail(inet_err::InsufficientBuffer);
    value = answer;
    SetLastError(0);
    return true;
}

// Reads drain the body from readPos. A body of 5000 bytes read 4096 at a time yields 4096, then
// 904. After that each call returns the pending error, or true with 0 bytes when there is none.
bool InternetReadFile(const HInternet& request, char* buffer, quint32 toRead, quint32& bytesRead) {
    bytesRead = 0;
    if (!request) return fail(inet_err::InvalidHandle);
    if (!isKind(request, InetHandle::Kind::Request)) return fail(inet_err::IncorrectHandleType);
    InetHandle& req = *request.get();
    if (!req.sent) return fail(inet_err::IncorrectHandleState);
    const qsizetype left = req.body.size() - req.readPos;
    if (left == 0 && req.pendingError) {
        if (!req.pendingText.isEmpty()) lastResponseInfo = req.pendingText;
        return fail(req.pendingError);
    }
    const qsizetype n = std::min<qsizetype>(left, toRead);
    if (n > 0) std::memcpy(buffer, req.body.constData() + req.readPos, static_cast<size_t>(n));
    req.readPos += n;
    bytesRead = static_cast<quint32>(n);
    SetLastError(0);
    return true;
}

// With an empty handle the option applies to the whole process; otherwise the timeouts are stored
// on a handle of any kind. Text options are refused here with BadOptionLength.
bool InternetSetOption(const HInternet& handle, quint32 option, quint32 value) {
    if (isTextOption(option)) return fail(inet_err::BadOptionLength);
    if (!handle) {
        switch (option) {
            case INTERNET_OPTION_HTTP_VERSION: processOptions.httpMinor = value; break;
            case INTERNET_OPTION_MAX_CONNS_PER_SERVER:
            case INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER: break;  // one request at a time per connection
            default: return fail(inet_err::InvalidOption);
        }
        SetLastError(0);
        return true;
    }
    InetHandle* h = handle.get();
    switch (option) {
        case INTERNET_OPTION_CONNECT_TIMEOUT: h->connectTimeoutMs = value; break;
        case INTERNET_OPTION_SEND_TIMEOUT: h->sendTimeoutMs = value; break;
        case INTERNET_OPTION_RECEIVE_TIMEOUT: h->receiveTimeoutMs = value; break;
        default: return fail(inet_err::InvalidOption);
    }
    SetLastError(0);
    return true;
}

// Credentials go on a connection or a request, never on a session.
bool InternetSetOption(const HInternet& handle, quint32 option, const QString& value) {
    if (!isTextOption(option)) return fail(inet_err::BadOptionLength);
    if (!handle || handle.get()->kind == InetHandle::Kind::Session) return fail(inet_err::IncorrectHandleType);
    setTextOption(handle.get(), option, value);
    SetLastError(0);
    return true;
}

// Only END_BROWSER_SESSION is accepted, and it changes nothing.
bool InternetSetOption(const HInternet& handle, quint32 option) {
    if (option != INTERNET_OPTION_END_BROWSER_SESSION) return fail(inet_err::BadOptionLength);
    SetLastError(0);  // no cached credentials outlive a connection here
    return true;
}

// The bounds take effect at the next send, because watchTransfer copies them at the start of each
// hop.
bool InternetSetReplyBounds(const HInternet& request, const ReplyBounds& bounds) {
    if (!request) return fail(inet_err::InvalidHandle);
    if (!isKind(request, InetHandle::Kind::Request)) return fail(inet_err::IncorrectHandleType);
    request.get()->bounds = bounds;
    SetLastError(0);
    return true;
}

// Empty for an empty handle, a handle that is not a request, or a reply that did not overrun.
QString InternetReplyOverrun(const HInternet& request) {
    return isKind(request, InetHandle::Kind::Request) ? request.get()->overrun : QString();
}

// The error is always 0; the text is the calling thread's last response info.
bool InternetGetLastResponseInfo(quint32& error, QString& text) {
    error = 0;
    text = lastResponseInfo;
    SetLastError(0);
    return true;
}

// Drops only this reference; a child handle still holding its parent keeps the parent alive.
bool InternetCloseHandle(HInternet& handle) {
    if (!handle) return fail(inet_err::InvalidHandle);
    handle.reset();
    SetLastError(0);
    return true;
}

}  // namespace platform
