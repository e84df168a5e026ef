// The running service's local channels: any program-folder path works, a
// start that fails says why, and connections that send nothing never use up
// the service's descriptors.
#include "ServiceProgram.h"
#include "platform/LocalChannel.h"

#include <QDir>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using hosttest::ServiceProgram;

namespace {

// Counts the process's open descriptors as the entries of /proc/<pid>/fd; QDir::System is needed
// so entries for sockets and pipes, whose links point at no real file, are counted too.
int openDescriptors(qint64 pid) {
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

class ServiceChannels : public ::testing::Test {
protected:
    void SetUp() override {
        // prepare() returns an empty string when the folder, database and simulated server are
        // ready, and otherwise the reason the test is skipped.
        const QString skip = env.prepare();
        if (!skip.isEmpty()) GTEST_SKIP() << qPrintable(skip);
    }
    hosttest::ServiceHome env{testsupport::DbEngine::Sqlite};
};

}  // namespace

TEST_F(ServiceChannels, AProgramFolderOfAnyLengthStartsAndAnswers) {
    // A lab's folder far deeper than a socket address holds, with the same settings.
    QTemporaryDir base;
    // With 60 and 40 repeated letters plus the words, the folder path alone runs past what a Unix
    // socket address can hold.
    const QString deep = base.filePath(QString(60, QLatin1Char('l')) + QStringLiteral("/the program folder of a lab ") +
                                       QString(40, QLatin1Char('x')));
    ASSERT_TRUE(QDir().mkpath(deep + QStringLiteral("/qpl")));
    // The hive and search.par are copied so the deep folder starts with the same registration and
    // parameter file as the usual home.
    for (const char* file : {"registry.hive", "search.par"})
        ASSERT_TRUE(QFile::copy(env.home.file(file), deep + QLatin1Char('/') + QLatin1String(file)));
    const QString channel = platform::serviceChannelName(tavrelsvc::ServiceName, deep);
    // Beyond 108 bytes, the size of a Linux socket path, the channel could not be bound at its
    // plain place.
    EXPECT_GT(QFile::encodeName(channel).size(), 108);
    // Whatever the folder's length, the socket's file name is exactly as long as this sample name.
    EXPECT_EQ(QFileInfo(channel).fileName().size(), QStringLiteral("tavrel-svc-0123456789abcdef").size());

    ServiceProgram service(deep, "LABPC");
    ASSERT_TRUE(service.start()) << qPrintable(service.standardError());
    QByteArray answer;
    EXPECT_EQ(platform::localChannelRequest(channel, "control 128", 10000, &answer), platform::ChannelResult::Answered);
    EXPECT_EQ(answer, "state 4 1");
    service.signal(SIGTERM);
    ASSERT_TRUE(service.waitForExit());
    EXPECT_EQ(service.exitCode(), 0) << qPrintable(service.standardError());
    // After a SIGTERM and a clean exit 0, the socket file must be gone.
    EXPECT_FALSE(QFileInfo::exists(channel));  // its socket went with it
}

TEST_F(ServiceChannels, AStartThatFailsSaysWhyOnTheConsoleAndInTheEventLog) {
    // Another program answers on the service's control socket already.
    platform::LocalChannelServer other([](const QByteArray&) { return QByteArray("busy"); });
    // Takes the channel name before the service starts, so the service's own listen finds it
    // answered.
    ASSERT_TRUE(other.listen(platform::serviceChannelName(tavrelsvc::ServiceName, env.home.path())));
    ServiceProgram service(env.home.path(), "LABPC");
    ASSERT_TRUE(service.launch({"-debug"}));
    ASSERT_TRUE(service.waitForExit());
    EXPECT_EQ(service.exitCode(), 1);
    const QString said = service.standardError();
    // The message names the run folder under the home, not the socket inside it.
    const QString why = "failed to start: another program answers on " + env.home.file("run");
    EXPECT_TRUE(said.contains(why)) << qPrintable(said);
    EXPECT_GE(hosttest::countContaining(hosttest::eventLog(env.home.path()), why), 1)
        << qPrintable(hosttest::eventLog(env.home.path()).join('\n'));
}

TEST_F(ServiceChannels, SilentConnectionsAreBoundedAndClosed) {
    ServiceProgram service(env.home.path(), "LABPC");
    ASSERT_TRUE(service.start()) << qPrintable(service.standardError());
    const int before = openDescriptors(service.pid());
    const QString channel = platform::serviceChannelName(tavrelsvc::ServiceName, env.home.path());
    constexpr int kSilent = 300;
    std::vector<std::unique_ptr<QLocalSocket>> sockets;
    for (int i = 0; i < kSilent; ++i) {
        sockets.push_back(std::make_unique<QLocalSocket>());
        sockets.back()->connectToServer(channel);
    }
    const auto closed = [&] {
        int n = 0;
        // Each closed socket adds a bool, counted as 1.
        for (const auto& s : sockets) n += s->state() == QLocalSocket::UnconnectedState;
        return n;
    };
    // Beyond the bound they are closed at once; the rest wait their few seconds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed() >= kSilent - 64; }, 20000)) << closed();
    // The service may hold at most the 64 kept connections plus 2 more descriptors.
    EXPECT_LE(openDescriptors(service.pid()) - before, 64 + 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed() == kSilent; }, 30000)) << closed();
    // And it still answers.
    QByteArray answer;
    EXPECT_EQ(platform::localChannelRequest(channel, "query", 10000, &answer), platform::ChannelResult::Answered);
    // Only the query's own connection may still be counted, so at most one descriptor above the
    // starting count.
    EXPECT_LE(openDescriptors(service.pid()), before + 1);  // none left behind
}
