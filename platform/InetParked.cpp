// Requests whose bodies wait beside each other: each request of a body run
// beside requests goes into the thread's one shared transfer handle, driven
// by the event loop (a notifier per socket, a timer for curl's own), while
// the body's stack is set aside. The body goes on once its transfer has
// ended, a bound of its reply has passed, or the wait policy's stop cut it.
#include "platform/Fiber.h"
#include "platform/InetTransfer.h"
#include "platform/StackAwareApplication.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <memory>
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
constexpr long kKeptConnections = 8;
// A server gets one request at a time on one kept connection (its cost is in
// its connections), as long as that request goes on apace: one that has
// taken longer than this lets the next go out beside it, on a connection of
// its own, up to a few. The others wait their turn here, their bounds not yet
// running: the service's own queue is no wait for the server.
constexpr qint64 kSlowAfterMs = 2000;
constexpr int kMostConnectionsPerServer = 8;

class ParkedTransfers : public QObject {
public:
    static ParkedTransfers* instance();

    CURLcode park(CURL* easy, TransferWatch& watch, const RequestWaitPolicy& rule, const RequestObserver& observer);
    void run(std::function<void()> body);
    int waiting() const { return int(parked_.size() + ready_.size()); }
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
        bool queued = false;  // waiting for its turn, not yet in the transfer handle
        CURLcode result = CURLE_OK;
        qint64 reportedAt = 0;
    };
    struct Sockets {
        QPointer<QSocketNotifier> read, write;
    };

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*);
    static int onTimer(CURLM*, long timeoutMs, void* self);
    void watchSocket(curl_socket_t socket, int what);
    void drive(curl_socket_t socket, int flags);
    void collectDone();
    void dispatch(Parked* parked);
    // Sends the next request of a server whose requests out are all slow.
    void dispatchBeside(const QString& server);
    void end(Parked* parked, CURLcode result);
    void watch();
    void resumeReady();
    void resume(Fiber* fiber);

    CURLM* multi_ = nullptr;
    QTimer curlTimer_, watchTimer_, resumeTimer_;
    std::map<curl_socket_t, Sockets> sockets_;
    std::list<Parked*> parked_;  // queued or in the transfer handle
    std::map<QString, int> active_;  // transfers in the handle, by server
    std::deque<Fiber*> ready_;
    std::vector<std::unique_ptr<Fiber>> bodies_;  // every body not yet ended
    bool finishing_ = false;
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
    connect(&curlTimer_, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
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
    QTimer& timer = static_cast<ParkedTransfers*>(self)->curlTimer_;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void ParkedTransfers::watchSocket(curl_socket_t socket, int what) {
    auto drop = [](QPointer<QSocketNotifier>& n) {
        if (!n) return;
        n->setEnabled(false);
        n->deleteLater();  // it may be the one whose signal runs now
        n = nullptr;
    };
    Sockets& s = sockets_[socket];
    if (what == CURL_POLL_REMOVE) {
        drop(s.read);
        drop(s.write);
        sockets_.erase(socket);
        return;
    }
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
    want(s.read, QSocketNotifier::Read, CURL_CSELECT_IN, what & CURL_POLL_IN);
    want(s.write, QSocketNotifier::Write, CURL_CSELECT_OUT, what & CURL_POLL_OUT);
}

void ParkedTransfers::drive(curl_socket_t socket, int flags) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, flags, &running);
    collectDone();
}

void ParkedTransfers::collectDone() {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        const auto it = std::find_if(parked_.begin(), parked_.end(), [&](const Parked* p) { return p->easy == msg->easy_handle; });
        if (it != parked_.end()) end(*it, msg->data.result);
    }
}

void ParkedTransfers::dispatch(Parked* parked) {
    parked->queued = false;
    // Its bounds count from here, where it goes out to the server.
    parked->watch->start(parked->watch->uploading());
    if (curl_multi_add_handle(multi_, parked->easy) != CURLM_OK) {
        parked->queued = true;  // never in the handle
        end(parked, CURLE_OUT_OF_MEMORY);
        return;
    }
    ++active_[parked->server];
}

void ParkedTransfers::end(Parked* parked, CURLcode result) {
    const bool wasActive = !parked->queued;
    if (wasActive) {
        curl_multi_remove_handle(multi_, parked->easy);
        if (--active_[parked->server] <= 0) active_.erase(parked->server);
    }
    parked->result = result;
    parked_.remove(parked);
    ready_.push_back(parked->fiber);
    if (parked_.empty()) watchTimer_.stop();
    if (!resumeTimer_.isActive()) resumeTimer_.start(0);
    if (!wasActive || finishing_) return;
    // The next of that server's requests takes its place, in the order they came.
    if (active_.count(parked->server) > 0) return;
    const auto next = std::find_if(parked_.begin(), parked_.end(),
                                   [&](const Parked* p) { return p->queued && p->server == parked->server; });
    if (next != parked_.end()) dispatch(*next);
}

void ParkedTransfers::dispatchBeside(const QString& server) {
    int out = 0;
    Parked* next = nullptr;
    for (Parked* p : parked_) {
        if (p->server != server) continue;
        if (!p->queued) {
            if (p->watch->elapsedMs() < kSlowAfterMs) return;  // one goes on apace: the others wait for it
            ++out;
        } else if (!next) {
            next = p;
        }
    }
    if (next && out < kMostConnectionsPerServer) dispatch(next);
}

void ParkedTransfers::watch() {
    // The list may change under the calls below (an observer serves events).
    const std::vector<Parked*> now(parked_.begin(), parked_.end());
    auto stillParked = [this](Parked* p) { return std::find(parked_.begin(), parked_.end(), p) != parked_.end(); };
    for (Parked* p : now) {
        if (!stillParked(p)) continue;
        if (finishing_ || (p->rule.cancelled && p->rule.cancelled()))
            end(p, CURLE_ABORTED_BY_CALLBACK);
        else if (!p->queued && p->watch->pastBound())
            end(p, CURLE_OPERATION_TIMEDOUT);
    }
    for (const auto& entry : std::map<QString, int>(active_)) dispatchBeside(entry.first);
    // Observers write where the user sees them: never inside another wait.
    if (requestWaiting()) return;
    for (Parked* p : now) {
        if (!stillParked(p) || p->queued || !p->observer || p->watch->elapsedMs() - p->reportedAt < kProgressEveryMs)
            continue;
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
    if (!fiber->finished()) return;
    const auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& b) { return b.get() == fiber; });
    if (it != bodies_.end()) bodies_.erase(it);
}

CURLcode ParkedTransfers::park(CURL* easy, TransferWatch& watch, const RequestWaitPolicy& rule,
                               const RequestObserver& observer) {
    if (finishing_ || (rule.cancelled && rule.cancelled())) return CURLE_ABORTED_BY_CALLBACK;
    Parked parked{easy, Fiber::current(), &watch, rule, observer,
                  watch.host + QLatin1Char(':') + QString::number(watch.port), true};
    parked_.push_back(&parked);
    if (!watchTimer_.isActive()) watchTimer_.start();
    if (active_.count(parked.server) == 0) dispatch(&parked);
    Fiber::suspend();  // until end() has made it ready and the loop resumed it
    return parked.result;
}

void ParkedTransfers::run(std::function<void()> body) {
    bodies_.push_back(std::make_unique<Fiber>(std::move(body)));
    resume(bodies_.back().get());
}

void ParkedTransfers::finishAll() {
    finishing_ = true;
    while (!parked_.empty() || !ready_.empty()) {
        while (!parked_.empty()) end(parked_.front(), CURLE_ABORTED_BY_CALLBACK);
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

void finishBodiesAwaitingReplies() {
    if (ParkedTransfers* driver = ParkedTransfers::instance()) driver->finishAll();
}

}  // namespace platform
