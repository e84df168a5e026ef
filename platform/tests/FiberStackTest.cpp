// A fiber whose stack cannot be mapped (the address space of the process is
// limited to what it already holds) runs its body on the caller's stack
// and says so once, rather than ending the process.
#include "platform/Fiber.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The address space the process holds now, in bytes (VmSize).
rlim_t addressSpaceHeld() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

TEST(FiberStack, AStackThatCannotBeMappedRunsTheBodyOnTheCallersStackAndIsSaidOnce) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int told = 0;
        platform::setFiberStackProblemHandler([&](const QString&) { ++told; });
        int ran = 0;
        platform::Fiber first([&] { ++ran; });
        platform::Fiber second([&] { ++ran; });
        const rlim_t held = addressSpaceHeld();
        rlimit now{};
        if (held == 0 || ::getrlimit(RLIMIT_AS, &now) != 0) ::_exit(2);
        const rlimit low{held, now.rlim_max};
        if (::setrlimit(RLIMIT_AS, &low) != 0) ::_exit(2);
        first.resume();
        second.resume();
        ::_exit(ran == 2 && told == 1 && first.finished() && second.finished() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
