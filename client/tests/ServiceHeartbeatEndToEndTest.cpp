// A foreground service ("-debug") that dies or hangs under a running client,
// with the real programs on SQLite and PostgreSQL: the service's heartbeat
// goes stale, so the status line says since when the service is not running
// and how to start it (or, for a process that lives and does not answer,
// that it is not answering and what to do), the running task carries the "service stopped" mark,
// and a Pause asked meanwhile says that it waits for the service instead of
// showing a bare clock. Once the service runs again all of it goes, and the
// Pause is answered.
#include "servicehost/tests/ServiceProgram.h"
#include "ClientFixture.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "platform/SystemNames.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QLabel>
#include <QPushButton>

#include <csignal>

namespace {

class ServiceHeartbeatEndToEnd : public ::testing::TestWithParam<testsupport::DbEngine> {
protected:
    void SetUp() override {
        const QString skip = env.prepare();
        if (!skip.isEmpty()) GTEST_SKIP() << qPrintable(skip);
        for (const char* name : {"TimerTick", "TaskCheckInterval"})
            ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, name, "1"));
        QDir().mkpath(env.home.file("inbox"));
        // This user's task, asked to run.
        env.rows->addTask(1, {{"monitor_directory", env.home.file("inbox")},
                              {"action_request", "Run"},
                              {"user_name", platform::userName()}});
        previousBoxes = platform::setMessageBoxHandler(&boxes);
        opened = true;
    }
    void TearDown() override {
        if (!opened) return;
        if (window) window->frmMain_Form_Unload();
        window.reset();
        platform::setMessageBoxHandler(previousBoxes);
        common::ProgramTaskDatabase.close();
    }

    // The client as the README's demo starts it, beside its foreground service.
    void startClient() {
        window = std::make_unique<tavrel::frmMain>();
        tavrel::StartupSequence startup(*window);
        startup.setArguments({QString(), QStringLiteral("-debug")});
        startup.setServiceProgram(testsupport::binPath("TavrelService"));
        startup.setPreferencesDialog([](int) {});
        ASSERT_TRUE(startup.frmMain_Form_Load()) << qPrintable(boxes.all());
    }
    tavrel::StatusPage& page() { return *window->pageStatus; }
    QStandardItem* node() { return page().treeModel()->item(tavrel::taskNodeKey(1)); }
    QString image() { return tavrel::StatusTreeModel::imageOf(node()); }
    QString mark() { return tavrel::StatusTreeModel::markOf(node()); }
    QString statusLine() { return window->lblServiceState->text(); }
    // The task's status cell in the root view, as the list shows it.
    QString statusCell() {
        tavrel::StatusListModel* list = page().listModel();
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->rowAt(r).key == tavrel::taskNodeKey(1)) return list->index(r, 0).data().toString();
        return QString();
    }
    bool serviceWorks() {
        return testsupport::waitUntil(
            [&] { return statusLine().isEmpty() && mark().isEmpty() && !statusCell().contains("service"); }, 30000);
    }
    bool serviceStopped() {
        return testsupport::waitUntil(
            [&] { return statusLine().startsWith("The service is not running since ") && !mark().isEmpty() &&
                         statusCell() == "running: service stopped"; },
            30000);
    }

    // Short beats for the test, in this client and in the service it starts.
    testsupport::EnvGuard beats{"TAVREL_HEARTBEAT_SECONDS", QByteArray("1")};
    testsupport::EnvGuard computer{"COMPUTERNAME", QByteArray("LABPC")};
    hosttest::ServiceHome env{GetParam()};
    ScriptedBoxes boxes;
    std::unique_ptr<tavrel::frmMain> window;
    platform::MessageBoxHandler* previousBoxes = nullptr;
    bool opened = false;
};

TEST_P(ServiceHeartbeatEndToEnd, AKilledOrStoppedServiceIsSaidAndEachRequestWaitingForItSaysSo) {
    auto service = std::make_unique<hosttest::ServiceProgram>(env.home.path(), "LABPC");
    ASSERT_TRUE(service->start());
    startClient();
    ASSERT_TRUE(testsupport::waitUntil([&] { return image() == "running"; }, 30000)) << image().toStdString();
    ASSERT_TRUE(serviceWorks()) << statusLine().toStdString();

    // Stopped (SIGSTOP): the beats stop, but its process lives: it does not
    // answer, which is not "not running", and starting another would not
    // help; going on again, it is seen at work.
    service->signal(SIGSTOP);
    const QString process = QStringLiteral("(process %1)").arg(service->pid());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return statusLine().startsWith("The service is not answering since ") && !mark().isEmpty(); }, 30000))
        << statusLine().toStdString() << " | " << statusCell().toStdString();
    EXPECT_TRUE(statusLine().contains(process)) << statusLine().toStdString();
    EXPECT_TRUE(statusLine().contains(QStringLiteral("kill -CONT %1").arg(service->pid()))) << statusLine().toStdString();
    EXPECT_FALSE(statusLine().contains("not running")) << statusLine().toStdString();
    // A request asked meanwhile says the same.
    page().tvwStatus->setCurrentIndex(page().treeModel()->indexFromItem(node()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return page().cmdStatusPause->isEnabled(); }));
    boxes.texts.clear();
    page().cmdStatusPause->click();
    ASSERT_EQ(boxes.texts.size(), 1) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].startsWith("The service is not answering since ")) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].contains(process)) << qPrintable(boxes.all());
    service->signal(SIGCONT);
    ASSERT_TRUE(testsupport::waitUntil([&] { return image() == "paused"; }, 60000)) << image().toStdString();
    page().cmdStatusResume->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return image() == "running"; }, 60000)) << image().toStdString();
    page().tvwStatus->setCurrentIndex(page().treeModel()->indexFromItem(page().treeModel()->rootNode()));
    ASSERT_TRUE(serviceWorks()) << statusLine().toStdString();

    // Killed (SIGKILL): the same, and a Pause asked meanwhile says it waits.
    service->signal(SIGKILL);
    ASSERT_TRUE(service->waitForExit());
    ASSERT_TRUE(serviceStopped()) << statusLine().toStdString();
    EXPECT_TRUE(mark().contains("The service of computer LABPC is not running since")) << mark().toStdString();
    page().tvwStatus->setCurrentIndex(page().treeModel()->indexFromItem(node()));
    ASSERT_TRUE(page().cmdStatusPause->isEnabled());
    boxes.texts.clear();
    page().cmdStatusPause->click();
    ASSERT_EQ(boxes.texts.size(), 1) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].startsWith("The service is not running since ")) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].contains("The request waits until it runs again")) << qPrintable(boxes.all());
    EXPECT_EQ(env.rows->requestWord(1).toString(), "Pause") << "the request stays for the service";
    EXPECT_TRUE(mark().contains("the request \"Pause\" waits for it")) << "at once, no bare clock: "
                                                                          << mark().toStdString();

    // The service again: it takes up its task and answers the Pause; the marks go.
    service = std::make_unique<hosttest::ServiceProgram>(env.home.path(), "LABPC");
    ASSERT_TRUE(service->start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return image() == "paused"; }, 60000)) << image().toStdString();
    ASSERT_TRUE(serviceWorks()) << statusLine().toStdString();
    EXPECT_EQ(env.rows->status(1), "paused");
    EXPECT_EQ(boxes.texts.size(), 1) << qPrintable(boxes.all());
}

TAVREL_ON_BOTH_ENGINES(ServiceHeartbeatEndToEnd);

}  // namespace
