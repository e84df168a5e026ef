#include "platform/Fiber.h"

#include <QtGlobal>

#include <cstdint>
#include <exception>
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

// A stack with an inaccessible page below it, so an overflow faults at once
// instead of writing over other memory.
class Stack {
public:
    Stack() {
        guard_ = std::size_t(::sysconf(_SC_PAGESIZE));
        void* at = ::mmap(nullptr, kStackBytes + guard_, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
        if (at == MAP_FAILED) qFatal("Cannot map a stack of %zu bytes for a fiber", kStackBytes);
        ::mprotect(at, guard_, PROT_NONE);
        base_ = static_cast<char*>(at);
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

std::unique_ptr<Stack> takeStack() {
    auto& kept = keptStacks();
    if (kept.empty()) return std::make_unique<Stack>();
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

void Fiber::resume() {
    State& s = *state_;
    if (s.finished || s.running) return;
    if (!s.started) {
        s.stack = takeStack();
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
