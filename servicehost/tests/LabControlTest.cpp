// Stop and wake-up requests on the running service's control socket, queries
// as client starts make them while another member floods the socket or swaps
// run/, and the restart text, for whichever account runs this test: run by
// the root-only tests servicehost/tests/lab-service-owner-test.sh,
// lab-run-folder-test.sh and lab-control-socket-test.sh as a lab member and
// as the service's own account; skipped anywhere else.
#include "common/ServiceCommands.h"
#include "platform/LocalChannel.h"
#include "platform/ProgramFolder.h"
#include "platform/ServiceControl.h"
#include "servicehost/frmMain.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

QByteArray ask(const QByteArray& request) {
    QByteArray answer;
    const platform::ChannelResult result = platform::localChannelRequest(
        platform::serviceChannelName(tavrelsvc::ServiceName, platform::resolveProgramFolder()), request, 10000, &answer);
    return result == platform::ChannelResult::Answered ? answer : QByteArray("no answer");
}

}  // namespace

TEST(LabControl, AMembersStopIsRefusedTheOwnersTaken) {
    const QString who = qEnvironmentVariable("TAVREL_LAB_CONTROL");
    if (who.isEmpty()) GTEST_SKIP() << "run by lab-service-owner-test.sh";
    // A wake-up is every member's to send.
    EXPECT_EQ(ask("control 128"), "state 4 1");
    if (who == QLatin1String("member")) {
        EXPECT_EQ(ask("control 1"), "error 5");
        EXPECT_EQ(ask("query"), "state 4 1");
    } else {
        EXPECT_EQ(ask("control 1"), "state 3 1");
    }
}

// TAVREL_LAB_QUERIES queries, each answered by the service; where another
// member swaps run/ back and forth (TAVREL_LAB_QUERIES_MAY_MISS) a query may
// find no folder to trust in time and go unanswered, never answered by
// anybody else (the script counts what the member's listener caught).
TEST(LabControl, QueriesReachTheService) {
    const int queries = qEnvironmentVariableIntValue("TAVREL_LAB_QUERIES");
    if (queries <= 0) GTEST_SKIP() << "run by lab-control-socket-test.sh";
    const bool mayMiss = qEnvironmentVariableIsSet("TAVREL_LAB_QUERIES_MAY_MISS");
    int answered = 0;
    for (int i = 0; i < queries; ++i) {
        QElapsedTimer took;
        took.start();
        const QByteArray answer = ask("query");
        if (answer == "state 4 1") {
            ++answered;
            continue;
        }
        std::printf("query %d: %s after %lld ms\n", i, answer.constData(), took.elapsed());
        EXPECT_TRUE(mayMiss && answer == "no answer") << "query " << i << ": " << answer.constData();
    }
    EXPECT_GT(answered, 0);
    std::printf("answered %d of %d\n", answered, queries);
}

// Where systemd does not run, a restart first stops the running service: the
// process the text names is that service's, whatever a member planted.
TEST(LabRestart, TheRestartTextNamesTheRunningService) {
    const QString pid = qEnvironmentVariable("TAVREL_LAB_SERVICE_PID");
    if (pid.isEmpty()) GTEST_SKIP() << "run by lab-run-folder-test.sh";
    const QStringList lines = common::handRestartText(QStringLiteral("/usr/bin/TavrelService")).split("\r\n");
    ASSERT_GE(lines.size(), 2) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines[1], QStringLiteral("kill ") + pid) << qPrintable(lines.join('\n'));
}

// A service that runs while its run/ is moved (it cannot put it back yet) is
// still known to run: a member's client advises no start beside it.
TEST(LabRestart, AServiceWhoseFolderIsMovedStillRuns) {
    if (qEnvironmentVariable("TAVREL_LAB_SERVICE_RUNS").isEmpty()) GTEST_SKIP() << "run by lab-run-folder-test.sh";
    const QString folder = platform::resolveProgramFolder();
    EXPECT_TRUE(common::runningService(folder).has_value()) << "the service of " << qPrintable(folder)
                                                            << " counts as not running";
}
