#pragma once
// Internet session / connection / request handles over libcurl, with the calls
// and numbers the server code was written against. A request is performed when
// it is sent; its body is then read in pieces with InternetReadFile. Every call
// records its error code for GetLastError (0 on success).
//
// HTTPS always verifies the certificate chain, host name and dates, whatever
// the request flags say. TAVREL_TEST_CA_FILE (used by tests only) names a PEM
// file of trusted authorities that replaces the system's.
#include "platform/InetErrors.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The largest reply body read (256 MiB, far above the largest result page):
// a server that sends more gets the read stopped with an error, rather than
// the program's memory filled.
inline constexpr qint64 kMaxReplyBytes = qint64(256) * 1024 * 1024;

struct InetHandle;  // session, connection or request; opaque

// Owning handle; closing (or destroying) it is InternetCloseHandle. A child
// keeps what it needs of its parent, so closing order does not matter.
class HInternet {
public:
    HInternet() = default;
    explicit HInternet(std::shared_ptr<InetHandle> h) : h_(std::move(h)) {}
    explicit operator bool() const { return static_cast<bool>(h_); }
    InetHandle* get() const { return h_.get(); }
    const std::shared_ptr<InetHandle>& shared() const { return h_; }
    void reset() { h_.reset(); }

private:
    std::shared_ptr<InetHandle> h_;
};

namespace inet {
// Access types of InternetOpen.
inline constexpr quint32 INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr quint32 INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr quint32 INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr quint32 INTERNET_SERVICE_HTTP = 3;
inline constexpr quint16 INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr quint16 INTERNET_DEFAULT_HTTPS_PORT = 443;

// Request flags.
inline constexpr quint32 INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr quint32 INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr quint32 INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr quint32 INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
inline constexpr quint32 INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr quint32 INTERNET_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;
inline constexpr quint32 INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
inline constexpr quint32 INTERNET_FLAG_NO_UI = 0x00000200;
inline constexpr quint32 INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

// Options.
inline constexpr quint32 INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr quint32 INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr quint32 INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
inline constexpr quint32 INTERNET_OPTION_USERNAME = 28;
inline constexpr quint32 INTERNET_OPTION_PASSWORD = 29;
inline constexpr quint32 INTERNET_OPTION_END_BROWSER_SESSION = 42;
inline constexpr quint32 INTERNET_OPTION_PROXY_USERNAME = 43;
inline constexpr quint32 INTERNET_OPTION_PROXY_PASSWORD = 44;
inline constexpr quint32 INTERNET_OPTION_HTTP_VERSION = 59;
inline constexpr quint32 INTERNET_OPTION_MAX_CONNS_PER_SERVER = 73;
inline constexpr quint32 INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER = 74;

// HttpQueryInfo levels.
inline constexpr quint32 HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr quint32 HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr quint32 HTTP_QUERY_VERSION = 18;
inline constexpr quint32 HTTP_QUERY_STATUS_CODE = 19;
inline constexpr quint32 HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr quint32 HTTP_QUERY_RAW_HEADERS_CRLF = 22;
// Where a redirect that was not followed points, as a whole URL.
inline constexpr quint32 HTTP_QUERY_LOCATION = 33;
inline constexpr quint32 HTTP_QUERY_CUSTOM = 65535;
}  // namespace inet

// Pieces of a URL as InternetCrackUrl gives them (no decoding). The object a
// request names is urlPath + extraInfo.
struct URL_COMPONENTS {
    QString scheme;     // as written, e.g. "https"
    QString hostName;
    quint16 port = 0;   // the default port of the scheme when none is written
    QString userName;
    QString password;
    QString urlPath;    // from the first "/" after the host, "" when absent
    QString extraInfo;  // from the "?" (or "#"), "" when absent
};

// Bounds of a request's reply beyond the silence a time-out allows (0 is
// none): a server that trickles, or streams without end, is not waited on for
// ever, nor held in memory. The reply's time counts from the end of the
// request's own body. A reply past its time fails as no reply (12002).
struct ReplyBounds {
    quint32 wholeMs = 0;      // the whole reply
    quint32 firstByteMs = 0;  // its first body byte
    qint64 largestBytes = 0;  // the body held, 0 for kMaxReplyBytes; a larger one fails its read
    qint64 keptBytes = 0;     // > 0: only this much is held, the rest is read and dropped
};

// Supplies the body of a streamed upload: fills at most maxBytes and returns
// the number written, 0 at the end, or -1 to abandon the request.
using BodySource = std::function<qint64(char* buffer, qint64 maxBytes)>;

HInternet InternetOpen(const QString& agent, quint32 accessType, const QString& proxyName,
                       const QString& proxyBypass, quint32 flags);
// Accepts "http" and "https" URLs; components beyond their 255 / 1024
// character buffers fail with 122.
bool InternetCrackUrl(const QString& url, quint32 flags, URL_COMPONENTS& parts);
// A text with the password of every URL in it ("scheme://user:password@host")
// written "***", the user information split as InternetCrackUrl splits it.
QString maskUrlPasswords(const QString& text);
// The address without the password of its user information ("user@host"
// stays): what is stored or shown of an address that carries one.
QString urlWithoutPassword(const QString& url);
HInternet InternetConnect(const HInternet& session, const QString& host, quint16 port, const QString& user,
                          const QString& password, quint32 service, quint32 flags, quint64 context);
HInternet HttpOpenRequest(const HInternet& connection, const QString& verb, const QString& object,
                          const QString& version, const QString& referrer, quint32 flags, quint64 context);
// Performs the request; headers are CR LF separated lines. It fails when no
// response arrives; a response cut short still succeeds and its reads fail.
// A redirect is followed only where the request goes again as it was: a 307
// or 308 to the same server, of a request without a body (one read from its
// source once cannot be sent again); any other is the answer, its Location
// in HTTP_QUERY_LOCATION.
bool HttpSendRequest(const HInternet& request, const QString& headers = {}, const QByteArray& body = {});
// The same with the body taken from a source as it is sent (totalLength bytes).
bool HttpSendRequestStreamed(const HInternet& request, const QString& headers, qint64 totalLength,
                             const BodySource& source);
// HTTP_QUERY_CUSTOM: value holds the header name on entry. bufferLength is in
// characters; a longer answer fails with 122.
bool HttpQueryInfo(const HInternet& request, quint32 infoLevel, QString& value, int bufferLength = 1024);
// Reads at most toRead body bytes; a read of 0 bytes with True is the end.
bool InternetReadFile(const HInternet& request, char* buffer, quint32 toRead, quint32& bytesRead);
// A null handle sets a process-wide option. Numbers and texts are separate
// calls; the wrong kind for an option fails with 12010.
bool InternetSetOption(const HInternet& handle, quint32 option, quint32 value);
bool InternetSetOption(const HInternet& handle, quint32 option, const QString& value);
bool InternetSetOption(const HInternet& handle, quint32 option);
// This layer's own: the bounds of the request's next sends.
bool InternetSetReplyBounds(const HInternet& request, const ReplyBounds& bounds);
// How the request's last send ran past a bound of its reply ("no whole reply
// within 3 s, 120 bytes came"), "" when it did not.
QString InternetReplyOverrun(const HInternet& request);
// The detail text of the last failed exchange of this thread.
bool InternetGetLastResponseInfo(quint32& error, QString& text);
bool InternetCloseHandle(HInternet& handle);

}  // namespace platform
