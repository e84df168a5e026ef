// The client's control of the real service program: the service manager
// starts the program it registered, the client wakes and stops it, and the
// restart it names where systemd does not run works as written.
#include "servicehost/tests/ServiceProgram.h"

#include "clientcore/ServiceWakeUp.h"
#include "common/ServiceCommands.h"
#include "platform/MessageBox.h"

#include <QProcess>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

using hosttest::runSwitch;
using hosttest::ServiceProgram;

namespace {

class ServiceControlEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QString skip = env.prepare();
        if (!skip.isEmpty()) GTEST_SKIP() << qPrintable(skip);
        ASSERT_EQ(runSwitch({"-install", "-silent"}), 0);
    }

    hosttest::ServiceHome env{testsupport::DbEngine::Sqlite};
    testsupport::TempHome& home = env.home;
    std::unique_ptr<hosttest::TaskRows>& rows = env.rows;
};

// Service mode: the client's service control has the service manager start
// the unit's program (no window, no console), wakes it and has it stopped
// through its shut-down.
TEST_F(ServiceControlEndToEnd, ServiceModeStartedWokenAndStoppedByTheClient) {
    ASSERT_EQ(runSwitch({"-install", "-silent"}), 0);
    testsupport::FakeServiceManager manager;
    manager.setService(testsupport::binPath("TavrelService"), {"-service"});
    const QByteArray previousComputer = qgetenv("COMPUTERNAME");
    qputenv("COMPUTERNAME", "LABPC");  // the started service inherits it
    const tavrel::ServiceWaitTiming previousTiming = tavrel::serviceWaitTiming();
    tavrel::serviceWaitTiming() = {20, 15000, {}};
    struct Restore {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] {
        tavrel::modGlobal_StopService(true);
        tavrel::serviceWaitTiming() = previousTiming;
        qputenv("COMPUTERNAME", previousComputer);
    }};

    ASSERT_TRUE(tavrel::modGlobal_StartService(true));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return hosttest::countContaining(hosttest::eventLog(home.path()), "|Connected to ") > 0; }, 15000));
    rows->addTask(1);
    env.ask(1, "Run");
    EXPECT_EQ(rows->response(1), "OK");
    EXPECT_TRUE(tavrel::modGlobal_StopService(true));
    EXPECT_TRUE(hosttest::eventLog(home.path()).last().contains(" Sorvex Tavrel Service Shut Down "));
}

// Where systemd does not run, the restart the client names stops the service
// that runs (its process, which holds the program folder's lock) and then
// starts it by hand: both commands do what they say when run as written.
TEST_F(ServiceControlEndToEnd, TheNamedHandRestartWorksAsWritten) {
    struct Boxes : platform::MessageBoxHandler {
        QStringList texts;
        int show(const QString& text, int, const QString&) override {
            texts << text;
            return platform::vbOK;
        }
    } boxes;
    std::optional<platform::MessageBoxHandlerGuard> installed{std::in_place, &boxes};
    auto service = std::make_unique<ServiceProgram>(env.home.path(), "LABPC");
    ASSERT_TRUE(service->start()) << qPrintable(service->standardError());
    {
        testsupport::FakeServiceManager manager;
        manager.refuse("System has not been booted with systemd as init system (PID 1). Can't operate.", 1);
        EXPECT_FALSE(tavrel::modGlobal_RestartService(false));
    }
    installed.reset();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].endsWith(common::handRestartText(common::serviceProgramBesideThis())))
        << qPrintable(boxes.texts[0]);

    const QStringList lines = common::handRestartText(testsupport::binPath("TavrelService")).split("\r\n");
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines[1], QStringLiteral("kill %1").arg(service->pid()));  // the folder is this account's: no sudo
    QProcess stop;
    stop.start("sh", {"-c", lines[1]});
    ASSERT_TRUE(stop.waitForFinished(10000));
    ASSERT_TRUE(service->waitForExit()) << "the named stop did not end the service";
    service.reset();
    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("COMPUTERNAME", "LABPC");
    environment.remove("TAVREL_HOME");  // the command names the folder itself
    start.setProcessEnvironment(environment);
    start.setStandardOutputFile(QProcess::nullDevice());
    start.start("sh", {"-c", lines[3]});
    ASSERT_TRUE(start.waitForStarted());
    QByteArray answer;
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return platform::localChannelRequest(platform::serviceChannelName(tavrelsvc::ServiceName, env.home.path()),
                                                 "query", 1000, &answer) == platform::ChannelResult::Answered;
        },
        30000))
        << qPrintable(QString::fromLocal8Bit(start.readAllStandardError()));
    // The shell's child: the process its lock names.
    const qint64 started = testsupport::readFile(env.home.file("run/TavrelService.lock")).trimmed().toLongLong();
    ASSERT_GT(started, 0);
    // Started in a session of its own, it outlived the shell that typed it.
    EXPECT_TRUE(start.waitForFinished(10000) || start.state() == QProcess::NotRunning);
    EXPECT_EQ(::kill(pid_t(started), 0), 0);
    ::kill(pid_t(started), SIGTERM);
    EXPECT_TRUE(testsupport::waitUntil([&] { return ::kill(pid_t(started), 0) != 0; }, 10000));
}

}  // namespace
