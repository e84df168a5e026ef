// TavrelService -debug started by hand while its search server is not ready:
// nothing would start it again, so it starts all the same. The line the
// service has always written when its server does not answer is there once;
// the task waits running with the reason beside it and ends by itself with
// its result once the server answers; the server's return is said once. Only
// settings a person must change end the start (ServiceLoadPreferencesTest).
#include "EndToEndFixture.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

class ServerDownAtStart : public hosttest::ServiceFolderTest {
protected:
    // The settings for `url`, task 1 asked to run, and the service started:
    // a tick a second, a server fault's first pause 200 ms.
    void startWith(const QString& url) {
        hosttest::saveSettings(url, db.connectionString(), home.file("qpl"), 60);
        ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, "TimerTick", "1"));
        // Asked before the service starts: its start-up finds the request.
        addTask(1, {{"task_status", "new"}});
        rows->request(1, "Run");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVREL_TEST_SERVER_WAITS", "30000,120000,200");
        env.insert("TAVREL_TEST_CA_FILE", testsupport::SorvexSim::caFile());
        startService(env);
    }
    // Up, its start said to wait for the server once, the task waiting
    // running with `reason` beside it.
    void waitsFor(const QString& reason) {
        ASSERT_TRUE(service && service->running()) << qPrintable(log());
        EXPECT_EQ(logged("|Failed to connect to the default Sorvex server at "), 1) << qPrintable(log());
        EXPECT_EQ(logged("the service starts all the same"), 1) << qPrintable(log());
        ASSERT_TRUE(testsupport::waitUntil([&] { return note(1).contains(reason); }, 30000))
            << qPrintable(note(1)) << "\n" << qPrintable(log());
        EXPECT_EQ(rows->status(1), "running");
    }
    // The task ends by itself with its one result, the service still up.
    void goesOn(const QString& ended) {
        ASSERT_TRUE(ends(1, "completed")) << qPrintable(log());
        EXPECT_EQ(results(1), 1);
        EXPECT_TRUE(service->running()) << qPrintable(service->standardError());
        EXPECT_EQ(logged(ended), 1) << qPrintable(log());
        EXPECT_EQ(logged("|Failed to connect to the default Sorvex server at "), 1) << qPrintable(log());
        EXPECT_EQ(logged("(TVS10"), 0) << qPrintable(log());
    }
};

// Nothing listens at the server's address (it is switched off): then it is
// started again on the same address.
TEST_F(ServerDownAtStart, AServerOutOfReachIsWaitedForAndTheTaskGoesOn) {
    ASSERT_TRUE(sim.start("{}")) << qPrintable(sim.error());
    const QString url = sim.baseUrl();
    ASSERT_TRUE(sim.quit());
    const auto refuses = [&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(sim.httpPort()));
        return !socket.waitForConnected(2000);
    };
    ASSERT_TRUE(testsupport::waitUntil(refuses, 10000));
    ASSERT_NO_FATAL_FAILURE(startWith(url));
    ASSERT_NO_FATAL_FAILURE(waitsFor("Cannot reach the Sorvex server at"));
    ASSERT_TRUE(sim.restart("{}")) << qPrintable(sim.error());
    goesOn("answers again (out of reach for");
}

// The server shows a certificate made out to another host until its
// administrator puts the right one back.
TEST_F(ServerDownAtStart, ACertificateForAnotherHostIsWaitedForAndTheTaskGoesOn) {
    testsupport::SorvexSim::Options options;
    options.https = true;
    options.cert = "wronghost";
    ASSERT_TRUE(sim.start("{}", options)) << qPrintable(sim.error());
    ASSERT_NO_FATAL_FAILURE(startWith(sim.httpsUrl()));
    ASSERT_NO_FATAL_FAILURE(waitsFor("issued for a different host name"));
    const QString certs = testsupport::SorvexSim::certDir();
    ASSERT_TRUE(sim.reload(
        QStringLiteral(R"({"certificate": {"cert": "%1/server.pem", "key": "%1/server.key"}})").arg(certs).toUtf8()));
    goesOn("answers again (with a certificate that is not trusted for");
}

// A server name this computer cannot resolve: the start goes on, and the
// service answers its clients while the task waits.
TEST_F(ServerDownAtStart, AServerNameThatDoesNotResolveIsWaitedFor) {
    ASSERT_NO_FATAL_FAILURE(startWith("http://tavrel-no-such-host.invalid/sorvex/cgi/"));
    ASSERT_NO_FATAL_FAILURE(waitsFor("Cannot reach the Sorvex server at"));
    service->signal(SIGTERM);
    ASSERT_TRUE(service->waitForExit(30000));
    EXPECT_EQ(service->exitCode(), 0);
    EXPECT_EQ(rows->status(1), "running");
}

}  // namespace
