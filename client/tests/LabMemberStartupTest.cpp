// A lab member's and the service owner's client starting while the lab's
// service is down, and a member's Preferences Save that needs the service
// restarted. Run by the root-only client/tests/lab-member-startup-test.sh,
// which makes the accounts and the shared folder and starts or leaves down
// the service as its owner; skipped anywhere else.
//
// Start-up asks once, in the client's real box: the reason and what to do
// above the Abort, Retry, Ignore question, and Enter (its default) goes on
// without the service. A member is told to ask an administrator and given
// the line to pass on; the owner, the line to run. A member's Save says the
// two messages and, between them once, in words, the line to pass on.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "client/frmPreferences.h"
#include "platform/testsupport/TestSupport.h"

#include <QLineEdit>

using namespace tavrel;

namespace {

// "member" or "owner", and the service's account, as the script says.
QString role() { return qEnvironmentVariable("TAVREL_LAB_STARTUP_ROLE"); }
QString serviceUser() { return qEnvironmentVariable("TAVREL_LAB_SERVICE_USER"); }

void startClient(frmMain& window) {
    StartupSequence startup(window);
    startup.setArguments({QString()});
    startup.setServiceProgram(testsupport::binPath("TavrelService"));
    startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
    ASSERT_TRUE(startup.frmMain_Form_Load());
}

}  // namespace

TEST(LabMemberStartup, WithTheServiceDownOneBoxAndEnterGoesOn) {
    if (role().isEmpty()) GTEST_SKIP() << "run by lab-member-startup-test.sh";
    TrayMessageId = 0;
    BoxesAnsweredByEnter enter;
    {
        platform::MessageBoxHandlerGuard installed(&enter);
        frmMain window;
        startClient(window);
        EXPECT_TRUE(window.isVisible()) << "Enter did not end the client";
        window.frmMain_Form_Unload();
    }
    const QString all = enter.texts.join("\n---\n");
    ASSERT_EQ(enter.texts.size(), 1) << all.toStdString();
    EXPECT_EQ(enter.answers, QList<int>{platform::vbIgnore});
    const QString& box = enter.texts[0];
    EXPECT_TRUE(box.startsWith("Unable to start the Sorvex Tavrel Service: ")) << all.toStdString();
    EXPECT_TRUE(box.contains("\r\n  Choose Abort to to exit Sorvex Tavrel\r\n")) << all.toStdString();
    EXPECT_FALSE(box.contains("Failed to start")) << all.toStdString();
    if (role() == "member") {
        EXPECT_TRUE(box.contains("This account may not start it: ask an administrator to run this line, as root:\r\n"
                                 "runuser -u " + serviceUser() + " -- setsid -f sh -c "))
            << all.toStdString();
        EXPECT_FALSE(box.contains("Start it with this line")) << all.toStdString();
    } else {
        EXPECT_TRUE(box.contains("Start it with this line:\r\nsetsid -f sh -c ")) << all.toStdString();
        EXPECT_FALSE(box.contains("as root")) << all.toStdString();
    }
}

TEST(LabMemberStartup, AMembersSaveThatNeedsARestartSaysTheLineToPassOn) {
    if (role() != "member") GTEST_SKIP() << "run by lab-member-startup-test.sh, as a member";
    TrayMessageId = 0;
    ScriptedBoxes boxes;
    platform::MessageBoxHandlerGuard installed(&boxes);
    frmMain window;
    startClient(window);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    {
        frmPreferences dialog;
        dialog.txtTimerTick->setText(dialog.txtTimerTick->text() == "7" ? "8" : "7");
        ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    }
    window.frmMain_Form_Unload();
    ASSERT_EQ(boxes.texts.size(), 3) << boxes.all().toStdString();
    EXPECT_EQ(boxes.texts[0], "Preferences have been changed. Sorvex Tavrel Service must be re-started");
    EXPECT_TRUE(boxes.texts[1].startsWith("Sorvex Tavrel Service was not re-started: ")) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts[1].contains("\r\nThis account may not restart it: ask an administrator to run this line, "
                                        "as root:\r\n"))
        << boxes.all().toStdString();
    EXPECT_FALSE(boxes.texts[1].contains("Restart it with this line")) << boxes.all().toStdString();
    EXPECT_EQ(boxes.texts[2], "Sorvex Tavrel GUI will now exit and must be re-started");
    EXPECT_TRUE(ExitRequested);
}
