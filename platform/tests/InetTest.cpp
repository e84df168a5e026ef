/*
 * Drives the platform's HTTP client calls (InternetOpen, InternetConnect, HttpOpenRequest,
 * HttpSendRequest, InternetReadFile and their kin) against loopback httplib servers that Running
 * keeps on their own threads. The get helper runs one whole GET and records the send and read
 * outcomes, each with its last error, in an Exchange, which most tests compare with the numbered
 * codes in inet_err. The cases cover URL splitting, status, body, version and credentials, the
 * reply size limit, transport failures down to a process with no descriptors left, streamed
 * uploads, when a redirect is followed, refused options and handle states, and certificate checks
 * against files openssl makes once for the suite. The last tests install a request wait policy and
 * check whether timer events run while a server holds a request.
 */
#include "platform/Inet.h"
#include "platform/InetWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace platform;
using namespace platform::inet;

namespace {

// A loopback server on its own thread for the life of a test.
template <typename Server>
class Running {
public:
    // Forwards every argument to the server's constructor, so an SSLServer gets its certificate
    // and key paths here; nothing listens until start() is called.
    template <typename... Args>
    explicit Running(Args&&... args) : server(std::forward<Args>(args)...) {}
    // Binds to a free loopback port, listens on a thread of its own, then yields until is_running
    // reports true, so a test's first request meets a listening server.
    void start() {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    // The joinable check covers a Running whose start() never ran; otherwise stop() ends
    // listen_after_bind and the join waits for the thread.
    ~Running() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    Server server;
    // Stays 0 until start() has bound the server.
    int port = 0;
    std::thread thread;
};

// readOk starts true, so an exchange that never got as far as reading does not look like a failed
// read.
struct Exchange {
    bool sent = false;
    // GetLastError() right after HttpSendRequest, kept even when the send succeeded.
    quint32 sendError = 0;
    long status = 0;
    QByteArray body;
    bool readOk = true;
    // GetLastError() after the read that ended the read loop.
    quint32 readError = 0;
};

// Returns early with sent false when the URL does not split or the send fails; the time-outs apply
// to the whole session, and credentials go on the connection only when they are not empty.
Exchange get(const QString& url, const QString& version = QStringLiteral("HTTP/1.1"), quint32 timeoutMs = 5000,
             const QString& user = {}, const QString& password = {}) {
    Exchange ex;
    HInternet session = InternetOpen("Sorvex Tavrel test", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, timeoutMs);
    InternetSetOption(session, INTERNET_OPTION_SEND_TIMEOUT, timeoutMs);
    URL_COMPONENTS parts;
    // A URL that does not split leaves sent false and sendError 0, since no send was tried.
    if (!InternetCrackUrl(url, 0, parts)) return ex;
    HInternet conn = InternetConnect(session, parts.hostName, parts.port, {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
    if (!user.isEmpty()) InternetSetOption(conn, INTERNET_OPTION_USERNAME, user);
    if (!password.isEmpty()) InternetSetOption(conn, INTERNET_OPTION_PASSWORD, password);
    // Only the scheme "https" asks for a secure request; every other scheme goes out plain.
    const quint32 flags = parts.scheme == "https" ? INTERNET_FLAG_SECURE : 0;
    // The query split off by InternetCrackUrl is joined back on, e.g. "/x/get_params.pl" +
    // "?a=%20b".
    HInternet req = HttpOpenRequest(conn, "GET", parts.urlPath + parts.extraInfo, version, {}, flags, 0);
    ex.sent = HttpSendRequest(req);
    ex.sendError = GetLastError();
    if (!ex.sent) return ex;
    QString status;
    // The status arrives as text and is turned into a number; text that is not a number would give
    // 0.
    EXPECT_TRUE(HttpQueryInfo(req, HTTP_QUERY_STATUS_CODE, status));
    ex.status = status.toLong();
    // Seven bytes make a body arrive over several reads: "not here" (8 bytes) takes a read of 7,
    // one of 1, then a read of 0 that ends the loop.
    char buffer[7];
    quint32 n = 0;
    while ((ex.readOk = InternetReadFile(req, buffer, sizeof buffer, n)) && n > 0) ex.body.append(buffer, n);
    ex.readError = GetLastError();
    return ex;
}

}  // namespace

// Rows show default ports by scheme (80, 443), a scheme matched without regard to case, a password
// keeping an '@' when the user part ends at the last '@', percent escapes left as they are and
// IPv6 brackets dropped; refusals are an unknown scheme, no scheme, a port over 65535, an empty
// port and an empty host.
TEST(InetCrackUrl, SplitsWithoutDecoding) {
    struct Row {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* path;
        const char* extra;
    } rows[] = {
        {"http://h/x/get_params.pl?a=%20b", true, "h", 80, "", "", "/x/get_params.pl", "?a=%20b"},
        {"https://h.example:8443/", true, "h.example", 8443, "", "", "/", ""},
        {"https://h", true, "h", 443, "", "", "", ""},
        {"http://u:p@w@h:81/c?d", true, "h", 81, "u", "p@w", "/c", "?d"},
        {"HTTP://h?q", true, "h", 80, "", "", "", "?q"},
        {"http://[::1]:9/a", true, "::1", 9, "", "", "/a", ""},
        {"ftp://h/", false, "", 0, "", "", "", ""},
        {"h/path", false, "", 0, "", "", "", ""},
        {"http://h:99999/", false, "", 0, "", "", "", ""},
        {"http://h:/", false, "", 0, "", "", "", ""},
        {"http:///x", false, "", 0, "", "", "", ""},
    };
    // For a refused URL only a nonzero last error is checked; the parts are not looked at.
    for (const Row& r : rows) {
        URL_COMPONENTS parts;
        EXPECT_EQ(InternetCrackUrl(r.url, 0, parts), r.ok) << r.url;
        if (!r.ok) {
            EXPECT_NE(GetLastError(), 0u) << r.url;
            continue;
        }
        EXPECT_EQ(parts.hostName, r.host) << r.url;
        EXPECT_EQ(parts.port, r.port) << r.url;
        EXPECT_EQ(parts.userName, r.user) << r.url;
        EXPECT_EQ(parts.password, r.password) << r.url;
        EXPECT_EQ(parts.urlPath, r.path) << r.url;
        EXPECT_EQ(parts.extraInfo, r.extra) << r.url;
    }
    URL_COMPONENTS parts;
    // A path of 1100 characters is refused with InsufficientBuffer rather than split.
    EXPECT_FALSE(InternetCrackUrl("http://h/" + QString(1100, 'a'), 0, parts));
    EXPECT_EQ(GetLastError(), inet_err::InsufficientBuffer);
}

TEST(InetExchange, StatusBodyVersionAndCredentials) {
    Running<httplib::Server> srv;
    // Echoes the request's version, Authorization and User-Agent, then 20 bytes so the body spans
    // several of get's 7-byte reads.
    srv.server.Get("/doc", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.version + "|" + req.get_header_value("Authorization") + "|" +
                            req.get_header_value("User-Agent") + "|" + std::string(20, 'x'),
                        "text/plain");
    });
    srv.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    srv.start();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(srv.port);

    // HTTP/1.0 with credentials: the reply shows the version given to HttpOpenRequest, the agent
    // string given to InternetOpen and the Authorization value for this user and password.
    Exchange ex = get(base + "/doc", "HTTP/1.0", 5000, "web", "wpw");
    ASSERT_TRUE(ex.sent) << ex.sendError;
    EXPECT_EQ(ex.status, 200);
    EXPECT_TRUE(ex.readOk);
    EXPECT_EQ(ex.body, "HTTP/1.0|Basic d2ViOndwdw==|Sorvex Tavrel test|" + QByteArray(20, 'x'));

    // Without credentials the Authorization field is empty, so two bars follow the version.
    ex = get(base + "/doc");
    EXPECT_TRUE(ex.body.startsWith("HTTP/1.1||"));

    // A 404 still counts as a sent request; the status is part of the reply, not a send error.
    ex = get(base + "/missing");
    EXPECT_TRUE(ex.sent);
    EXPECT_EQ(ex.status, 404);
    EXPECT_EQ(ex.body, "not here");
}

// A reply is read up to a limit no real one reaches; past it the reading
// stops with an error that names the address and the limit.
TEST(InetExchange, AReplyPastTheSizeLimitStopsWithAClearError) {
    Running<httplib::Server> srv;
    // One that announces its length, and one sent in chunks that does not.
    const auto huge = [](httplib::DataSink& sink) {
        // One 64 KiB piece is kept and written on every call; neither provider ever returns false
        // on its own.
        static const std::string piece(1 << 16, 'x');
        return sink.write(piece.data(), piece.size());
    };
    srv.server.Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
        // Announces one byte more than kMaxReplyBytes, so the length alone is over the limit.
        res.set_content_provider(size_t(kMaxReplyBytes) + 1, "text/plain",
                                 [&](size_t, size_t, httplib::DataSink& sink) { return huge(sink); });
    });
    srv.server.Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) { return huge(sink); });
    });
    srv.start();
    for (const char* path : {"/announced", "/chunked"}) {
        SCOPED_TRACE(path);
        const QString url = QStringLiteral("http://127.0.0.1:%1").arg(srv.port) + QString::fromLatin1(path);
        HInternet session = InternetOpen("Sorvex Tavrel test", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
        HInternet conn = InternetConnect(session, "127.0.0.1", quint16(srv.port), {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
        HInternet req = HttpOpenRequest(conn, "GET", QString::fromLatin1(path), "HTTP/1.1", {}, 0, 0);
        ASSERT_TRUE(HttpSendRequest(req)) << GetLastError();
        char buffer[2048];
        quint32 n = 0;
        // The very first read fails and hands out nothing, for the announced length and for chunks
        // alike.
        EXPECT_FALSE(InternetReadFile(req, buffer, sizeof buffer, n));
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(GetLastError(), inet_err::ExtendedError);
        quint32 code = 0;
        QString text;
        // The text fetched here names the whole URL and the limit in bytes.
        InternetGetLastResponseInfo(code, text);
        EXPECT_TRUE(text.contains(url)) << qPrintable(text);
        EXPECT_TRUE(text.contains(QString::number(kMaxReplyBytes) + " bytes")) << qPrintable(text);
    }
}

TEST(InetExchange, TransportFailuresHaveTheirNumbers) {
    // A port that was just free: nobody listens there.
    int closedPort = 0;
    {
        // The probe binds a free port and frees it at the end of the block, leaving a port nobody
        // listens on.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    Exchange ex = get(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort));
    EXPECT_FALSE(ex.sent);
    EXPECT_EQ(ex.sendError, inet_err::CannotConnect);
    quint32 code = 1;
    QString detail;
    ASSERT_TRUE(InternetGetLastResponseInfo(code, detail));
    EXPECT_FALSE(detail.isEmpty());  // the transport's own words, behind error 12003

    // A silent server times out instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // Declared after m, cv and release, so it is destroyed first: its thread stops and joins while
    // the handler's captured locals still exist.
    Running<httplib::Server> srv;
    srv.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        res.set_content("late", "text/plain");
    });
    srv.start();
    // One second of receive time-out against a handler that holds the reply for up to ten.
    ex = get(QStringLiteral("http://127.0.0.1:%1/slow").arg(srv.port), "HTTP/1.1", 1000);
    {
        // Released only after get returns, so the handler ends at once and the server's destructor
        // does not wait out the ten seconds.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_FALSE(ex.sent);
    EXPECT_EQ(ex.sendError, inet_err::Timeout);
    // The time-out code has a message of its own to show.
    EXPECT_FALSE(FormatMessageFromWinInet(inet_err::Timeout).isEmpty());
}

// A process that has used up its descriptors cannot open a socket: that is
// said as such, never as a server that could not be reached.
TEST(InetExchange, NoDescriptorLeftIsNamedAsTheLimitOfOpenFiles) {
    int closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free descriptor sets the limit; what is left below it is filled.
    std::vector<int> filler{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
    ASSERT_GE(filler[0], 0);
    rlimit low = saved;
    // E.g. with 9 as the lowest free descriptor the limit becomes 10, so only 0 to 9 can be open;
    // the loop below then fills every gap under it.
    low.rlim_cur = rlim_t(filler[0]) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Ends when open fails, i.e. once no descriptor under the limit is left.
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        filler.push_back(fd);
    const Exchange ex = get(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort));
    // Descriptors and the old limit come back before any check, so a failed expectation leaves
    // later tests with a normal process.
    for (int fd : filler) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(ex.sent);
    EXPECT_EQ(ex.sendError, inet_err::TooManyOpenFiles);
    // The system text for this code speaks of the limit of open files.
    EXPECT_TRUE(FormatMessageFromSystem(inet_err::TooManyOpenFiles).contains("limit of open files"));
}

TEST(InetExchange, StreamedBodyArrivesWhole) {
    Running<httplib::Server> srv;
    std::string received;
    // Keeps the whole body the server received, to compare byte for byte.
    srv.server.Post("/up", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.body;
        res.set_content("ok", "text/plain");
    });
    srv.start();
    HInternet session = InternetOpen("t", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    HInternet conn = InternetConnect(session, "127.0.0.1", srv.port, {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
    HInternet req = HttpOpenRequest(conn, "POST", "/up", "HTTP/1.1", {}, 0, 0);
    const QByteArray payload = QByteArray(100000, 'p') + "end";
    qint64 offset = 0;
    // The callback copies at most max bytes from offset and returns how many; once offset reaches
    // payload.size() it returns 0. The length, 100003, is given before any byte.
    ASSERT_TRUE(HttpSendRequestStreamed(req, "Content-Type: application/octet-stream", payload.size(),
                                        [&](char* buffer, qint64 max) {
                                            const qint64 n = std::min<qint64>(max, payload.size() - offset);
                                            memcpy(buffer, payload.constData() + offset, n);
                                            offset += n;
                                            return n;
                                        }));
    EXPECT_EQ(QByteArray::fromStdString(received), payload);
    // Closing succeeds and also empties the HInternet, which then tests false.
    EXPECT_TRUE(InternetCloseHandle(req));
    EXPECT_FALSE(req);
}

// A redirect is followed only where the request goes again as it was: a 307
// or 308 to the same server, of a request without a body. Any other is the
// answer, with the whole address it points to.
TEST(InetExchange, ARedirectIsFollowedOnlyWhereTheRequestGoesAgainAsItWas) {
    // A second server on its own port, so a Location there points at another server.
    Running<httplib::Server> other;
    other.server.Get("/b", [](const httplib::Request&, httplib::Response& res) { res.set_content("elsewhere", "text/plain"); });
    other.start();
    Running<httplib::Server> srv;
    std::atomic<int> uploads{0};
    srv.server.Get("/b", [](const httplib::Request&, httplib::Response& res) { res.set_content("there", "text/plain"); });
    // The number in the path becomes the status; "other" points at the other server, "loop" at
    // this same path again and anything else at "/b".
    srv.server.Get(R"(/(\d+)/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        const std::string to = req.matches[2];
        res.set_header("Location", to == "other" ? "http://127.0.0.1:" + std::to_string(other.port) + "/b"
                                   : to == "loop" ? "/" + std::string(req.matches[1]) + "/loop"
                                                  : "/b");
    });
    // A POST here is sent on to /up with 307, where uploads counts each body that arrives.
    srv.server.Post("/307/up", [](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", "/up");
    });
    srv.server.Post("/up", [&](const httplib::Request&, httplib::Response& res) {
        ++uploads;
        res.set_content("taken", "text/plain");
    });
    srv.start();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(srv.port);
    // Only 307 and 308 to this server are followed; the relative "/b" comes back as the whole
    // address base + "/b".
    const struct {
        const char* path;
        long status;
        const char* body;      // when followed
        QString location;      // when not
    } rows[] = {
        {"/307/same", 200, "there", {}},
        {"/308/same", 200, "there", {}},
        {"/302/same", 302, "", base + "/b"},
        {"/301/same", 301, "", base + "/b"},
        {"/303/same", 303, "", base + "/b"},
        {"/307/other", 307, "", QStringLiteral("http://127.0.0.1:%1/b").arg(other.port)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        HInternet session = InternetOpen("t", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
        HInternet conn = InternetConnect(session, "127.0.0.1", quint16(srv.port), {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
        HInternet req = HttpOpenRequest(conn, "GET", QString::fromLatin1(r.path), "HTTP/1.1", {}, 0, 0);
        ASSERT_TRUE(HttpSendRequest(req)) << GetLastError();
        QString status, location;
        ASSERT_TRUE(HttpQueryInfo(req, HTTP_QUERY_STATUS_CODE, status));
        EXPECT_EQ(status.toLong(), r.status);
        // A followed redirect ends on a 200 without a Location, so the query fails exactly where
        // no location is expected.
        EXPECT_EQ(HttpQueryInfo(req, HTTP_QUERY_LOCATION, location), !r.location.isEmpty());
        EXPECT_EQ(location, r.location);
        char buffer[64];
        quint32 n = 0;
        QByteArray body;
        while (InternetReadFile(req, buffer, sizeof buffer, n) && n > 0) body.append(buffer, n);
        if (r.status == 200) {
            EXPECT_EQ(body, r.body);
        }
    }
    // A server that sends the request round in circles is given up.
    EXPECT_EQ(get(base + "/307/loop").sendError, inet_err::RedirectFailed);

    // An upload whose body was read from its source once is not sent again.
    HInternet session = InternetOpen("t", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    HInternet conn = InternetConnect(session, "127.0.0.1", quint16(srv.port), {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
    HInternet req = HttpOpenRequest(conn, "POST", "/307/up", "HTTP/1.1", {}, 0, 0);
    const QByteArray payload = "the search";
    bool given = false;
    // The source gives its bytes once and 0 on any later call, so a second sending could not be
    // filled from it.
    ASSERT_TRUE(HttpSendRequestStreamed(req, {}, payload.size(), [&](char* buffer, qint64) -> qint64 {
        if (std::exchange(given, true)) return 0;
        memcpy(buffer, payload.constData(), size_t(payload.size()));
        return payload.size();
    }));
    QString status, location;
    ASSERT_TRUE(HttpQueryInfo(req, HTTP_QUERY_STATUS_CODE, status));
    EXPECT_EQ(status, "307");
    ASSERT_TRUE(HttpQueryInfo(req, HTTP_QUERY_LOCATION, location));
    EXPECT_EQ(location, base + "/up");
    // The 307 and its Location are the answer, and /up never saw the body.
    EXPECT_EQ(uploads, 0);
}

TEST(InetOptions, WrongKindsAreRefused) {
    // Access type 7 is none the client knows, so no session is made.
    HInternet session = InternetOpen("t", 7, {}, {}, 0);
    EXPECT_FALSE(session);
    EXPECT_EQ(GetLastError(), inet_err::InvalidParameter);
    // A proxy session with an empty proxy name is refused too.
    EXPECT_FALSE(InternetOpen("t", INTERNET_OPEN_TYPE_PROXY, "", {}, 0));
    session = InternetOpen("t", INTERNET_OPEN_TYPE_PRECONFIG, {}, {}, 0);
    ASSERT_TRUE(session);
    HInternet conn = InternetConnect(session, "127.0.0.1", 1, {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
    // A username given as a number has the wrong kind for the option, reported as BadOptionLength.
    EXPECT_FALSE(InternetSetOption(conn, INTERNET_OPTION_USERNAME, 5u));
    EXPECT_EQ(GetLastError(), inet_err::BadOptionLength);
    EXPECT_TRUE(InternetSetOption(conn, INTERNET_OPTION_USERNAME, QStringLiteral("u")));
    HInternet req = HttpOpenRequest(conn, "GET", "/", {}, {}, 0, 0);
    QString value;
    // Before a send there is no status to query: IncorrectHandleState.
    EXPECT_FALSE(HttpQueryInfo(req, HTTP_QUERY_STATUS_CODE, value));
    EXPECT_EQ(GetLastError(), inet_err::IncorrectHandleState);
    // A request can only be opened on a connection; a session handle gives IncorrectHandleType.
    EXPECT_FALSE(HttpOpenRequest(session, "GET", "/", {}, {}, 0, 0));
    EXPECT_EQ(GetLastError(), inet_err::IncorrectHandleType);
}

// Certificates made for the test: a CA, a good server certificate for
// 127.0.0.1, one for another host name and an expired one.
class InetTls : public ::testing::Test {
protected:
    // Runs once for the suite; each openssl run works in the temporary folder and counts only if
    // it finished within 20 s with exit code 0.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        auto run = [](const QStringList& args) {
            QProcess p;
            p.setWorkingDirectory(dir->path());
            p.start("openssl", args);
            return p.waitForFinished(20000) && p.exitCode() == 0;
        };
        // P-256 keys written without a passphrase.
        const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        // A self-signed CA valid for 30 days signs each leaf.
        ok = run(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "30", "-subj", "/CN=Test CA"});
        // Writes the subjectAltName into an extension file, makes a key and request, then has the
        // CA sign it for the given days.
        auto leaf = [&](const QString& name, const QString& san, const QString& days) {
            QFile ext(dir->filePath(name + ".ext"));
            ext.open(QIODevice::WriteOnly);
            ext.write(("subjectAltName=" + san + "\n").toUtf8());
            ext.close();
            return run(QStringList{"req"} + ec + QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=x"}) &&
                   run({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                        "-out", name + ".pem", "-days", days, "-extfile", name + ".ext"});
        };
        ok = ok && leaf("good", "IP:127.0.0.1,DNS:localhost", "30") && leaf("wrong", "DNS:elsewhere.example", "30") &&
             leaf("expired", "IP:127.0.0.1", "-1");
    }
    // Deleting the QTemporaryDir removes every file made above.
    static void TearDownTestSuite() { delete dir; }

    // The server lives only for this call; the CA variable is set only around this one get, so an
    // untrusted fetch runs without it.
    Exchange fetch(const QString& name, bool trustCa) {
        Running<httplib::SSLServer> srv(dir->filePath(name + ".pem").toLocal8Bit().constData(),
                                        dir->filePath(name + ".key").toLocal8Bit().constData());
        srv.server.Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
        srv.start();
        if (trustCa) qputenv("TAVREL_TEST_CA_FILE", dir->filePath("ca.pem").toLocal8Bit());
        Exchange ex = get(QStringLiteral("https://127.0.0.1:%1/x").arg(srv.port));
        qunsetenv("TAVREL_TEST_CA_FILE");
        return ex;
    }

    // Static, so every test of the suite shares the files made in SetUpTestSuite.
    static inline QTemporaryDir* dir = nullptr;
    static inline bool ok = false;
};

TEST_F(InetTls, VerificationNamesTheProblem) {
    // Skips rather than fails when the certificates could not be made.
    if (!ok) GTEST_SKIP() << "openssl could not make the test certificates";
    Exchange ex = fetch("good", true);
    ASSERT_TRUE(ex.sent) << ex.sendError;
    EXPECT_EQ(ex.body, "secret");

    struct Row {
        const char* cert;
        bool trust;
        quint32 error;
    } rows[] = {{"wrong", true, inet_err::CertCnInvalid},
                {"expired", true, inet_err::CertDateInvalid},
                {"good", false, inet_err::InvalidCa}};
    for (const Row& r : rows) {
        ex = fetch(r.cert, r.trust);
        EXPECT_FALSE(ex.sent) << r.cert;
        EXPECT_EQ(ex.sendError, r.error) << r.cert;
        // Each of these codes has a message that speaks of the certificate.
        EXPECT_TRUE(FormatMessageFromWinInet(r.error).contains("certificate")) << r.cert;
    }
}

// A server that keeps a request for as long as the test wants.
class HangingServer {
public:
    HangingServer() {
        // holding_ counts the requests inside the handler; each waits up to 30 s for released.
        srv.server.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            ++holding_;
            {
                std::unique_lock lock(m);
                cv.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
            }
            --holding_;
            res.set_content("late", "text/plain");
        });
        srv.start();
    }
    // Releases the handlers before any member goes; srv, declared last, is destroyed first and
    // joins its thread while m and cv still exist.
    ~HangingServer() {
        {
            std::lock_guard lock(m);
            released = true;
        }
        cv.notify_all();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/hang").arg(srv.port); }
    // Requests it has and has not answered yet.
    int holding() const { return holding_; }

private:
    std::atomic<int> holding_{0};
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    Running<httplib::Server> srv;
};

class RestoredPolicy {
public:
    // Installs p and keeps the policy that setRequestWaitPolicy hands back, so the destructor puts
    // it back for the next test.
    explicit RestoredPolicy(RequestWaitPolicy p) : previous_(setRequestWaitPolicy(std::move(p))) {}
    ~RestoredPolicy() { setRequestWaitPolicy(std::move(previous_)); }

private:
    RequestWaitPolicy previous_;
};

// The service's wait: its timers run while the server says nothing, they can
// tell that they run inside the wait, and a stop cuts the request short: at
// the first look after it, while the server still holds the request (neither
// its answer nor the time-out ended the wait).
TEST(InetWait, AHungRequestServesEventsAndIsCutShortOnRequest) {
    HangingServer server;
    bool stop = false;
    // Same shape as the service's wait: the check reads stop, which only the timer sets.
    RestoredPolicy policy({true, [&] { return stop; }});
    int ticks = 0;
    int ticksAtStop = 0;
    bool insideWait = false;
    QTimer timer;
    // Stop is set only after three ticks and once the server holds the request, so it lands while
    // the request is really out.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        insideWait = requestWaiting();
        ++ticks;
        if (!stop && ticks >= 3 && server.holding() == 1) {
            stop = true;
            ticksAtStop = ticks;
        }
    });
    timer.start(50);
    // Thirty seconds of time-out, so neither the time-out nor the server's 30 s hold can be what
    // ends this wait.
    const Exchange ex = get(server.url(), "HTTP/1.1", 30000);
    EXPECT_FALSE(ex.sent);
    EXPECT_EQ(ex.sendError, inet_err::OperationCancelled);
    EXPECT_GE(ticksAtStop, 3);
    // Equal counts show the wait returned at its first look after stop, before the timer fired
    // again.
    EXPECT_EQ(ticks, ticksAtStop) << "no event served after the stop";
    EXPECT_TRUE(insideWait);
    // Outside a request requestWaiting reports false again.
    EXPECT_FALSE(requestWaiting());
    EXPECT_EQ(server.holding(), 1) << "the server still holds the request";
}

// The client keeps its plain wait: nothing of its own runs inside a request.
TEST(InetWait, WithoutServingNoEventRunsInsideARequest) {
    HangingServer server;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Served events would fire this 10 ms timer about a hundred times during the one-second
    // time-out below.
    timer.start(10);
    const Exchange ex = get(server.url(), "HTTP/1.1", 1000);
    EXPECT_EQ(ex.sendError, inet_err::Timeout);
    EXPECT_EQ(ticks, 0);
}
