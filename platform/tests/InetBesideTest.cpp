// Requests of bodies run beside each other (each on a stack of its own), and
// the bounds of a reply beyond its silence: a server that trickles, streams
// without end or says nothing is waited on within a bound, and held in memory
// within a size, whether the request waits in place or beside the others.
#include "platform/Fiber.h"
#include "platform/Inet.h"
#include "platform/InetWait.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace platform;
using namespace platform::inet;

namespace {

// A loopback server whose replies end as the test wants: at once, when the
// test releases them, never (slowly or fast), or without a word.
class SpoilingServer {
public:
    SpoilingServer() {
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
        server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            ++held_;
            waitForRelease();
            res.set_content("late", "text/plain");
        });
        server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            waitForRelease();
            res.set_content("too late", "text/plain");
        });
        auto stream = [this](std::chrono::milliseconds every, std::size_t piece) {
            return [this, every, piece](const httplib::Request&, httplib::Response& res) {
                res.set_chunked_content_provider("text/plain", [this, every, piece](size_t, httplib::DataSink& sink) {
                    if (stopped_ || !sink.is_writable()) return false;
                    std::this_thread::sleep_for(every);
                    const std::string bytes(piece, 'x');
                    return sink.write(bytes.data(), bytes.size());
                });
            };
        };
        server_.Get("/trickle", stream(std::chrono::milliseconds(50), 8));
        server_.Get("/endless", stream(std::chrono::milliseconds(0), 65536));
        // No connection is kept between requests, so the server stops at once.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~SpoilingServer() {
        stopped_ = true;
        release();
        server_.stop();
        thread_.join();
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    int held() const { return held_; }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        released.notify_all();
    }

private:
    void waitForRelease() {
        std::unique_lock lock(mutex_);
        released.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> held_{0};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable released;
    bool released_ = false;
};

struct Reply {
    bool sent = false;
    quint32 error = 0;
    QString overrun;
    QByteArray body;
    bool readOk = false;
    quint32 readError = 0;
};

Reply fetch(const QString& url, const ReplyBounds& bounds = {}, quint32 timeoutMs = 20000) {
    Reply r;
    HInternet session = InternetOpen("Sorvex Tavrel test", INTERNET_OPEN_TYPE_DIRECT, {}, {}, 0);
    InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, timeoutMs);
    URL_COMPONENTS parts;
    InternetCrackUrl(url, 0, parts);
    HInternet connection = InternetConnect(session, parts.hostName, parts.port, {}, {}, INTERNET_SERVICE_HTTP, 0, 0);
    HInternet request = HttpOpenRequest(connection, "GET", parts.urlPath, "HTTP/1.1", {}, 0, 0);
    InternetSetReplyBounds(request, bounds);
    r.sent = HttpSendRequest(request);
    r.error = GetLastError();
    r.overrun = InternetReplyOverrun(request);
    if (!r.sent) return r;
    char buffer[4096];
    quint32 n = 0;
    while ((r.readOk = InternetReadFile(request, buffer, sizeof buffer, n)) && n > 0) r.body.append(buffer, n);
    r.readError = GetLastError();
    return r;
}

// The service's wait: events are served, and a stop cuts a request short.
class ServedWait {
public:
    ServedWait() : previous_(setRequestWaitPolicy({true, [this] { return stop; }})) {}
    ~ServedWait() { setRequestWaitPolicy(std::move(previous_)); }
    bool stop = false;

private:
    RequestWaitPolicy previous_;
};

TEST(RequestsBeside, OneBodysWaitHoldsNoOtherBody) {
    SpoilingServer server;
    ServedWait wait;
    Reply heldReply, okReply;
    bool heldDone = false, okDone = false;
    runBesideRequests([&] {
        heldReply = fetch(server.url("/held"));
        heldDone = true;
    });
    // Its request is out: the caller goes on while it waits.
    EXPECT_FALSE(heldDone);
    EXPECT_EQ(bodiesAwaitingReplies(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.held() == 1; }));

    runBesideRequests([&] {
        okReply = fetch(server.url("/ok"));
        okDone = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return okDone; }));
    EXPECT_EQ(okReply.body, "fine");
    EXPECT_FALSE(heldDone) << "the first body still waits for its reply";

    server.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return heldDone; }));
    EXPECT_EQ(heldReply.body, "late");
    EXPECT_EQ(bodiesAwaitingReplies(), 0);
}

// Where an event is being delivered on the body's own stack (a wait of its
// own that serves the loop), its request waits in place: the loop's own
// bookkeeping unwinds in the order it was made.
TEST(RequestsBeside, ARequestInsideAnEventOfTheBodyWaitsInPlace) {
    SpoilingServer server;
    ServedWait wait;
    Reply reply;
    bool done = false;
    runBesideRequests([&] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            reply = fetch(server.url("/ok"));
            loop.quit();
        });
        loop.exec();
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(reply.body, "fine");
}

// A shut-down ends every body that waits: its request fails as cut short,
// a further request of it fails at once, and it runs to its end.
TEST(RequestsBeside, FinishingCutsEveryWaitAndRunsTheBodiesToTheirEnd) {
    SpoilingServer server;
    ServedWait wait;
    Reply first, second;
    bool done = false;
    runBesideRequests([&] {
        first = fetch(server.url("/held"));
        second = fetch(server.url("/ok"));
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.held() == 1; }));
    finishBodiesAwaitingReplies();
    EXPECT_TRUE(done);
    EXPECT_EQ(first.error, inet_err::OperationCancelled);
    EXPECT_EQ(second.error, inet_err::OperationCancelled);
    EXPECT_EQ(bodiesAwaitingReplies(), 0);
}

// A body's requests go out whatever the clock does between two of its
// readings: a timer curl asks for "now" is set for now, never for a moment
// already gone by the time it is set (the event loop starts no such timer,
// and the request would wait for a reply it never asked for). The child's
// clock moves on at every reading, as a loaded machine's does now and then.
TEST(RequestsBeside, EachRequestGoesOutWhenTheClockMovesBetweenTwoReadings) {
    SpoilingServer server;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", QCoreApplication::applicationDirPath() + "/tavrel-test-clockstep.so");
    child.setProcessEnvironment(environment);
    child.start(testsupport::binPath("tavrel-test-parked"), {server.url("/ok"), "20"});
    ASSERT_TRUE(child.waitForStarted()) << qPrintable(child.errorString());
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray errors = child.readAllStandardError();
    ASSERT_TRUE(ended) << "a request waits for ever: " << errors.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(child.readAllStandardOutput().trimmed().toStdString(), "20 replies");
}

// A server that notes how many of its requests are under way at once, on
// how many connections, and when each came; a held one waits for release.
class CountingServer {
public:
    CountingServer() {
        auto note = [this](const httplib::Request& req) {
            const std::lock_guard lock(mutex_);
            arrivals_.push_back(clock_.elapsed());
            ports_.insert(req.remote_port);
            most_ = std::max(most_, ++under_way_);
        };
        server_.Get("/short", [this, note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            done();
            res.set_content("short", "text/plain");
        });
        server_.Get("/held", [this, note](const httplib::Request& req, httplib::Response& res) {
            note(req);
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(60), [this] { return release_; });
            lock.unlock();
            done();
            res.set_content("held", "text/plain");
        });
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server_.set_keep_alive_max_count(1000);
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_timeout(1);  // so that it stops at once at the end of the test
        clock_.start();
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~CountingServer() {
        release();
        server_.stop();
        thread_.join();
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    int mostAtOnce() const {
        const std::lock_guard lock(mutex_);
        return most_;
    }
    int connections() const {
        const std::lock_guard lock(mutex_);
        return int(ports_.size());
    }
    std::vector<qint64> arrivals() const {
        const std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    void done() {
        const std::lock_guard lock(mutex_);
        --under_way_;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    QElapsedTimer clock_;
    int under_way_ = 0, most_ = 0;
    std::set<int> ports_;
    std::vector<qint64> arrivals_;
};

// Many bodies' short requests to one server: two go out at a time, each on
// a connection kept for the next, so the server sees two connections.
TEST(RequestLine, AServerGetsTwoRequestsAtATimeOnKeptConnections) {
    CountingServer server;
    ServedWait wait;
    int done = 0;
    for (int i = 0; i < 12; ++i)
        runBesideRequests([&] {
            const Reply reply = fetch(server.url("/short"));
            EXPECT_EQ(reply.body, "short");
            ++done;
        });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done == 12; }, 30000));
    EXPECT_EQ(server.mostAtOnce(), 2);
    EXPECT_EQ(server.connections(), 2);
}

// Requests that all take long: once every request out has taken over two
// seconds, one more goes out beside them, up to eight; the rest wait their
// turn.
TEST(RequestLine, OneMoreGoesBesideSlowRequestsUpToEight) {
    CountingServer server;
    ServedWait wait;
    int done = 0;
    for (int i = 0; i < 10; ++i)
        runBesideRequests([&] {
            fetch(server.url("/held"), {}, 120000);
            ++done;
        });
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.arrivals().size() == 8; }, 60000))
        << server.arrivals().size() << " requests out";
    EXPECT_FALSE(testsupport::waitUntil([&] { return server.arrivals().size() > 8; }, 3000));
    const std::vector<qint64> at = server.arrivals();
    // Two at once, then each of the others only once those out were slow.
    EXPECT_LT(at[1] - at[0], 1500);
    for (std::size_t i = 2; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 1900) << i;
    server.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done == 10; }, 30000));
}

// The bounds hold whether the request waits in place or beside the others.
struct BoundCase {
    const char* name;
    const char* path;
    ReplyBounds bounds;
    bool sent;          // the send succeeded (the read then says the rest)
    quint32 error;      // of the send, or of the read
    const char* overrun;
    qint64 bodyBytes;   // held, -1: not looked at
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ReplyBoundsTest : public ::testing::TestWithParam<std::tuple<BoundCase, bool>> {};

TEST_P(ReplyBoundsTest, EndTheExchangeWithTheReason) {
    const auto& [c, beside] = GetParam();
    SpoilingServer server;
    ServedWait wait;
    Reply reply;
    bool done = false;
    auto body = [&] {
        reply = fetch(server.url(c.path), c.bounds);
        done = true;
    };
    if (beside)
        runBesideRequests(body);
    else
        body();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, 20000));
    server.release();
    EXPECT_EQ(reply.sent, c.sent);
    EXPECT_EQ(c.sent ? reply.readError : reply.error, c.error);
    if (*c.overrun) {
        EXPECT_TRUE(reply.overrun.startsWith(QString::fromLatin1(c.overrun))) << qPrintable(reply.overrun);
    } else {
        EXPECT_TRUE(reply.overrun.isEmpty()) << qPrintable(reply.overrun);
    }
    if (c.bodyBytes >= 0) {
        EXPECT_EQ(reply.body.size(), c.bodyBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ReplyBoundsTest,
    ::testing::Combine(
        ::testing::Values(BoundCase{"Trickle", "/trickle", {300, 0, 0, 0}, false, inet_err::Timeout,
                                    "no whole reply within 0.3 s, ", 0},
                          BoundCase{"Silent", "/silent", {0, 300, 0, 0}, false, inet_err::Timeout,
                                    "no reply within 0.3 s", 0},
                          BoundCase{"EndlessPastItsSize", "/endless", {0, 0, 1 << 20, 0}, true,
                                    inet_err::ExtendedError, "", 0},
                          BoundCase{"EndlessKeptInPart", "/endless", {500, 0, 0, 1000}, false, inet_err::Timeout,
                                    "no whole reply within 0.5 s", 0},
                          BoundCase{"WithinItsBounds", "/ok", {2000, 1000, 100, 0}, true, 0, "", 4}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Beside" : "InPlace");
    });

}  // namespace
