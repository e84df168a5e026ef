// A lab member's client while the lab's service is killed, then stopped
// (SIGSTOP), for two minutes each. Run by the root-only test
// client/tests/lab-member-service-test.sh, which makes the accounts and the
// shared folder, runs the service as its owner and sends it the signals this
// test asks for (a member may not signal the service); skipped anywhere else.
// No box comes (a member cannot start the service: the status line says whom
// to ask), the status line and the root node say the same thing the whole
// time, and the refresh goes on.
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "platform/testsupport/TestSupport.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>

using namespace tavrel;

namespace {

// Asks the script for a signal (or a new start) of the service and waits
// until it was sent.
bool ask(const QString& folder, const QString& what) {
    QFile request(folder + "/request");
    if (!request.open(QIODevice::WriteOnly)) return false;
    request.write(what.toUtf8() + "\n");
    request.close();
    return testsupport::waitUntil([&] { return QFile::exists(folder + "/done-" + what); }, 60000);
}

}  // namespace

TEST(LabMemberService, AServiceDownForMinutesAsksTheMemberNothingAndTheRefreshGoesOn) {
    const QString handshake = qEnvironmentVariable("TAVREL_LAB_MEMBER_SERVICE_TEST");
    if (handshake.isEmpty()) GTEST_SKIP() << "run by lab-member-service-test.sh";
    ScriptedBoxes boxes;
    platform::MessageBoxHandlerGuard installed(&boxes);
    TrayMessageId = 0;
    {
        frmMain window;
        StartupSequence startup(window);
        startup.setArguments({QString()});
        startup.setServiceProgram(testsupport::binPath("TavrelService"));
        startup.setPreferencesDialog([](int) { PreferencesCancelled = true; });
        ASSERT_TRUE(startup.frmMain_Form_Load()) << boxes.all().toStdString();
        StatusPage& page = *window.pageStatus;
        const auto line = [&] { return window.lblServiceState->text(); };
        const auto root = [&] { return page.treeModel()->rootNode()->text(); };
        const auto works = [&] {
            return testsupport::waitUntil([&] { return line().isEmpty() && root() == "Task Database"; }, 30000);
        };
        ASSERT_TRUE(works()) << line().toStdString();
        QDateTime wall = QDateTime::currentDateTime();
        qint64 mono = 0;
        page.heartbeats().wallClock = [&] { return wall; };
        page.heartbeats().monotonicMs = [&] { return mono; };
        page.serviceState().wallClock = [&] { return wall; };

        struct Fault {
            const char* signal;
            const char* words;
            const char* after;  // what the script is asked for next
        } faults[] = {{"STOP", "not answering", "CONT"}, {"KILL", "not running", "START"}};
        for (const Fault& f : faults) {
            SCOPED_TRACE(f.signal);
            ASSERT_TRUE(ask(handshake, f.signal));
            ASSERT_TRUE(testsupport::waitUntil(
                [&] {
                    return line().startsWith(QStringLiteral("Sorvex Tavrel Service is %1 since ").arg(f.words)) &&
                           root() == QStringLiteral("Task Database (service %1)").arg(f.words);
                },
                30000))
                << line().toStdString() << " | " << root().toStdString();
            const QString said = line();
            // A member does not start the lab's service: whom to ask.
            EXPECT_TRUE(said.contains("ask an administrator") || said.contains("Ask an administrator"))
                << said.toStdString();
            int refreshes = 0;
            const auto counted = QObject::connect(&page, &StatusPage::eventLogDue, [&] { ++refreshes; });
            for (int second = 0; second < 120; ++second) {
                wall = wall.addSecs(1);
                mono += 1000;
                window.frmMain_RefreshStatus();
                QCoreApplication::processEvents();
            }
            EXPECT_GE(refreshes, 120);
            EXPECT_EQ(line().toStdString(), said.toStdString()) << "said once, the same words and time";
            EXPECT_EQ(root(), QStringLiteral("Task Database (service %1)").arg(f.words));
            EXPECT_TRUE(page.treeModel()->rootNode()->toolTip().contains(said.section(' ', 5, 7)))
                << page.treeModel()->rootNode()->toolTip().toStdString() << " | " << said.toStdString();
            QObject::disconnect(counted);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
            ASSERT_TRUE(ask(handshake, f.after));
            wall = QDateTime::currentDateTime();
            ASSERT_TRUE(works()) << line().toStdString();
        }
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
        window.frmMain_Form_Unload();
    }
    common::ProgramTaskDatabase.close();
}
