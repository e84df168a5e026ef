// The client's start-up and its result launcher as a lab member runs them in
// the lab's shared program folder. Run by the root-only test
// servicehost/tests/shared-folder-members-test.sh, which makes the accounts,
// the folder and what another member planted there (a task with a command of
// theirs, a ".html" association); skipped anywhere else.
#include "ClientFixture.h"

#include "client/Launchers.h"
#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "clientcore/forms/DesktopLauncher.h"
#include "common/ServiceCommands.h"
#include "platform/ProgramFolder.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QLabel>

using namespace tavrel;

namespace {

struct RefusingDesktop : DesktopLauncher {
    bool openUrl(const QUrl&) override { return false; }
};

}  // namespace

TEST(LabMember, IgnoreAndAResultClickRunNothingAnotherMemberPlanted) {
    if (!qEnvironmentVariableIsSet("TAVREL_LAB_MEMBER_TEST")) GTEST_SKIP() << "run by shared-folder-members-test.sh";
    ScriptedBoxes boxes;
    platform::MessageBoxHandlerGuard installed(&boxes);
    boxes.answers = {{"Choose Abort to to exit Sorvex Tavrel", platform::vbIgnore}};
    TrayMessageId = 0;
    serviceWaitTiming() = {50, 2000, {}};
    bool shown = false;
    QString line;
    {
        frmMain window;
        StartupSequence startup(window);
        startup.setArguments({QString()});
        startup.setServiceProgram(testsupport::binPath("TavrelService"));
        startup.setSystemTray([] { return true; });  // a tray would be there: the folder alone decides
        startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
        shown = startup.frmMain_Form_Load();
        // With the lab's service down the member's client asks once and goes
        // on: tasks can be edited, and the refresh asks nothing more.
        if (shown) window.frmMain_RefreshStatus();
        // A refresh's wake-up runs beside it: let it report.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        line = window.lblServiceState->text();
        if (shown) window.frmMain_Form_Unload();
    }
    EXPECT_TRUE(shown) << "the client did not open without the service\n" << boxes.all().toStdString();
    EXPECT_EQ(boxes.texts.filter("Choose Abort to to exit Sorvex Tavrel").size(), 1) << boxes.all().toStdString();
    EXPECT_FALSE(boxes.saw("Try to start it?")) << boxes.all().toStdString();
    EXPECT_EQ(TrayMessageId, 0u);
    EXPECT_TRUE(line.startsWith("Sorvex Tavrel Service is not running")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("Ask an administrator to start it, as root, with: " +
                              common::administratorStartCommand(testsupport::binPath("TavrelService"))))
        << line.toStdString();

    // A click on a result where the desktop opens nothing: the planted ".html"
    // program is not run, the address is shown.
    boxes.texts.clear();
    RefusingDesktop desktop;
    DesktopLauncher* before = setDesktopLauncher(&desktop);
    const QString url = QStringLiteral("http://127.0.0.1/sorvex/cgi/master_results.pl?file=F1");
    EXPECT_LE(InvokeBrowser(url), 32);
    setDesktopLauncher(before);
    EXPECT_TRUE(boxes.saw("\n" + url + "\n")) << boxes.all().toStdString();
    common::ProgramTaskDatabase.close();
    serviceWaitTiming() = {};
}
