#include "platform/InetTransfer.h"

#include "platform/InetWait.h"

#include <QCoreApplication>
#include <QLocale>

#include <memory>
#include <vector>

namespace platform {

namespace {

// Short enough that a stop or a client's request is served at once, long
// enough that a waiting service costs next to nothing.
constexpr int kServingSliceMs = 20;
constexpr int kBlockingSliceMs = 200;
// How often the code that made a request hears how it is getting on.
constexpr qint64 kProgressEveryMs = 1000;

RequestWaitPolicy& policy() {
    thread_local RequestWaitPolicy value;
    return value;
}

struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The kept connections live in a transfer handle of the thread's own, one
// for each depth of transfers (a wait that serves events may start another),
// so that a transfer never drives another's.

CURLM* transferHandle(std::size_t depth) {
    thread_local std::vector<std::unique_ptr<CURLM, MultiDeleter>> handles;
    while (handles.size() <= depth) {
        std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
        if (!multi) return nullptr;
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, kKeptConnections);
        handles.push_back(std::move(multi));
    }
    return handles[depth].get();
}

std::size_t& transferDepth() {
    thread_local std::size_t depth = 0;
    return depth;
}

// Keeps the easy handle in the multi handle for the transfer's life.
class Attached {
public:
    Attached(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) { ok_ = curl_multi_add_handle(multi, easy) == CURLM_OK; }
    ~Attached() {
        if (ok_) curl_multi_remove_handle(multi_, easy_);
    }
    bool ok() const { return ok_; }

private:
    CURLM* multi_;
    CURL* easy_;
    bool ok_ = false;
};

QString bytesText(qint64 n) { return QLocale::c().toString(n); }

// Waits on the running stack, serving events between slices when the policy says so.
CURLcode waitHere(CURL* easy, TransferWatch& watch, const RequestWaitPolicy& rule, const RequestObserver& observer) {
    const bool serve = rule.serveEvents && QCoreApplication::instance();
    struct Deeper {
        std::size_t level = transferDepth()++;
        ~Deeper() { --transferDepth(); }
    } deeper;
    CURLM* multi = transferHandle(deeper.level);
    if (!multi) return CURLE_OUT_OF_MEMORY;
    const Attached attached(multi, easy);
    if (!attached.ok()) return CURLE_OUT_OF_MEMORY;
    const ServedWaitMark depth(serve);

    qint64 reportedAt = 0;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
        if (running == 0) break;
        if (rule.cancelled && rule.cancelled()) return CURLE_ABORTED_BY_CALLBACK;
        if (watch.pastBound()) return CURLE_OPERATION_TIMEDOUT;
        if (observer && watch.elapsedMs() - reportedAt >= kProgressEveryMs) {
            reportedAt = watch.elapsedMs();
            observer(watch.progress(RequestProgress::Phase::Waiting));
        }
        curl_multi_poll(multi, nullptr, 0, serve ? kServingSliceMs : kBlockingSliceMs, nullptr);
        if (serve) {
            if (rule.serve)
                rule.serve();
            else
                QCoreApplication::processEvents();
        }
        // A stop may have come in with those events: the test above sees it
        // before the transfer goes on.
    }
    int left = 0;
    for (CURLMsg* msg = curl_multi_info_read(multi, &left); msg; msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) return msg->data.result;
    return CURLE_FAILED_INIT;
}

}  // namespace

void TransferWatch::start(bool uploading) {
    clock_.start();
    uploading_ = uploading;
    replyFromMs_ = 0;
    received_ = 0;
    overrun_.clear();
}

void TransferWatch::uploadEnded() {
    if (!uploading_) return;
    uploading_ = false;
    replyFromMs_ = elapsedMs();
}

void TransferWatch::bodyBytes(qint64 n) {
    if (uploading_) uploadEnded();  // a server may answer before it has read the whole body
    received_ += n;
}

bool TransferWatch::pastBound() {
    if (!overrun_.isEmpty()) return true;
    if (uploading_) {
        // The body itself goes out within the whole reply's time too.
        if (bounds.wholeMs > 0 && elapsedMs() > qint64(bounds.wholeMs))
            overrun_ = QStringLiteral("the request's body was not sent within %1 s").arg(bounds.wholeMs / 1000.0);
        return !overrun_.isEmpty();
    }
    const qint64 waited = elapsedMs() - replyFromMs_;
    if (bounds.firstByteMs > 0 && received_ == 0 && waited > qint64(bounds.firstByteMs))
        overrun_ = QStringLiteral("no reply within %1 s").arg(bounds.firstByteMs / 1000.0);
    else if (bounds.wholeMs > 0 && waited > qint64(bounds.wholeMs))
        overrun_ = QStringLiteral("no whole reply within %1 s, %2 bytes had come")
                       .arg(bounds.wholeMs / 1000.0)
                       .arg(bytesText(received_));
    return !overrun_.isEmpty();
}

RequestProgress TransferWatch::progress(RequestProgress::Phase phase, bool answered) const {
    RequestProgress p;
    p.phase = phase;
    p.method = method;
    p.host = host;
    p.port = port;
    p.path = path;
    p.elapsedMs = elapsedMs();
    p.bytes = received_;
    p.answered = answered;
    return p;
}

ServedWaitMark::ServedWaitMark(bool on) : on_(on) {
    if (on_) ++stackLocals().servedWaits;
}

ServedWaitMark::~ServedWaitMark() {
    if (on_) --stackLocals().servedWaits;
}

RequestWaitPolicy setRequestWaitPolicy(RequestWaitPolicy next) {
    RequestWaitPolicy previous = std::move(policy());
    policy() = std::move(next);
    return previous;
}

bool requestWaiting() { return stackLocals().servedWaits > 0; }

CURLcode performTransfer(CURL* easy, TransferWatch& watch) {
    // Copies: the events served meanwhile may install others.
    const RequestWaitPolicy rule = policy();
    const RequestObserver observer = stackLocals().requestObserver;
    if (observer) observer(watch.progress(RequestProgress::Phase::Started));
    const CURLcode rc = mayParkTransfer(rule) ? parkTransfer(easy, watch, rule, observer) : waitHere(easy, watch, rule, observer);
    if (observer) observer(watch.progress(RequestProgress::Phase::Ended, rc == CURLE_OK));
    return rc;
}

}  // namespace platform
