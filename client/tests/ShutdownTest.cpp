// The main window's shut-down: the timers first, the logout with a short
// time-out and only with a session, the placement only after a completed
// start-up, the event list's widths kept and the event log let go.
#include "ClientFixture.h"

#include "client/frmMain.h"
#include "clientcore/ClientHttpGet.h"
#include "clientcore/RequestWait.h"
#include "clientcore/TaskDatabase.h"
#include "platform/testsupport/TestSupport.h"
#include "status/forms/EventLogPage.h"
#include "status/forms/StatusPage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeView>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace common::preferencevalues;

using namespace tavrel;

class Shutdown : public ClientFixture {};

TEST_F(Shutdown, LogsOutOnlyWithASessionAndKeepsThePlacementOnlyAfterStartUp) {
    ASSERT_TRUE(sim.start()) << qPrintable(sim.error());
    BaseUrl = sim.baseUrl();
    AccessType = 1;
    {
        frmMain window;  // start-up never completed
        window.tmrRefresh.start(1000);
        window.show();
        window.close();
        EXPECT_FALSE(window.tmrRefresh.isActive());
        EXPECT_FALSE(common::modGlobal_GetSetting("", common::PreferencesSection, "FormTop").isValid());
    }
    EXPECT_TRUE(sim.requests().isEmpty());  // no session: no logout

    ServerSessionID = "S7_00000001";
    {
        frmMain window;
        window.setStartupCompleted(true);
        window.show();
        window.frmMain_Form_Unload();
        window.frmMain_Form_Unload();  // once only
    }
    // (A new connection first asks client.pl?version; then the logout.)
    ASSERT_FALSE(sim.targets().isEmpty());
    EXPECT_EQ(sim.targets().last(), "/sorvex/cgi/login.pl?display=nothing&action=logout&sessionID=S7_00000001");
    EXPECT_EQ(sim.targets().filter("logout").size(), 1);
    EXPECT_TRUE(ServerSessionID.isEmpty());
    EXPECT_TRUE(common::modGlobal_GetSetting("", common::PreferencesSection, "FormTop").isValid());
}

// Stands in for the window's wait for the logout: notes the time-out in force
// when the wait begins, and gives the wait up itself only when the running
// setting's hour is in force, or the wait outlives a generous guard, so that
// a window held by the server fails the test rather than hanging it.
class LogoutWait : public RequestWaitView {
public:
    LogoutWait() : previous_(setRequestWaitView(this)) {}
    ~LogoutWait() override { setRequestWaitView(previous_); }
    void begin(const QString&) override {
        ++begun;
        timeOutInForce = TimeOut;
        guard_.start();
    }
    void end() override {}
    void serve() override { QCoreApplication::processEvents(); }
    bool cancelled() const override {
        if (timeOutInForce > kInteractiveRequestTimeoutSeconds || guard_.elapsed() > 120000) gaveUp = true;
        return gaveUp;
    }

    int begun = 0;
    qint32 timeOutInForce = 0;
    mutable bool gaveUp = false;

private:
    RequestWaitView* previous_;
    QElapsedTimer guard_;
};

TEST_F(Shutdown, AServerThatDoesNotAnswerDoesNotHoldTheWindow) {
    QByteArray asked;  // what reached the server
    QTcpServer silent;  // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, [&asked, socket] { asked += socket->readAll(); });
    });
    BaseUrl = QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(silent.serverPort());
    AccessType = 1;
    TimeOut = 3600;
    ServerSessionID = "S8_00000001";
    frmMain window;
    {
        LogoutWait logoutWait;
        window.frmMain_Form_Unload();
        ASSERT_EQ(logoutWait.begun, 1);
        EXPECT_LE(logoutWait.timeOutInForce, kInteractiveRequestTimeoutSeconds)
            << "the logout waits briefly, not an hour";
        EXPECT_GT(logoutWait.timeOutInForce, 0);
        EXPECT_FALSE(logoutWait.gaveUp) << "its own time-out ended the wait";
    }
    // The logout's request (on a new connection, the version question
    // first) reached the server, which held it unanswered: the window was
    // let go by the time-out, not by an answer.
    EXPECT_TRUE(testsupport::waitUntil([&] { return asked.startsWith("GET /sorvex/cgi/"); })) << asked.toStdString();
    EXPECT_TRUE(ServerSessionID.isEmpty());
    EXPECT_EQ(TimeOut, 3600);  // the running setting is untouched
}

TEST_F(Shutdown, KeepsTheEventListsWidthsAndStopsFollowingTheLog) {
    {
        frmMain window;
        window.modGlobal_InitStatusColumns();
        window.frmMain_OpenEventLog();
        ASSERT_TRUE(window.pageEventLog->eventLogReader().isOpen());
        window.pageEventLog->lvwEvent->header()->resizeSection(6, 333);
        window.frmMain_Form_Unload();
        EXPECT_FALSE(window.pageEventLog->eventLogReader().isOpen());
    }
    // The next start lays the list out as it was left.
    frmMain again;
    again.modGlobal_InitStatusColumns();
    EXPECT_NEAR(again.pageEventLog->lvwEvent->header()->sectionSize(6), 333, 1);
}

// The status list keeps a view's widths when it leaves that view; the view
// still shown at the end keeps them too, whichever of the two it is.
TEST_F(Shutdown, KeepsTheWidthsOfTheStatusViewStillShown) {
    makeTaskDatabase();
    const auto windowOverTheTasks = [this](auto&& use) {
        TaskDbConnection.open(connectionString());
        frmMain window;
        window.modGlobal_InitStatusColumns();
        window.frmMain_BuildStatusTree();
        use(window);
        window.frmMain_Form_Unload();
    };
    windowOverTheTasks([](frmMain& window) {
        ASSERT_EQ(window.pageStatus->statusViewKind(), "root");
        window.pageStatus->lvwStatus->header()->resizeSection(1, 321);
    });
    windowOverTheTasks([](frmMain& window) {
        EXPECT_NEAR(window.pageStatus->lvwStatus->header()->sectionSize(1), 321, 1) << "the next start";
    });
}
