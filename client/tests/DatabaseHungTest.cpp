// The task database's server stopped (SIGSTOP on all its processes) for a
// minute under a working service and a client that wakes it: the service
// says it waits for its database, and the window says so, never that the
// service does not answer, and gives no advice to end it; once the server
// goes on, the service works again and the line goes by itself.
#include "servicehost/tests/ServiceProgram.h"
#include "ClientWindowFixture.h"

#include "platform/SystemNames.h"
#include "platform/testsupport/PrivatePostgres.h"
#include "status/forms/StatusPage.h"
#include "status/forms/StatusTreeModel.h"

#include <QElapsedTimer>
#include <QLabel>

#include <csignal>

namespace {

class DatabaseHung : public ClientWindowTest<::testing::Test> {
protected:
    void SetUp() override {
        if (!server.problem().isEmpty()) GTEST_SKIP() << server.problem().toStdString();
        const QString skip = env.prepare();
        if (!skip.isEmpty()) GTEST_SKIP() << qPrintable(skip);
        for (const char* name : {"TimerTick", "TaskCheckInterval"})
            ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, name, "1"));
    }
    void TearDown() override {
        if (server.problem().isEmpty()) server.signalAll(SIGCONT);
        ClientWindowTest::TearDown();
    }
    QString statusLine() { return window->lblServiceState->text(); }
    QString rootTip() { return window->pageStatus->treeModel()->rootNode()->toolTip(); }

    testsupport::PrivatePostgres server;
    // The test's task database is made on its own server, which it may stop.
    testsupport::EnvGuard pg{"TAVREL_TEST_PG", server.problem().isEmpty()
                                                   ? std::optional<QByteArray>(server.adminConnectionString().toUtf8())
                                                   : std::nullopt};
    testsupport::EnvGuard beats{"TAVREL_HEARTBEAT_SECONDS", QByteArray("1")};
    hosttest::ServiceHome env{testsupport::DbEngine::Postgres};
};

}  // namespace

TEST_F(DatabaseHung, TheServiceWaitingForItIsSaidSoAndNeverToBeEnded) {
    hosttest::ServiceProgram service(env.home.path(), "LABPC");
    ASSERT_TRUE(service.start());
    ASSERT_NO_FATAL_FAILURE(startClient({QString()}, [](int) {}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return statusLine().isEmpty(); }, 30000)) << statusLine().toStdString();

    ASSERT_TRUE(server.signalAll(SIGSTOP));
    // A minute of it: every line the window shows meanwhile is kept.
    QStringList lines;
    bool waitSaid = false;
    QElapsedTimer minute;
    minute.start();
    while (minute.elapsed() < 60000) {
        testsupport::waitUntil([] { return false; }, 250);
        const QString line = statusLine() + QStringLiteral(" | ") + rootTip();
        if (lines.isEmpty() || lines.last() != line) lines << line;
        if (statusLine().startsWith("Sorvex Tavrel Service is waiting for the task database since ")) waitSaid = true;
    }
    const QString all = lines.join('\n');
    EXPECT_TRUE(waitSaid) << all.toStdString();
    EXPECT_FALSE(all.contains("not answering")) << all.toStdString();
    EXPECT_FALSE(all.contains("kill")) << all.toStdString();
    EXPECT_TRUE(lines.last().contains(server.adminConnectionString().section("Data Source=", 1).section(';', 0, 0)))
        << "it names the database server it waits for: " << lines.last().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.all());

    ASSERT_TRUE(server.signalAll(SIGCONT));
    EXPECT_TRUE(testsupport::waitUntil([&] { return statusLine().isEmpty(); }, 90000)) << statusLine().toStdString();
    EXPECT_TRUE(service.running());
    EXPECT_TRUE(boxes.texts.isEmpty()) << qPrintable(boxes.all());
}
