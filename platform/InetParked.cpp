// Requests whose bodies wait beside each other: each request of a body run
// beside requests goes into the thread's one shared transfer handle, driven
// by the event loop (a notifier per socket, a timer for curl's own), while
// the body's stack is set aside. The body goes on once its transfer has
// ended, a bound of its reply has passed, or the wait policy's stop cut it.
#include "platform/Fiber.h"
#include "platform/InetTransfer.h"
#include "platform/StackAwareApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

// How often the parked requests' stops and bounds are looked at, and how
// often their bodies' observers hear of them.
constexpr int kWatchEveryMs = 100;
constexpr qint64 kProgressEveryMs = 1000;
// A stack that serves a wait holds its events back from the bodies: they
// look again shortly.
constexpr int kResumeAgainMs = 10;
// A server gets two requests at a time, each on a kept connection (its cost
// is in its connections), as long as they go on apace: while one request
// waits for its reply the other is read or sent, so the jobs' many short
// requests are not paced by one round trip each. When every request out has
// taken longer than kSlowAfterMs, the next goes out beside them, on a
// connection of its own, up to a few. The others wait their turn here, their
// bounds not yet running: the service's own queue is no wait for the server.
constexpr std::size_t kAtOncePerServer = 2;
constexpr qint64 kSlowAfterMs = 2000;
constexpr int kMostConnectionsPerServer = 8;
// So many bodies waiting for servers that answer apace keep those servers
// and this thread busy: a body started now would only join a line.
constexpr std::size_t kBusyWithBodies = 8;

class ParkedTransfers : public QObject {
public:
    static ParkedTransfers* instance();

    CURLcode park(CURL* easy, TransferWatch& watch, const RequestWaitPolicy& rule, const RequestObserver& observer);
    void run(std::function<void()> body);
    int waiting() const { return int(parkedCount_ + ready_.size()); }
    bool busy() const;
    void finishAll();
    ~ParkedTransfers() override;

private:
    explicit ParkedTransfers(QObject* parent);

    // One parked request; it lives on its body's stack, set aside meanwhile.
    struct Parked {
        CURL* easy;
        Fiber* fiber;
        TransferWatch* watch;
        RequestWaitPolicy rule;
        RequestObserver observer;
        QString server;       // "host:port"
        bool queued = true;   // waiting for its turn, not yet in the transfer handle
        bool ended = false;   // made ready; its body not yet resumed
        CURLcode result = CURLE_OK;
        qint64 reportedAt = 0;
        std::list<Parked*>::iterator place;  // in its server's line, or among its requests out
    };
    // A server's requests: those out, and those waiting their turn in the
    // order they came. Every step on them costs the same however many wait,
    // so thousands of jobs waiting for one server cost the loop no more than a few.
    struct Server {
        std::list<Parked*> line, out;
    };
    struct Sockets {
        QPointer<QSocketNotifier> read, write;
    };

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int onTimer(CURLM*, long timeoutMs, void* self);
    void wantTimeout(long timeoutMs);
    void curlTimerDue();
    void watchSocket(curl_socket_t socket, int what);
    void drive(curl_socket_t socket, int flags);
    void collectDone();
    void dispatch(Parked* parked);
    // Sends the next request of a server whose requests out are all slow.
    void dispatchBeside(Server& server);
    void end(Parked* parked, CURLcode result);
    void watch();
    void cutOrBound(Parked* parked);
    void reportProgress();
    void resumeReady();
    void resume(Fiber* fiber);

    CURLM* multi_ = nullptr;
    QTimer curlTimer_, watchTimer_, resumeTimer_;
    // curl asks for its timer at nearly every step of a transfer: the time it
    // asked for last, and the time the timer is set for (no later).
    QElapsedTimer clock_;
    std::optional<qint64> curlDue_;
    qint64 armedDue_ = 0;
    std::map<curl_socket_t, Sockets> sockets_;
    std::map<QString, Server> servers_;  // one entry per server ever asked: a handful
    std::unordered_map<CURL*, Parked*> out_;  // the requests in the transfer handle
    std::size_t parkedCount_ = 0;             // queued or out
    std::deque<Fiber*> ready_;
    std::unordered_map<Fiber*, std::unique_ptr<Fiber>> bodies_;  // every body not yet ended
    bool finishing_ = false;
    bool sentOn_ = false;  // a request went into the transfer handle since curl last looked
};

ParkedTransfers* ParkedTransfers::instance() {
    thread_local QPointer<ParkedTransfers> driver;
    if (!driver && QCoreApplication::instance()) driver = new ParkedTransfers(QCoreApplication::instance());
    return driver.data();
}

ParkedTransfers::ParkedTransfers(QObject* parent) : QObject(parent) {
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kKeptConnections);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &ParkedTransfers::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &ParkedTransfers::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    curlTimer_.setSingleShot(true);
    clock_.start();
    connect(&curlTimer_, &QTimer::timeout, this, [this] { curlTimerDue(); });
    watchTimer_.setInterval(kWatchEveryMs);
    connect(&watchTimer_, &QTimer::timeout, this, [this] { watch(); });
    resumeTimer_.setSingleShot(true);
    connect(&resumeTimer_, &QTimer::timeout, this, [this] { resumeReady(); });
}

ParkedTransfers::~ParkedTransfers() {
    // What the bodies hold is given back before the program ends.
    finishAll();
    curl_multi_cleanup(multi_);
}

int ParkedTransfers::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<ParkedTransfers*>(self)->watchSocket(socket, what);
    return 0;
}

int ParkedTransfers::onTimer(CURLM*, long timeoutMs, void* self) {
    // Never drives the transfers from inside curl: the timer does.
    static_cast<ParkedTransfers*>(self)->wantTimeout(timeoutMs);
    return 0;
}

void ParkedTransfers::wantTimeout(long timeoutMs) {
    if (timeoutMs < 0) {
        curlDue_.reset();
        curlTimer_.stop();
        return;
    }
    // One reading of the clock: a second one may lie a millisecond on, and
    // a timer set for a moment gone is never started (the request would
    // wait for ever).
    const qint64 now = clock_.elapsed();
    const long timeout = std::min<long>(timeoutMs, 24L * 3600 * 1000);
    const qint64 due = now + timeout;
    curlDue_ = due;
    // A timer set for no later stays as it is: when it comes it is set again
    // for what curl asked last (curlTimerDue). Starting it anew at each ask
    // cost more than many of the steps curl asked for it in.
    if (curlTimer_.isActive() && armedDue_ <= due) return;
    armedDue_ = due;
    curlTimer_.start(int(timeout));
}

void ParkedTransfers::curlTimerDue() {
    if (!curlDue_) return;
    // curl tells only a change of its next time: one it asked for after the
    // timer was set comes by this timer, set again for it.
    if (const qint64 left = *curlDue_ - clock_.elapsed(); left > 0) {
        armedDue_ = *curlDue_;
        curlTimer_.start(int(left));
        return;
    }
    curlDue_.reset();
    drive(CURL_SOCKET_TIMEOUT, 0);
    // curl calls back only when its next time differs from the one it told
    // last; a timer that came a little before that time (clocks differ by
    // parts of a millisecond) found nothing due, and curl said nothing more.
    // Its next time is asked for, so that no transfer waits for a socket.
    if (!curlTimer_.isActive()) {
        long next = -1;
        if (curl_multi_timeout(multi_, &next) == CURLM_OK && next >= 0) wantTimeout(std::max(next, 1L));
    }
}

void ParkedTransfers::watchSocket(curl_socket_t socket, int what) {
    // A socket curl lets go of is mostly a kept connection between two
    // requests: its notifiers are turned off, not deleted, and serve it (or
    // the next socket under its number) when curl asks again. Off, they
    // watch nothing, whatever becomes of the number meanwhile.
    Sockets& s = sockets_[socket];
    auto want = [this, socket](QPointer<QSocketNotifier>& n, QSocketNotifier::Type type, int flag, bool on) {
        if (!on) {
            if (n) n->setEnabled(false);
            return;
        }
        if (!n) {
            n = new QSocketNotifier(qintptr(socket), type, this);
            connect(n.data(), &QSocketNotifier::activated, this, [this, socket, flag] { drive(socket, flag); });
        }
        n->setEnabled(true);
    };
    const bool remove = what == CURL_POLL_REMOVE;
    want(s.read, QSocketNotifier::Read, CURL_CSELECT_IN, !remove && (what & CURL_POLL_IN));
    want(s.write, QSocketNotifier::Write, CURL_CSELECT_OUT, !remove && (what & CURL_POLL_OUT));
}

void ParkedTransfers::drive(curl_socket_t socket, int flags) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, flags, &running);
    collectDone();
    // A request that took the place of one that ended goes out now, not
    // after a turn of a loop that thousands of jobs' events fill.
    while (std::exchange(sentOn_, false)) {
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
        collectDone();
    }
}

void ParkedTransfers::collectDone() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        const auto it = out_.find(msg->easy_handle);
        if (it != out_.end()) end(it->second, msg->data.result);
    }
}

void ParkedTransfers::dispatch(Parked* parked) {
    Server& server = servers_[parked->server];
    server.line.erase(parked->place);
    parked->place = server.out.insert(server.out.end(), parked);
    parked->queued = false;
    // Its bounds count from here, where it goes out to the server.
    parked->watch->start(parked->watch->uploading());
    if (curl_multi_add_handle(multi_, parked->easy) != CURLM_OK) {
        end(parked, CURLE_OUT_OF_MEMORY);
        return;
    }
    out_.emplace(parked->easy, parked);
    sentOn_ = true;
}

void ParkedTransfers::end(Parked* parked, CURLcode result) {
    Server& server = servers_[parked->server];
    if (out_.erase(parked->easy) > 0) curl_multi_remove_handle(multi_, parked->easy);
    (parked->queued ? server.line : server.out).erase(parked->place);
    --parkedCount_;
    parked->result = result;
    parked->ended = true;
    ready_.push_back(parked->fiber);
    if (parkedCount_ == 0) watchTimer_.stop();
    if (!resumeTimer_.isActive()) resumeTimer_.start(0);
    if (finishing_) return;
    // The next of that server's requests takes its place, in the order they came.
    while (server.out.size() < kAtOncePerServer && !server.line.empty()) dispatch(server.line.front());
}

void ParkedTransfers::dispatchBeside(Server& server) {
    if (server.line.empty() || server.out.empty() || server.out.size() >= std::size_t(kMostConnectionsPerServer)) return;
    for (const Parked* p : server.out)
        if (p->watch->elapsedMs() < kSlowAfterMs) return;  // one goes on apace: the others wait for it
    dispatch(server.line.front());
}

bool ParkedTransfers::busy() const {
    std::size_t bodies = ready_.size();
    for (const auto& entry : servers_) {
        const Server& server = entry.second;
        // A server whose oldest request out has taken long may hang: what
        // waits for it keeps nobody busy, and must hold nothing else back.
        if (server.out.empty() || server.out.front()->watch->elapsedMs() >= kSlowAfterMs) continue;
        bodies += server.out.size() + server.line.size();
    }
    return bodies >= kBusyWithBodies;
}

void ParkedTransfers::cutOrBound(Parked* p) {
    if (p->ended) return;
    if (finishing_ || (p->rule.cancelled && p->rule.cancelled()))
        end(p, CURLE_ABORTED_BY_CALLBACK);
    else if (!p->queued && p->watch->pastBound())
        end(p, CURLE_OPERATION_TIMEDOUT);
}

void ParkedTransfers::watch() {
    // None of the calls here serves events or resumes a body: each parked
    // request stays where it is until it is ended, and the ended ones only
    // become ready.
    for (auto& entry : servers_) {
        Server& server = entry.second;
        // The one ended may send the next: each looks at the lists as they were.
        const std::vector<Parked*> line(server.line.begin(), server.line.end());
        const std::vector<Parked*> out(server.out.begin(), server.out.end());
        for (Parked* p : line) cutOrBound(p);
        for (Parked* p : out) cutOrBound(p);
        dispatchBeside(server);
    }
    reportProgress();
}

void ParkedTransfers::reportProgress() {
    // Observers write where the user sees them: never inside another wait.
    if (requestWaiting()) return;
    // An observer may serve events, which may end or start transfers: each
    // is looked up again before it is told.
    std::vector<CURL*> out;
    out.reserve(out_.size());
    for (const auto& entry : out_) out.push_back(entry.first);
    for (CURL* easy : out) {
        const auto it = out_.find(easy);
        if (it == out_.end()) continue;
        Parked* p = it->second;
        if (!p->observer || p->watch->elapsedMs() - p->reportedAt < kProgressEveryMs) continue;
        p->reportedAt = p->watch->elapsedMs();
        const RequestObserver observer = p->observer;  // the body may be resumed meanwhile
        observer(p->watch->progress(RequestProgress::Phase::Waiting));
    }
}

void ParkedTransfers::resumeReady() {
    while (!ready_.empty()) {
        // A wait that serves events on this stack holds the bodies back, as
        // it holds back the jobs' ticks.
        if (requestWaiting()) {
            resumeTimer_.start(kResumeAgainMs);
            return;
        }
        Fiber* fiber = ready_.front();
        ready_.pop_front();
        resume(fiber);
    }
}

void ParkedTransfers::resume(Fiber* fiber) {
    fiber->resume();
    if (fiber->finished()) bodies_.erase(fiber);
}

CURLcode ParkedTransfers::park(CURL* easy, TransferWatch& watch, const RequestWaitPolicy& rule,
                               const RequestObserver& observer) {
    if (finishing_ || (rule.cancelled && rule.cancelled())) return CURLE_ABORTED_BY_CALLBACK;
    Parked parked{easy, Fiber::current(), &watch, rule, observer,
                  watch.host + QLatin1Char(':') + QString::number(watch.port), true, false, CURLE_OK, 0, {}};
    Server& server = servers_[parked.server];
    parked.place = server.line.insert(server.line.end(), &parked);
    ++parkedCount_;
    if (!watchTimer_.isActive()) watchTimer_.start();
    if (server.out.size() < kAtOncePerServer) dispatch(server.line.front());
    Fiber::suspend();  // until end() has made it ready and the loop resumed it
    return parked.result;
}

void ParkedTransfers::run(std::function<void()> body) {
    auto fiber = std::make_unique<Fiber>(std::move(body));
    Fiber* running = fiber.get();
    bodies_.emplace(running, std::move(fiber));
    resume(running);
}

void ParkedTransfers::finishAll() {
    finishing_ = true;
    while (parkedCount_ > 0 || !ready_.empty()) {
        for (auto& entry : servers_) {
            Server& server = entry.second;
            while (!server.out.empty()) end(server.out.front(), CURLE_ABORTED_BY_CALLBACK);
            while (!server.line.empty()) end(server.line.front(), CURLE_ABORTED_BY_CALLBACK);
        }
        while (!ready_.empty()) {
            Fiber* fiber = ready_.front();
            ready_.pop_front();
            resume(fiber);
        }
    }
    resumeTimer_.stop();
    finishing_ = false;
}

}  // namespace

bool mayParkTransfer(const RequestWaitPolicy& rule) {
    const StackLocals& here = stackLocals();
    return Fiber::current() && rule.serveEvents && here.servedWaits == 0 && here.eventDeliveries == 0 &&
           eventDeliveriesCounted() && ParkedTransfers::instance();
}

CURLcode parkTransfer(CURL* easy, TransferWatch& watch, const RequestWaitPolicy& rule, const RequestObserver& observer) {
    return ParkedTransfers::instance()->park(easy, watch, rule, observer);
}

void runBesideRequests(std::function<void()> body) {
    if (ParkedTransfers* driver = ParkedTransfers::instance())
        driver->run(std::move(body));
    else
        body();
}

int bodiesAwaitingReplies() {
    ParkedTransfers* driver = ParkedTransfers::instance();
    return driver ? driver->waiting() : 0;
}

bool bodiesKeepServersBusy() {
    ParkedTransfers* driver = ParkedTransfers::instance();
    return driver && driver->busy();
}

void finishBodiesAwaitingReplies() {
    if (ParkedTransfers* driver = ParkedTransfers::instance()) driver->finishAll();
}

}  // namespace platform
