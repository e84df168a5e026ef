#pragma once
// How a request waits for its answer. By default a request blocks its thread
// until the server answers or a time-out passes. A program that must keep
// answering while a server is slow (the service) has the wait serve its event
// loop between short slices, and gives it a test that abandons the request in
// flight (a stop): the request then fails at once with 12017.
//
// A body run beside requests (runBesideRequests) does not wait at all: its
// stack is set aside while its request is out, the event loop goes on with
// everything else (other bodies and their requests among it), and the body
// goes on once its answer has come, a bound of its reply has passed or the
// policy's stop has cut it short.
#include <functional>

namespace platform {

struct RequestWaitPolicy {
    bool serveEvents = false;
    // Asked between slices; true abandons the request.
    std::function<bool()> cancelled;
    // Serves the events of one slice when serveEvents is set; empty: all
    // pending events are processed. A window uses it to hold back user input
    // until it shows what the request waits for.
    std::function<void()> serve = {};
};

// For the calling thread; the previous policy is returned.
RequestWaitPolicy setRequestWaitPolicy(RequestWaitPolicy policy);

// True while a request or a database step waits and serves events on the
// running stack: code that the events run (a timer) can tell that it runs
// inside that wait.
bool requestWaiting();

// For its life (when on) requestWaiting() answers true on this stack: a
// wait that serves events is under way.
class ServedWaitMark {
public:
    explicit ServedWaitMark(bool on);
    ~ServedWaitMark();
    ServedWaitMark(const ServedWaitMark&) = delete;
    ServedWaitMark& operator=(const ServedWaitMark&) = delete;

private:
    bool on_;
};

// Runs `body` now, on a stack of its own, until it returns or its first
// request goes out; then the caller goes on. A request of the body is set
// aside only where that is safe (platform/StackAwareApplication.h); elsewhere
// it waits as the policy says.
void runBesideRequests(std::function<void()> body);
// Bodies set aside for their requests now.
int bodiesAwaitingReplies();
// True while enough bodies wait for servers that answer apace (their oldest
// request out is young) to keep those servers busy: a body started now would
// only wait its turn behind them. Bodies that wait for a server that may hang
// are not counted.
bool bodiesKeepServersBusy();
// Ends them all: each request is cut short (12017), each body runs to its
// end. For a shut-down, before what the bodies use goes away.
void finishBodiesAwaitingReplies();

}  // namespace platform
