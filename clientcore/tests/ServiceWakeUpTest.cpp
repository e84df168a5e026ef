/*
 * Tests how the client wakes, starts, restarts and stops the Tavrel service, and how it starts the
 * tray program. The tests use a service-control API (OpenSCManager, CreateService), a
 * window-message listener, a service-control listener, and a FakeServiceManager that records
 * start, stop and restart calls and can be told to refuse them. The fixture resets the client
 * globals and shortens the wait timing in SetUp, then restores the timing in TearDown. Every box
 * is captured in Boxes, so each case checks its return values, the exact message texts and the
 * recorded manager calls.
 */
#include "clientcore/ClientGlobals.h"
#include "common/ServiceCommands.h"
#include "clientcore/ServiceWakeUp.h"
#include "platform/MessageBox.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceControlListener.h"
#include "platform/WindowMessages.h"

#include "platform/testsupport/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Records every message text and asserts that the title is always "Sorvex Tavrel". It answers
// vbOK, so any question the client asks goes ahead.
struct Boxes : MessageBoxHandler {
    QStringList texts;
    int show(const QString& text, int, const QString& title) override {
        EXPECT_EQ(title, QStringLiteral("Sorvex Tavrel"));
        texts.append(text);
        return vbOK;
    }
};

class ServiceWakeUp : public ::testing::Test {
protected:
    // Each test starts with no registered tray message, no known service window and the
    // quantitation notice off. CommandLineArgs holds only an empty program-name slot, so no -DEBUG
    // switch is seen.
    void SetUp() override {
        tavrel::TrayMessageId = 0;
        tavrel::ServiceWindowHandle = 0;
        tavrel::QuellmarkQuantitationNotice = false;
        tavrel::CommandLineArgs = QStringList{QString()};
        savedTiming_ = tavrel::serviceWaitTiming();
        // The second field is the wait limit in milliseconds; tests later change it through
        // limitMs. The clock is left empty here; one test supplies its own.
        tavrel::serviceWaitTiming() = {20, 5000, {}};
    }
    void TearDown() override {
        tavrel::serviceWaitTiming() = savedTiming_;
        tavrel::CommandLineArgs.clear();
    }

    // Registers the service under tavrel::ServiceName with the given image path; the API returns 0
    // on success. Later tests show that the client does not run this image path.
    void registerService(const QString& imagePath) {
        ScHandle manager, service;
        ASSERT_EQ(OpenSCManager(SC_MANAGER_ALL_ACCESS, manager.out()), 0);
        ASSERT_EQ(CreateService(manager.get(), tavrel::ServiceName, tavrel::ServiceWindowTitle, SERVICE_ALL_ACCESS,
                                SERVICE_AUTO_START, imagePath, service.out()),
                  0);
    }

    // A private home folder per test; some tests make it writable by other accounts to stand for a
    // shared folder.
    testsupport::TempHome home;
    Boxes boxes;
    // Installs boxes as the message handler for the fixture's lifetime.
    MessageBoxHandlerGuard boxesInstalled{&boxes};

private:
    // Restored in TearDown, so one test's limitMs or clock does not leak into the next.
    tavrel::ServiceWaitTiming savedTiming_;
};

}  // namespace

TEST_F(ServiceWakeUp, TrayModeSendsTheRegisteredMessageToTheServiceWindow) {
    tavrel::TrayMessageId = RegisterWindowMessage(tavrel::ServicePrivateMessageName);
    // No window: False and the tray message; the service control manager is
    // not asked (it would answer 1060 here).
    EXPECT_FALSE(tavrel::modGlobal_NotifyService(false));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Sorvex Tavrel Service is not running in the system tray")});
    // The quiet call fails the same way but adds no second box.
    EXPECT_FALSE(tavrel::modGlobal_NotifyService(true));
    EXPECT_EQ(boxes.texts.size(), 1);

    WindowMessageListener window(tavrel::ServiceWindowClass, tavrel::ServiceWindowTitle);
    QList<quint32> received;
    // Only messages sent with both parameters zero are recorded. The procedure returns -1 for
    // every message.
    window.setWindowProc([&](quint32 message, quintptr w, qintptr l) -> qintptr {
        if (w == 0 && l == 0) received << message;
        return -1;
    });
    ASSERT_TRUE(window.listen());
    EXPECT_TRUE(tavrel::modGlobal_NotifyService(false));
    // Exactly one message arrives: the ID registered under the private message name. The lookup
    // also stores the window handle.
    EXPECT_EQ(received, QList<quint32>{RegisterWindowMessage(QStringLiteral("Sorvex Tavrel private message"))});
    EXPECT_NE(tavrel::ServiceWindowHandle, 0u);
    EXPECT_EQ(boxes.texts.size(), 1);
}

TEST_F(ServiceWakeUp, DebugClientNeedsNoWakeUp) {
    // With -DEBUG the call succeeds at once, even with the notice pending, and shows no box.
    tavrel::CommandLineArgs = QStringList{QString(), QStringLiteral("-DEBUG")};
    tavrel::QuellmarkQuantitationNotice = true;
    EXPECT_TRUE(tavrel::modGlobal_NotifyService(false));
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// In a folder that other accounts share the service is the lab's: the
// notice says so, and what to ask the administrator, never to stop it and
// run it on the desktop.
TEST_F(ServiceWakeUp, TheQuantitationNoticeInASharedFolderSaysWhoseServiceItIs) {
    // Owner plus other accounts get read, write and execute on the home folder.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::WriteOther | QFile::ExeOther);
    tavrel::QuellmarkQuantitationNotice = true;
    EXPECT_FALSE(tavrel::modGlobal_NotifyService(false));
    // Permissions are put back before the assertions, so an ASSERT that returns early cannot leave
    // the folder shared.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Two boxes: the shared-folder notice, then the failure to reach the service.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_FALSE(boxes.texts[0].contains("on the desktop. Exit Tavrel")) << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[0].contains("the Sorvex Tavrel service runs under its own account")) << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[0].endsWith("ask your administrator to start it, as root, with:\r\n" +
                                        common::administratorStartCommand(common::serviceProgramBesideThis())))
        << qPrintable(boxes.texts[0]);
}

TEST_F(ServiceWakeUp, ServiceWakeUpThroughTheControlManager) {
    // Not registered: the open fails with 1060; the notice comes first, once.
    tavrel::QuellmarkQuantitationNotice = true;
    EXPECT_FALSE(tavrel::modGlobal_NotifyService(true));
    EXPECT_TRUE(tavrel::QuellmarkQuantitationNotice);  // a quiet call shows nothing and keeps it
    EXPECT_FALSE(tavrel::modGlobal_NotifyService(false));
    // The quiet call added nothing; the loud call showed the notice, then the 1060 error.
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("If you ever use Tavrel to batch automate quantitation, you should run the Tavrel "
                             "'service' component on the desktop. Exit Tavrel, stop SorvexTavrelService and set "
                             "its startup property to disabled."));
    EXPECT_EQ(boxes.texts[1], QStringLiteral("Cannot open connection to Sorvex Tavrel Service: the service is not installed (1060)"));
    // Once shown, the notice is cleared so it does not repeat.
    EXPECT_FALSE(tavrel::QuellmarkQuantitationNotice);

    // Registered but with nothing answering: the failure changes from 1060 to 1062.
    registerService(QStringLiteral("/bin/true"));
    EXPECT_FALSE(tavrel::modGlobal_NotifyService(false));
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Failed to communicate with Sorvex Tavrel Service: the service is not running (1062)"));

    ServiceControlListener listener(tavrel::ServiceName);
    QList<quint32> handled;
    listener.setControlHandler([&](quint32 control) { handled << control; });
    ASSERT_TRUE(listener.listen());
    boxes.texts.clear();
    EXPECT_TRUE(tavrel::modGlobal_NotifyService(false));
    // A running service receives a single control, code 128, and the call succeeds without a box.
    EXPECT_EQ(handled, QList<quint32>{128});
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(ServiceWakeUp, StartWakeAndStopTheServiceProgramThroughTheServiceManager) {
    testsupport::FakeServiceManager manager;
    // The fake manager runs the test service program with the service name and "-service". The
    // registered /bin/false is not what starts.
    manager.setService(testsupport::binPath(QStringLiteral("tavrel-test-service")), {tavrel::ServiceName, "-service"});
    registerService(QStringLiteral("/bin/false"));
    EXPECT_TRUE(tavrel::modGlobal_StopService(false));  // stopped already: True at the first query
    ASSERT_TRUE(tavrel::modGlobal_StartService(false)) << boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(tavrel::modGlobal_StartService(false));  // running already
    EXPECT_TRUE(tavrel::modGlobal_NotifyService(false));
    EXPECT_TRUE(tavrel::modGlobal_RestartService(false));
    EXPECT_TRUE(tavrel::modGlobal_NotifyService(false));
    EXPECT_TRUE(tavrel::modGlobal_StopService(false));
    // The service program logs each control it handles to controls.log in the home folder: two
    // notifies, two lines of 128.
    EXPECT_EQ(testsupport::readFile(home.file(QStringLiteral("controls.log"))), QByteArray("128\n128\n"));
    // The restart is one job of the service manager, never a stop and a start.
    EXPECT_EQ(manager.calls().filter(QRegularExpression("^(start|stop|restart) ")),
              (QStringList{"start sorvex-tavrel-service.service", "restart sorvex-tavrel-service.service",
                           "stop sorvex-tavrel-service.service"}));
    // Every step succeeded quietly, so no box appears.
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
}

// The settings are shared with the whole group: a command planted as the
// service's ImagePath never runs; a start the user may not make says what an
// administrator runs.
TEST_F(ServiceWakeUp, ARefusedStartNamesTheUnitAndThePlantedImageNeverRuns) {
    const QString planted = home.file(QStringLiteral("planted"));
    registerService(QStringLiteral("/bin/sh -c \"echo ran > '%1'\"").arg(planted));
    tavrel::serviceWaitTiming().limitMs = 2000;
    // refusal and status are what the fake manager answers with. service says whether a unit
    // exists. told is the expected start of the single box.
    struct Case {
        const char* name;
        QString refusal;
        int status;
        bool service;
        QString told;
    } cases[] = {
        {"not allowed", "Failed to start sorvex-tavrel-service.service: Access denied", 4, true,
         "Failed to start Sorvex Tavrel Service: access is denied (5)\r\nThe service runs as the system unit "
         "sorvex-tavrel-service.service; an administrator starts it, as root, with:\r\nsystemctl start "
         "sorvex-tavrel-service.service"},
        {"no unit", {}, 0, false,
         "Failed to start Sorvex Tavrel Service: the service is not installed (1060)\r\nThe system unit "
         "sorvex-tavrel-service.service is not installed; an administrator installs it, as root, with:\r\nTavrelService "
         "-install"},
        // The README's words and command for a computer without systemd.
        {"no systemd", "System has not been booted with systemd as init system (PID 1). Can't operate.", 1, true,
         "Failed to start Sorvex Tavrel Service: no service manager (systemd) runs on this computer (50)\r\nWhere "
         "systemd does not run, the service is started by hand as its user:\r\nsetsid -f sh -c 'umask 007; exec env "
         "TAVREL_HOME=" + home.path() + " " + common::serviceProgramBesideThis() + " -service </dev/null >>" +
             home.path() + "/service.out 2>&1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        // A fresh manager per case, so one case's refusal or unit does not carry over.
        testsupport::FakeServiceManager manager;
        if (c.service) manager.setService(QStringLiteral("/bin/true"), {});
        // The "no unit" case sets no refusal; with no service either, the start fails with 1060
        // and the install instruction.
        if (!c.refusal.isEmpty()) manager.refuse(c.refusal, c.status);
        EXPECT_FALSE(tavrel::modGlobal_StartService(false));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(c.told)) << boxes.texts[0].toStdString();
    }
    EXPECT_FALSE(QFile::exists(planted));
}

TEST_F(ServiceWakeUp, StartThatNeverComesUpEndsAfterTheLimit) {
    // A program that runs but never answers as the service.
    testsupport::FakeServiceManager manager;
    // The child only sleeps, so the service never reports itself running.
    manager.setService(testsupport::binPath(QStringLiteral("tavrel-test-child")), {"sleep", "30000"});
    registerService(QStringLiteral("/bin/false"));
    tavrel::serviceWaitTiming().limitMs = 3000;
    EXPECT_FALSE(tavrel::modGlobal_StartService(false));
    // After the 3000 ms limit the box gives the last state seen, start pending, worded as for
    // ServiceStateWord.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Sorvex Tavrel Service is being Started")});
}

TEST_F(ServiceWakeUp, StatesThatEndStartAndStop) {
    testsupport::FakeServiceManager manager;
    registerService(QStringLiteral("/bin/true"));
    ServiceControlListener listener(tavrel::ServiceName);
    ASSERT_TRUE(listener.listen());

    // Paused: a start is tried and refused.
    listener.setState(SERVICE_PAUSED);
    EXPECT_FALSE(tavrel::modGlobal_StartService(false));
    // A paused service counts as running already, so the start is refused with 1056.
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Failed to start Sorvex Tavrel Service: the service is running already (1056)"));

    // A stop that never completes runs out the minute; the clock is ours.
    listener.setState(SERVICE_STOP_PENDING);
    qint64 fakeNow = 0;
    // Each clock reading jumps 7000 ms, so the 60000 ms limit passes after about nine readings
    // with no real waiting.
    tavrel::serviceWaitTiming() = {1, 60000, [&] { return fakeNow += 7000; }};
    EXPECT_FALSE(tavrel::modGlobal_StopService(false));
    EXPECT_EQ(boxes.texts.last(), QStringLiteral("Sorvex Tavrel Service is in the process of being Stopped"));
    // The quiet call fails the same way without adding a box.
    EXPECT_FALSE(tavrel::modGlobal_StopService(true));
    EXPECT_EQ(boxes.texts.size(), 2);

    // A paused service is stopped through the service manager; a refusal says
    // what an administrator runs.
    listener.setState(SERVICE_PAUSED);
    manager.refuse("Failed to stop sorvex-tavrel-service.service: Access denied", 4);
    // Back to a short limit and the default clock for the next step.
    tavrel::serviceWaitTiming() = {5, 5000, {}};
    EXPECT_FALSE(tavrel::modGlobal_StopService(false));
    EXPECT_EQ(boxes.texts.last(),
              QStringLiteral("Failed to stop Sorvex Tavrel Service: access is denied (5)\r\nThe service runs as the "
                             "system unit sorvex-tavrel-service.service; an administrator stops it, as root, with:\r\n"
                             "systemctl stop sorvex-tavrel-service.service"));
    // The stop of the paused service went through the service manager, which refused it.
    EXPECT_TRUE(manager.calls().contains("stop sorvex-tavrel-service.service"));
}

TEST_F(ServiceWakeUp, UnregisteredServiceCannotBeOpenedWithinTheLimit) {
    tavrel::serviceWaitTiming().limitMs = 100;
    EXPECT_FALSE(tavrel::modGlobal_StartService(false));
    EXPECT_FALSE(tavrel::modGlobal_StopService(false));
    // Neither call can open the unregistered service, and each reports it once.
    EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("Cannot open connection to Sorvex Tavrel Service: the service is not installed (1060)"),
                                        QStringLiteral("Cannot open connection to Sorvex Tavrel Service: the service is not installed (1060)")}));
}

TEST(ServiceStateWords, WordsOfTheStates) {
    const QStringList words = {"", " is Stopped", " is being Started", " is in the process of being Stopped",
                               " is Running", " is in the process of being Continued",
                               " is in the process of being Paused", " is Paused", ""};
    // Values 0 and 8 fall outside the named states and give an empty word.
    for (quint32 state = 0; state < 9; ++state)
        EXPECT_EQ(tavrel::ServiceStateWord(state), words[state]) << state;
}

// A user who may not restart the unit is told the one command that restarts
// it; nothing was stopped on the way.
TEST_F(ServiceWakeUp, ARefusedRestartNamesTheRestartCommand) {
    testsupport::FakeServiceManager manager;
    manager.setService(QStringLiteral("/bin/true"), {});
    registerService(QStringLiteral("/bin/false"));
    // The manager refuses the restart with exit status 4.
    manager.refuse("Failed to restart sorvex-tavrel-service.service: Access denied", 4);
    EXPECT_FALSE(tavrel::modGlobal_RestartService(false));
    EXPECT_EQ(boxes.texts,
              QStringList{"Failed to restart Sorvex Tavrel Service: access is denied (5)\r\nThe service runs as the "
                          "system unit sorvex-tavrel-service.service; an administrator restarts it, as root, with:\r\n"
                          "systemctl restart sorvex-tavrel-service.service"});
    // Only the single restart call is recorded; no stop came before it.
    EXPECT_EQ(manager.calls().filter(QRegularExpression("^(start|stop|restart) ")),
              QStringList{"restart sorvex-tavrel-service.service"});
}

// In a program folder that other accounts write, the tray program (which
// would run their tasks as this user) is never started.
TEST_F(ServiceWakeUp, TheTrayProgramRunsOnlyInAFolderOfTheUsersOwn) {
    const QString program = home.file(QStringLiteral("tray.sh"));
    const QString ran = home.file(QStringLiteral("ran"));
    // The script writes its first argument to the file ran, so the test can see the program
    // started and with what argument.
    testsupport::writeFile(program, ("#!/bin/sh\necho \"$1\" > '" + ran + "'\n").toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                           QFile::WriteOther | QFile::ExeOther);
    // With the folder writable by others the program is refused and never run; the box names the
    // folder and the administrator's command.
    EXPECT_FALSE(tavrel::modGlobal_StartTrayProgram(program));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith("The program folder " + home.path() + " is shared with other accounts"))
        << qPrintable(boxes.texts[0]);
    EXPECT_TRUE(boxes.texts[0].endsWith("An administrator starts the service, as root, with:\r\n" +
                                        common::administratorStartCommand(program)));

    boxes.texts.clear();
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(tavrel::modGlobal_StartTrayProgram(program));
    // The program runs on its own, so the test waits until the trailing newline shows the write
    // has finished.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(ran).endsWith('\n'); }));
    // The tray program is started with the single argument -systray.
    EXPECT_EQ(testsupport::readFile(ran), "-systray\n");
    EXPECT_TRUE(boxes.texts.isEmpty());
}
