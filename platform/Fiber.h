#pragma once
// A body run on a stack of its own, on the thread that resumes it. The body
// runs until it returns or sets itself aside (suspend), and goes on where it
// stood at the next resume. Nothing runs beside anything else: the thread
// runs one stack at a time, so a body needs no lock; what it must not do is
// set itself aside while it holds something others would find half done.
#include "platform/StackLocals.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Told (once, until a stack can be mapped again) when a fiber's stack cannot
// be mapped: the address space is full or limited. The fiber's body then runs
// on the stack that resumed it, to its end.
using FiberStackProblemHandler = std::function<void(const QString& problem)>;
void setFiberStackProblemHandler(FiberStackProblemHandler handler);

class Fiber {
public:
    explicit Fiber(std::function<void()> body);
    ~Fiber();  // never while the body runs; a body set aside is lost with its stack
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the body until it sets itself aside or returns. From any stack of
    // the thread but its own.
    void resume();
    bool finished() const;
    bool running() const;

    // The fiber whose body runs now on this thread; nullptr on the thread's own stack.
    static Fiber* current();
    // From inside a body: back to the stack that resumed it.
    static void suspend();

    StackLocals& locals();

    struct State;  // the stack, the saved registers and the sanitizer's view of both

private:
    void runOnCallersStack();

    std::unique_ptr<State> state_;
};

}  // namespace platform
