// A service killed or stopped (SIGSTOP) under a running client, with the real
// programs on SQLite and PostgreSQL, the client beside a foreground service
// ("-debug") or waking the service itself: the window says it once, in one
// verdict (the status line, the root node and every row of the computer's
// running tasks agree on what and since when, to the second), never in a box
// on a timer, and the refresh goes on meanwhile. A Pause asked meanwhile says
// that it waits for the service. Once the service runs again all of it goes,
// and the Pause is answered.
#include "servicehost/tests/ServiceProgram.h"
#include "ClientWindowFixture.h"

#include "platform/SystemNames.h"
#include "status/forms/StatusListModel.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"
#include "status/forms/StatusTreeView.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <csignal>

namespace {

class ServiceHeartbeatEndToEnd : public ClientWindowTest<::testing::TestWithParam<testsupport::DbEngine>> {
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
    }

    // The client as the README's demo starts it, beside its foreground
    // service; or (debug false) one that wakes the service itself.
    void startClient(bool debug = true) {
        ClientWindowTest::startClient(debug ? QStringList{QString(), QStringLiteral("-debug")} : QStringList{QString()},
                                      [](int) {});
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
    QString rootText() { return page().treeModel()->rootNode()->text(); }
    bool serviceWorks() {
        return testsupport::waitUntil(
            [&] {
                return statusLine().isEmpty() && mark().isEmpty() && !statusCell().contains("service") &&
                       rootText() == "Task Database";
            },
            30000);
    }
    // The status line, the root node, the task's node and its row say the
    // same thing, with the same time to the second.
    bool saidOnce(const QString& words) {
        return testsupport::waitUntil(
            [&] {
                const QString since = sinceIn(statusLine());
                return statusLine().startsWith("Sorvex Tavrel Service is " + words + " since ") &&
                       rootText() == "Task Database (service " + words + ")" &&
                       statusCell() == "running: service " + words && mark().contains("is " + words + " " + since) &&
                       page().treeModel()->rootNode()->toolTip().contains(words + " " + since) && !since.isEmpty();
            },
            30000);
    }
    static QString sinceIn(const QString& text) {
        static const QRegularExpression since("since (\\d\\d:\\d\\d:\\d\\d)");
        const QRegularExpressionMatch m = since.match(text);
        return m.hasMatch() ? "since " + m.captured(1) : QString();
    }

    // Short beats for the test, in this client and in the service it starts.
    testsupport::EnvGuard beats{"TAVREL_HEARTBEAT_SECONDS", QByteArray("1")};
    hosttest::ServiceHome env{GetParam()};
};

TEST_P(ServiceHeartbeatEndToEnd, AKilledOrStoppedServiceIsSaidAndEachRequestWaitingForItSaysSo) {
    auto service = std::make_unique<hosttest::ServiceProgram>(env.home.path(), "LABPC");
    ASSERT_TRUE(service->start());
    startClient();
    ASSERT_TRUE(testsupport::waitUntil([&] { return image() == "running"; }, 30000)) << image().toStdString();
    ASSERT_TRUE(serviceWorks()) << statusLine().toStdString();

    // Stopped (SIGSTOP): its process lives and does not answer, which is not
    // "not running", and starting another would not help; going on again,
    // it is seen at work.
    service->signal(SIGSTOP);
    const QString process = QStringLiteral("(process %1)").arg(service->pid());
    ASSERT_TRUE(saidOnce("not answering")) << statusLine().toStdString() << " | " << statusCell().toStdString()
                                           << " | " << mark().toStdString();
    EXPECT_TRUE(statusLine().contains(process)) << statusLine().toStdString();
    EXPECT_TRUE(statusLine().contains(QStringLiteral("kill -CONT %1").arg(service->pid()))) << statusLine().toStdString();
    // A request asked meanwhile says the same.
    page().tvwStatus->setCurrentIndex(page().treeModel()->indexFromItem(node()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return page().cmdStatusPause->isEnabled(); }));
    boxes.texts.clear();
    page().cmdStatusPause->click();
    ASSERT_EQ(boxes.texts.size(), 1) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].startsWith(statusLine())) << "in the window's words: " << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].contains("The request waits until the service works again")) << qPrintable(boxes.all());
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
    ASSERT_TRUE(saidOnce("not running")) << statusLine().toStdString() << " | " << statusCell().toStdString();
    EXPECT_TRUE(mark().contains("The service of computer LABPC is not running since")) << mark().toStdString();
    page().tvwStatus->setCurrentIndex(page().treeModel()->indexFromItem(node()));
    ASSERT_TRUE(page().cmdStatusPause->isEnabled());
    boxes.texts.clear();
    page().cmdStatusPause->click();
    ASSERT_EQ(boxes.texts.size(), 1) << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].startsWith(statusLine())) << "in the window's words: " << qPrintable(boxes.all());
    EXPECT_TRUE(boxes.texts[0].contains("The request waits until the service works again")) << qPrintable(boxes.all());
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

// A client that wakes the service itself, on an account that cannot start
// it (no service manager here, no tray): killed, then stopped, for two
// minutes of refreshes each (the clocks the client judges by moved on, the
// service really down), no box comes, the refresh goes on (an event the log
// gains meanwhile is shown) and the window says the same thing everywhere
// the whole time.
TEST_P(ServiceHeartbeatEndToEnd, AServiceDownForMinutesAsksNothingAndTheRefreshGoesOn) {
    auto service = std::make_unique<hosttest::ServiceProgram>(env.home.path(), "LABPC");
    ASSERT_TRUE(service->start());
    startClient(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return image() == "running"; }, 30000)) << image().toStdString();
    ASSERT_TRUE(serviceWorks()) << statusLine().toStdString();
    QDateTime wall = QDateTime::currentDateTime();
    qint64 mono = 0;
    page().heartbeats().wallClock = [&] { return wall; };
    page().heartbeats().monotonicMs = [&] { return mono; };
    page().serviceState().wallClock = [&] { return wall; };
    int refreshes = 0;
    QObject::connect(&page(), &tavrel::StatusPage::eventLogDue, [&] { ++refreshes; });
    // A wake-up of the stopped service gives up soon, so the test waits less.
    const int answerTime = platform::serviceAnswerTimeout();
    platform::setServiceAnswerTimeout(3000);

    struct Fault {
        const char* words;
        int signal;
    } faults[] = {{"not answering", SIGSTOP}, {"not running", SIGKILL}};
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.words);
        boxes.texts.clear();
        service->signal(f.signal);
        if (f.signal == SIGKILL) {
            ASSERT_TRUE(service->waitForExit());
        }
        ASSERT_TRUE(saidOnce(f.words)) << statusLine().toStdString() << " | " << statusCell().toStdString();
        const QString line = statusLine();
        if (const char* pictures = std::getenv("TAVREL_TEST_PICTURES")) {
            window->resize(1000, 700);
            window->grab().save(QStringLiteral("%1/service-%2.png").arg(pictures, QString(f.words).replace(' ', '-')));
        }
        // Two minutes of refreshes, a second apart by the clocks the client judges by.
        const int before = refreshes;
        for (int second = 0; second < 120; ++second) {
            wall = wall.addSecs(1);
            mono += 1000;
            window->frmMain_RefreshStatus();
            QCoreApplication::processEvents();
        }
        EXPECT_GE(refreshes - before, 120) << "every refresh ran";
        EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.all());
        EXPECT_EQ(statusLine(), line) << "said once: the same words, the same time";
        EXPECT_TRUE(saidOnce(f.words)) << statusLine().toStdString();
        EXPECT_TRUE(line.contains("tasks wait for it")) << line.toStdString();
        if (f.signal == SIGSTOP) {
            // The timer's refresh goes on by itself while the service is stopped.
            const int now = refreshes;
            EXPECT_TRUE(testsupport::waitUntil([&] { return refreshes >= now + 2; }, 20000));
            EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.all());
            service->signal(SIGCONT);
            wall = QDateTime::currentDateTime();
            ASSERT_TRUE(serviceWorks()) << statusLine().toStdString();
        }
    }
    // Killed: it is started again, and the window clears by itself.
    service = std::make_unique<hosttest::ServiceProgram>(env.home.path(), "LABPC");
    ASSERT_TRUE(service->start());
    wall = QDateTime::currentDateTime();
    ASSERT_TRUE(serviceWorks()) << statusLine().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.all());
    platform::setServiceAnswerTimeout(answerTime);
}

TAVREL_ON_BOTH_ENGINES(ServiceHeartbeatEndToEnd);

}  // namespace
