#include "servicehost/FatalEnd.h"

#include "servicecore/EventLog.h"

#include <QString>

#include <array>
#include <csignal>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace tavrelsvc {

namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Once a line was written (an uncaught exception, then its abort) the
// process ends without another.
volatile sig_atomic_t lineWritten = 0;

// Room for the handler when the fault is a stack run out.
alignas(16) char alternateStack[64 * 1024];

void endWithLine(const QString& message) {
    if (lineWritten) return;
    lineWritten = 1;
    EventLogStream::writeLastLine(EventError, message);
}

// Formatting a line is more than a signal handler should do; the process is
// lost anyway, and should the formatting hang (a crash inside the
// allocator), the alarm ends it as the signal would have.
void onFatalSignal(int number) {
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(SIGALRM, &plain, nullptr);
    ::alarm(2);
    endWithLine(QStringLiteral("Sorvex Tavrel Service ends on signal %1 (%2); the tasks it was running are taken up "
                               "at its next start")
                    .arg(number)
                    .arg(QString::fromLocal8Bit(::strsignal(number))));
    sigaction(number, &plain, nullptr);
    ::raise(number);
}

void onTerminate() {
    QString what = QStringLiteral("an unknown exception");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
    }
    endWithLine(QStringLiteral("Sorvex Tavrel Service ends on an error nothing caught: %1; the tasks it was running "
                               "are taken up at its next start")
                    .arg(what));
    std::abort();
}

}  // namespace

void ignoreBrokenPipes() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
}

void reportFatalEnds() {
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (const int number : kFatalSignals) sigaction(number, &action, nullptr);
    std::set_terminate(onTerminate);
}

}  // namespace tavrelsvc
