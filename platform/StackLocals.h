#pragma once
// What belongs to the stack a piece of code runs on rather than to its
// thread: a job's tick may run on a stack of its own (platform/Fiber.h) and
// be set aside there while its request waits, so its marks and its observer
// go with that stack and never leak into the code that runs meanwhile.
#include <QString>

#include <functional>
#include <utility>

namespace platform {

// How a request of the running stack is getting on, for the code that made it.
struct RequestProgress {
    enum class Phase { Started, Waiting, Ended };
    Phase phase = Phase::Started;
    QString method;      // "GET", "POST"
    QString host;        // as in the URL
    quint16 port = 0;
    QString path;        // without the query (it may hold a session)
    qint64 elapsedMs = 0;
    qint64 bytes = 0;    // of the reply's body so far
    bool answered = false;  // Ended: the whole reply came
};
using RequestObserver = std::function<void(const RequestProgress&)>;

struct StackLocals {
    int servedWaits = 0;      // waits that serve events on this stack (ServedWaitMark)
    int eventDeliveries = 0;  // events being delivered on this stack (EventDeliveryMark)
    // Told when a request of this stack starts, now and then while it waits
    // (never from inside the transfer), and when it ends.
    RequestObserver requestObserver;
};

// The running stack's: the thread's own, or the current fiber's.
StackLocals& stackLocals();

// For its life, an event is being delivered on the running stack. A program
// whose application counts its deliveries (StackAwareApplication) lets a
// request set its fiber aside only where no delivery is under way on it.
class EventDeliveryMark {
public:
    EventDeliveryMark() { ++stackLocals().eventDeliveries; }
    ~EventDeliveryMark() { --stackLocals().eventDeliveries; }
    EventDeliveryMark(const EventDeliveryMark&) = delete;
    EventDeliveryMark& operator=(const EventDeliveryMark&) = delete;
};

// For its life, the running stack's requests are reported to `observer`
// (the previous observer comes back after it).
class RequestObserverScope {
public:
    explicit RequestObserverScope(RequestObserver observer)
        : previous_(std::exchange(stackLocals().requestObserver, std::move(observer))) {}
    ~RequestObserverScope() { stackLocals().requestObserver = std::move(previous_); }
    RequestObserverScope(const RequestObserverScope&) = delete;
    RequestObserverScope& operator=(const RequestObserverScope&) = delete;

private:
    RequestObserver previous_;
};

}  // namespace platform
