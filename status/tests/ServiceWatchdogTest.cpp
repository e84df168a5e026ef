// The end of every refresh: the service is woken beside the refresh, never
// with a box; the one offer to start it comes at most once in a run, only to
// an account that may start it, and starts it through the service manager.
#include "status/ServiceWatchdog.h"

#include "clientcore/ClientGlobals.h"
#include "clientcore/ServiceWakeUp.h"
#include "platform/MessageBox.h"
#include "platform/ServiceControl.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrel;

namespace {

struct ScriptedBoxes : platform::MessageBoxHandler {
    QStringList texts;
    QList<int> answers;
    int show(const QString& text, int, const QString&) override {
        texts.append(text);
        return answers.isEmpty() ? platform::vbNo : answers.takeFirst();
    }
};

class Watchdog : public ::testing::Test {
protected:
    void SetUp() override {
        CommandLineArgs = {"Tavrel"};
        TrayMessageId = 0;
        serviceWaitTiming().pollMs = 1;
        serviceWaitTiming().limitMs = 0;
        watchdog.wait = [this](int seconds) { waits << seconds; };
        watchdog.onWakeUp = [this](bool delivered) { wakeUps << delivered; };
    }
    void TearDown() override {
        serviceWaitTiming() = ServiceWaitTiming();
        TrayMessageId = 0;
        CommandLineArgs.clear();
    }
    // What the watchdog left for the event loop.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    testsupport::TempHome home;  // no service is registered here
    ScriptedBoxes boxes;
    ServiceWatchdog watchdog;
    QList<int> waits;
    QList<bool> wakeUps;
    platform::MessageBoxHandlerGuard boxesInstalled{&boxes};
};

const QString kAsk = "Sorvex Tavrel Service is not running. Try to start it?";

// Every refresh wakes the service, and a service that cannot be reached is
// reported to the verdict, never in a box: refresh after refresh, nothing
// waits for the user.
TEST_F(Watchdog, WakesTheServiceBesideTheRefreshAndReportsWithoutABox) {
    for (int i = 0; i < 3; ++i) {
        watchdog.run();
        watchdog.run();  // a second refresh while the wake-up is under way sends none
        settle();
    }
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(wakeUps, (QList<bool>{false, false, false}));

    // A foreground service ("-debug") is neither woken nor started: its heartbeat tells.
    CommandLineArgs = {"Tavrel", "-DEBUG"};
    wakeUps.clear();
    watchdog.run();
    watchdog.offerStart();
    settle();
    EXPECT_TRUE(wakeUps.isEmpty());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

// The question comes once in a run whatever the answer, and never to an
// account that may not start the service (a lab member: the status line
// tells whom to ask), nor after start-up asked already.
TEST_F(Watchdog, OffersToStartOnceAndOnlyWhereTheAccountMayStartIt) {
    struct Case {
        const char* name;
        bool allowed;
        bool startupAsked;
        int asked;
    } cases[] = {
        {"a member", false, false, 0},
        {"root", true, false, 1},
        {"after start-up's question", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceWatchdog dog;
        dog.startAllowed = [&] { return c.allowed; };
        if (c.startupAsked) dog.goOnWithoutService();
        boxes.texts.clear();
        for (int i = 0; i < 3; ++i) {
            dog.offerStart();
            settle();
        }
        EXPECT_EQ(boxes.texts.count(kAsk), c.asked) << boxes.texts.join('|').toStdString();
    }
}

// Yes starts a registered service through the service manager alone: the
// command in the shared settings never runs; a refusal is said once, with
// the command an administrator runs, and nothing asks again.
TEST_F(Watchdog, YesStartsTheServiceThroughTheServiceManagerOnly) {
    const QString planted = home.file("planted");
    {
        platform::ScHandle manager, service;
        ASSERT_EQ(platform::OpenSCManager(platform::SC_MANAGER_ALL_ACCESS, manager.out()), 0);
        ASSERT_EQ(platform::CreateService(manager.get(), ServiceName, ServiceWindowTitle, platform::SERVICE_ALL_ACCESS,
                                          platform::SERVICE_AUTO_START, "/usr/bin/touch '" + planted + "'", service.out()),
                  0);
    }
    serviceWaitTiming().limitMs = 2000;
    testsupport::FakeServiceManager systemd;
    systemd.setService("/bin/true", {});
    systemd.refuse("Failed to start sorvex-tavrel-service.service: Access denied", 4);
    watchdog.startAllowed = [] { return true; };
    boxes.answers = {platform::vbYes, platform::vbOK};
    watchdog.offerStart();
    settle();
    watchdog.offerStart();
    settle();
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(boxes.texts[0], kAsk);
    EXPECT_TRUE(boxes.texts[1].startsWith("Failed to start Sorvex Tavrel Service: access is denied (5)"));
    EXPECT_TRUE(boxes.texts[1].endsWith("\r\nsystemctl start sorvex-tavrel-service.service")) << boxes.texts[1].toStdString();
    EXPECT_EQ(systemd.calls(), QStringList{"start sorvex-tavrel-service.service"});
    EXPECT_FALSE(QFile::exists(planted));
}

TEST_F(Watchdog, TheTrayProgramIsStartedOnYes) {
    TrayMessageId = 0xC100;
    watchdog.trayProgram = "/bin/true";  // starts, but never opens the service window
    boxes.answers = {platform::vbYes};
    watchdog.offerStart();
    settle();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
    EXPECT_EQ(boxes.texts[0], kAsk);
    EXPECT_EQ(waits, QList<int>{5});
    EXPECT_EQ(wakeUps, QList<bool>{false});
}

}  // namespace
