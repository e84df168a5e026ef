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
#include <unistd.h>

// A switch of stacks of our own where the processor is known: the C
// library's swapcontext also saves and sets the signal mask, a system call
// each way, and a search sets its body aside some fifty times. Elsewhere (and
// where the processor keeps a shadow stack of return addresses, which a
// switch of our own would not follow) the C library's.
#if defined(__x86_64__) && !defined(__CET__)
#define TAVREL_FIBER_OWN_SWITCH 1
#else
#include <ucontext.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_FIBER_ASAN 1
#endif
#endif
#ifdef TAVREL_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif


#ifdef TAVREL_FIBER_OWN_SWITCH
// Saves what a called function must keep (rbx, rbp, r12-r15, the SSE and x87
// control words) on the running stack, stores that stack's pointer in *from,
// and goes on from the stack `to` names, as it was saved. A new stack is set
// up (Fiber::resume) so that its first switch "returns" into
// tavrel_fiber_entry with the fiber's state in r12.
extern "C" void tavrel_fiber_switch(void** from, void* to);
extern "C" void tavrel_fiber_entry();
extern "C" __attribute__((visibility("hidden"), noreturn, used)) void tavrel_fiber_run(void* state);

asm(R"(
    .text
    .globl tavrel_fiber_switch
    .hidden tavrel_fiber_switch
    .type tavrel_fiber_switch, @function
    .p2align 4
tavrel_fiber_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $16, %rsp
    stmxcsr 8(%rsp)
    fnstcw 12(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr 8(%rsp)
    fldcw 12(%rsp)
    addq $16, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size tavrel_fiber_switch, .-tavrel_fiber_switch

    .globl tavrel_fiber_entry
    .hidden tavrel_fiber_entry
    .type tavrel_fiber_entry, @function
    .p2align 4
tavrel_fiber_entry:
    .cfi_startproc
    .cfi_undefined rip
    movq %r12, %rdi
    call tavrel_fiber_run@PLT
    ud2
    .cfi_endproc
    .size tavrel_fiber_entry, .-tavrel_fiber_entry
)");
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
// Stacks kept for the next fibers: a thousand jobs tick every few seconds,
// and their bodies wait for the server beside each other in bursts. A stack
// mapped anew costs its pages' faults on first use, and one given back to
// the system a flush of every thread's view of it; a kept one holds only
// the pages its bodies touched.
constexpr std::size_t kStacksKept = 512;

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
#ifdef TAVREL_FIBER_OWN_SWITCH
    void* ownSp = nullptr;     // where the body's stack was set aside
    void* callerSp = nullptr;  // where the stack that resumed it was
#else
    ucontext_t own{};
    ucontext_t caller{};
#endif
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

void runBody(Fiber::State* state) {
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
}

#ifdef TAVREL_FIBER_OWN_SWITCH
// A new stack's first frames, as tavrel_fiber_switch leaves a stack it sets
// aside: the control words, the saved registers (r12 the fiber's state) and
// the address it goes on at.
void* firstFrame(void* bottom, std::size_t size, Fiber::State* state) {
#ifdef TAVREL_FIBER_ASAN
    // A kept stack still bears the sanitizer's marks of the frames its last
    // body left on it (that body never returned through them).
    __asan_unpoison_memory_region(bottom, size);
#endif
    const auto top = (reinterpret_cast<std::uintptr_t>(bottom) + size) & ~std::uintptr_t(15);
    // Once tavrel_fiber_entry has been "returned" into, the stack pointer is
    // on a 16-byte boundary, as a call instruction expects it.
    auto* frame = reinterpret_cast<std::uint64_t*>(top - 88);
    constexpr std::uint64_t kMxcsr = 0x1F80;     // all exceptions masked, round to nearest
    constexpr std::uint64_t kFpuControl = 0x037F;  // the same for the x87 unit, extended precision
    frame[0] = 0;
    frame[1] = kMxcsr | (kFpuControl << 32);
    frame[2] = frame[3] = frame[4] = 0;                            // r15, r14, r13
    frame[5] = reinterpret_cast<std::uintptr_t>(state);            // r12
    frame[6] = frame[7] = 0;                                       // rbx, rbp
    frame[8] = reinterpret_cast<std::uintptr_t>(&tavrel_fiber_entry);
    return frame;
}
#else
void enterBody(unsigned high, unsigned low) {
    runBody(reinterpret_cast<Fiber::State*>((std::uintptr_t(high) << 32) | std::uintptr_t(low)));
    // Returning goes on at `caller` (uc_link).
}
#endif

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
#ifdef TAVREL_FIBER_OWN_SWITCH
        s.ownSp = firstFrame(s.stack->bottom(), s.stack->size(), &s);
#else
        getcontext(&s.own);
        s.own.uc_stack.ss_sp = s.stack->bottom();
        s.own.uc_stack.ss_size = s.stack->size();
        s.own.uc_link = &s.caller;
        const auto address = reinterpret_cast<std::uintptr_t>(&s);
        makecontext(&s.own, reinterpret_cast<void (*)()>(&enterBody), 2, unsigned(address >> 32),
                    unsigned(address & 0xFFFFFFFFu));
#endif
        s.started = true;
    }
    Fiber* const previousFiber = std::exchange(runningFiber(), this);
    StackLocals* const previousLocals = std::exchange(runningLocals(), &s.locals);
    s.running = true;
#ifdef TAVREL_FIBER_ASAN
    void* callerFakeStack = nullptr;
    __sanitizer_start_switch_fiber(&callerFakeStack, s.stack->bottom(), s.stack->size());
#endif
#ifdef TAVREL_FIBER_OWN_SWITCH
    tavrel_fiber_switch(&s.callerSp, s.ownSp);
#else
    swapcontext(&s.caller, &s.own);
#endif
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
#ifdef TAVREL_FIBER_OWN_SWITCH
    tavrel_fiber_switch(&s.ownSp, s.callerSp);
#else
    swapcontext(&s.own, &s.caller);
#endif
#ifdef TAVREL_FIBER_ASAN
    __sanitizer_finish_switch_fiber(s.ownFakeStack, &s.callerBottom, &s.callerSize);
#endif
}

}  // namespace platform

#ifdef TAVREL_FIBER_OWN_SWITCH
// The body's first frame: runs it, then goes back to the stack that resumed
// it last, for good (its stack is given back there).
extern "C" void tavrel_fiber_run(void* state) {
    auto* s = static_cast<platform::Fiber::State*>(state);
    platform::runBody(s);
    void* unused = nullptr;
    tavrel_fiber_switch(&unused, s->callerSp);
    __builtin_unreachable();
}
#endif
