#include "platform/Fiber.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_FIBER_ASAN 1
#endif
#endif
#ifdef TAVREL_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

namespace {

// A job's tick goes through the database, the file system and a vendor
// library's plug-in; a megabyte is far more than any of them needs. The
// address sanitizer's frames are larger.
#ifdef TAVREL_FIBER_ASAN
constexpr std::size_t kStackBytes = std::size_t(4) << 20;
#else
constexpr std::size_t kStackBytes = std::size_t(1) << 20;
#endif
// Stacks kept for the next fibers: a thousand jobs tick every few seconds.
constexpr std::size_t kStacksKept = 16;

FiberStackProblemHandler& stackProblemHandler() {
    static FiberStackProblemHandler handler;
    return handler;
}

// A stack with an inaccessible page below it, so an overflow faults at once
// instead of writing over other memory.
class Stack {
public:
    // Nothing when the process cannot map one (its address space is full or
    // limited): the reason is in `problem`.
    static std::unique_ptr<Stack> map(QString* problem) {
        const std::size_t guard = std::size_t(::sysconf(_SC_PAGESIZE));
        void* at = ::mmap(nullptr, kStackBytes + guard, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED) {
            *problem = QStringLiteral("a stack of %1 KB cannot be mapped: %2")
                           .arg(kStackBytes / 1024)
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return nullptr;
        }
        return std::make_unique<Stack>(static_cast<char*>(at), guard);
    }

    Stack(char* base, std::size_t guard) : base_(base), guard_(guard) {
        ::mprotect(base_, guard_, PROT_NONE);
#ifdef TAVREL_FIBER_ASAN
        // What a body set aside holds lives on this stack: it is no leak.
        __lsan_register_root_region(bottom(), size());
#endif
    }
    ~Stack() {
#ifdef TAVREL_FIBER_ASAN
        __lsan_unregister_root_region(bottom(), size());
#endif
        ::munmap(base_, kStackBytes + guard_);
    }
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;
    void* bottom() const { return base_ + guard_; }
    std::size_t size() const { return kStackBytes; }

private:
    char* base_ = nullptr;
    std::size_t guard_ = 0;
};

std::vector<std::unique_ptr<Stack>>& keptStacks() {
    thread_local std::vector<std::unique_ptr<Stack>> kept;
    return kept;
}

// Said once per run of failures: the next stack mapped ends it.
bool& stackProblemSaid() {
    thread_local bool said = false;
    return said;
}

std::unique_ptr<Stack> takeStack() {
    auto& kept = keptStacks();
    if (kept.empty()) {
        QString problem;
        std::unique_ptr<Stack> stack = Stack::map(&problem);
        if (stack) stackProblemSaid() = false;
        else if (!std::exchange(stackProblemSaid(), true) && stackProblemHandler()) stackProblemHandler()(problem);
        return stack;
    }
    std::unique_ptr<Stack> stack = std::move(kept.back());
    kept.pop_back();
    return stack;
}

void giveBack(std::unique_ptr<Stack> stack) {
    if (keptStacks().size() < kStacksKept) keptStacks().push_back(std::move(stack));
}

StackLocals& threadLocals() {
    thread_local StackLocals locals;
    return locals;
}

StackLocals*& runningLocals() {
    thread_local StackLocals* locals = nullptr;
    return locals;
}

Fiber*& runningFiber() {
    thread_local Fiber* fiber = nullptr;
    return fiber;
}

}  // namespace

struct Fiber::State {
    std::function<void()> body;
    std::unique_ptr<Stack> stack;
    ucontext_t own{};
    ucontext_t caller{};
    StackLocals locals;
    bool started = false;
    bool finished = false;
    bool running = false;
    // The stack that resumed the body (for the sanitizer's switch back) and
    // the fake frames the sanitizer keeps for the side that is set aside.
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
    void* ownFakeStack = nullptr;
};

namespace {

void enterBody(unsigned high, unsigned low) {
    auto* state = reinterpret_cast<Fiber::State*>((std::uintptr_t(high) << 32) | std::uintptr_t(low));
#ifdef TAVREL_FIBER_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &state->callerBottom, &state->callerSize);
#endif
    try {
        state->body();
    } catch (const std::exception& e) {
        qWarning("A fiber's body ended with an exception: %s", e.what());
    } catch (...) {
        qWarning("A fiber's body ended with an exception");
    }
    state->body = nullptr;  // what it holds goes while the fiber still runs
    state->finished = true;
#ifdef TAVREL_FIBER_ASAN
    // No way back: the sanitizer forgets this stack's fake frames.
    __sanitizer_start_switch_fiber(nullptr, state->callerBottom, state->callerSize);
#endif
    // Returning goes on at `caller` (uc_link).
}

}  // namespace

StackLocals& stackLocals() {
    StackLocals* locals = runningLocals();
    return locals ? *locals : threadLocals();
}

Fiber::Fiber(std::function<void()> body) : state_(std::make_unique<State>()) {
    state_->body = std::move(body);
}

Fiber::~Fiber() {
    if (state_->running) qFatal("A fiber was destroyed while its body runs");
    if (state_->stack) giveBack(std::move(state_->stack));
}

bool Fiber::finished() const { return state_->finished; }
bool Fiber::running() const { return state_->running; }
StackLocals& Fiber::locals() { return state_->locals; }
Fiber* Fiber::current() { return runningFiber(); }

void setFiberStackProblemHandler(FiberStackProblemHandler handler) { stackProblemHandler() = std::move(handler); }

// Without a stack of its own the body runs to its end on the caller's: it
// cannot set itself aside (Fiber::current() stays the caller's), so what it
// waits for it waits for in the ordinary way.
void Fiber::runOnCallersStack() {
    State& s = *state_;
    s.started = true;
    s.running = true;
    try {
        s.body();
    } catch (const std::exception& e) {
        qWarning("A fiber's body ended with an exception: %s", e.what());
    } catch (...) {
        qWarning("A fiber's body ended with an exception");
    }
    s.body = nullptr;
    s.running = false;
    s.finished = true;
}

void Fiber::resume() {
    State& s = *state_;
    if (s.finished || s.running) return;
    if (!s.started) {
        s.stack = takeStack();
        if (!s.stack) return runOnCallersStack();
        getcontext(&s.own);
        s.own.uc_stack.ss_sp = s.stack->bottom();
        s.own.uc_stack.ss_size = s.stack->size();
        s.own.uc_link = &s.caller;
        const auto address = reinterpret_cast<std::uintptr_t>(&s);
        makecontext(&s.own, reinterpret_cast<void (*)()>(&enterBody), 2, unsigned(address >> 32),
                    unsigned(address & 0xFFFFFFFFu));
        s.started = true;
    }
    Fiber* const previousFiber = std::exchange(runningFiber(), this);
    StackLocals* const previousLocals = std::exchange(runningLocals(), &s.locals);
    s.running = true;
#ifdef TAVREL_FIBER_ASAN
    void* callerFakeStack = nullptr;
    __sanitizer_start_switch_fiber(&callerFakeStack, s.stack->bottom(), s.stack->size());
#endif
    swapcontext(&s.caller, &s.own);
#ifdef TAVREL_FIBER_ASAN
    __sanitizer_finish_switch_fiber(callerFakeStack, nullptr, nullptr);
#endif
    s.running = false;
    runningLocals() = previousLocals;
    runningFiber() = previousFiber;
    if (s.finished && s.stack) giveBack(std::move(s.stack));
}

void Fiber::suspend() {
    Fiber* self = runningFiber();
    if (!self) qFatal("Fiber::suspend outside a fiber");
    State& s = *self->state_;
#ifdef TAVREL_FIBER_ASAN
    __sanitizer_start_switch_fiber(&s.ownFakeStack, s.callerBottom, s.callerSize);
#endif
    swapcontext(&s.own, &s.caller);
#ifdef TAVREL_FIBER_ASAN
    __sanitizer_finish_switch_fiber(s.ownFakeStack, &s.callerBottom, &s.callerSize);
#endif
}

}  // namespace platform
