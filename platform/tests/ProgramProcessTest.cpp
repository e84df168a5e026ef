// A process id is named to a person only when it is the program of the
// account it should be: a number left in a note may since belong to anyone.
#include "platform/ProgramProcess.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::isProgramProcess;

TEST(ProgramProcess, OnlyTheNamedProgramOfTheAccountCounts) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString name = QFileInfo(self).fileName();
    const qint64 pid = ::getpid();
    const uid_t uid = ::geteuid();
    const struct {
        const char* what;
        qint64 pid;
        QString program;
        uid_t uid;
        bool counts;
    } cases[] = {
        {"this program as this account", pid, name, uid, true},
        {"another program's name", pid, QStringLiteral("TavrelService"), uid, false},
        {"another account", pid, name, uid + 1, false},
        {"process 1 as the service", 1, QStringLiteral("TavrelService"), uid == 0 ? 1u : uid, false},
        {"no process", 0, name, uid, false},
        {"a negative number", -1, name, uid, false},
        {"a number beyond any process", qint64(1) << 40, name, uid, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isProgramProcess(c.pid, c.program, c.uid), c.counts) << c.what;
}

TEST(ProgramProcess, AProcessThatEndedCountsForNothing) {
    const QString name = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // A zombie until it is waited for: its number still shows in /proc.
    siginfo_t info {};
    ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(isProgramProcess(child, name, ::geteuid()));
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(isProgramProcess(child, name, ::geteuid()));
}

}  // namespace
