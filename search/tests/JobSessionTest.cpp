/*
 * Drives JobSession against a local sorvex-sim server set up per test from a JSON scenario, then
 * checks three things: what the job holds, which request targets the simulator recorded and which
 * lines reached the event log. Every test starts the simulator, builds a JobSession for a task
 * number, label, server URL and optional user id, and runs login, the permission check and the
 * owner lookup in that order. Shared globals (internet handle, access type, timeout, user name and
 * password) are reset in SetUp. TearDown closes the log and resets the handle so no session leaks
 * into the next test.
 */
#include "search/JobSession.h"

#include "common/Preferences.h"
#include "platform/testsupport/SorvexSim.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceHttpGet.h"

#include <gtest/gtest.h>

using namespace common::preferencevalues;

using namespace tavrelsvc;

namespace {

// Secured scenario with two accounts: alice, with id 3 and full details, and bob, whose id 70000
// lies above the 16-bit range and who has no name details.
const QByteArray kSecured = R"({
  "security": true,
  "users": [
    {"name": "alice", "password": "pw", "id": 3, "fullName": "Alice A", "email": "a@example.org"},
    {"name": "bob", "password": "pw", "id": 70000}
  ]})";

class JobSessionSim : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here, before the log is opened, lets builds without the simulator pass without
        // running these tests.
        if (!testsupport::SorvexSim::available()) GTEST_SKIP() << "sorvex-sim is not built; server tests skipped";
        // Each test gets its own temporary home, so logged() reads only this test's event lines.
        logPath = home.file(kEventLogFileName);
        ASSERT_TRUE(EventLogStream::open(logPath));
        // The internet handle is global; resetting it keeps one test's connection from being
        // reused by the next.
        InternetHandle.reset();
        AccessType = 1;
        TimeOut = 10;
        SorvexUserName = "alice";
        SorvexPassword = "pw";
    }
    void TearDown() override {
        EventLogStream::close();
        InternetHandle.reset();
    }
    void start(const QByteArray& scenario) {
        ASSERT_TRUE(sim.start(scenario)) << qPrintable(sim.error());
        url = sim.baseUrl();
    }
    // The first step of a job: log in, check, find the owner.
    bool firstStep(JobSession& job) {
        // A failed login or a refused permission stops before findTaskUser, so the owner is looked
        // up only inside a permitted session.
        if (!job.login() || !job.loginPermitted()) return false;
        job.findTaskUser();
        return true;
    }
    // task number, label and message of each event log line
    QStringList logged() const {
        QStringList messages;
        for (const QByteArray& line : testsupport::readFile(logPath).split('\n')) {
            const QStringList f = splitEventLine(QString::fromUtf8(line).trimmed());
            // Lines with any other field count are skipped, including the empty piece after the
            // final newline.
            if (f.size() == 7) messages.append(f[3] + "|" + f[4] + "|" + f[6]);
        }
        return messages;
    }

    testsupport::TempHome home;
    testsupport::SorvexSim sim;
    QString logPath;
    QString url;
};

}  // namespace

TEST_F(JobSessionSim, ServerWithoutSecurityNeedsNoUser) {
    start(R"({"security": false})");
    JobSession job(7, "label", url, std::nullopt);
    // Before any login the session text is the placeholder "X X X", not empty.
    EXPECT_EQ(job.sessionText(), "X X X");
    ASSERT_TRUE(firstStep(job));
    EXPECT_FALSE(job.sessionText().isEmpty());
    EXPECT_FALSE(job.ServerSecurityEnabled);
    EXPECT_EQ(job.ServerUserList, QList<common::ServerUser>{common::ServerUser{}});
    EXPECT_FALSE(sim.targets().join(" ").contains("MS_USERS"));
    EXPECT_FALSE(sim.targets().join(" ").contains("username="));
}

TEST_F(JobSessionSim, FindsTheTaskUser) {
    start(kSecured);
    struct Row {
        std::optional<qint32> userId;
        const char* expectedName;
        qint32 expectedId;
    } rows[] = {{std::nullopt, "alice", 3}, {70000, "bob", 70000}, {99, "", 0}};
    for (const Row& r : rows) {
        JobSession job(7, "label", url, r.userId);
        ASSERT_TRUE(firstStep(job));
        EXPECT_TRUE(job.ServerSecurityEnabled);
        ASSERT_EQ(job.ServerUserList.size(), 1);
        EXPECT_EQ(job.ServerUserList[0].user_name, r.expectedName);
        EXPECT_EQ(job.ServerUserList[0].user_id, r.expectedId);
        ASSERT_TRUE(job.TaskUser.has_value());
        EXPECT_EQ(job.TaskUser->user_id, r.expectedId);
    }
}

TEST_F(JobSessionSim, LoginFailuresAreLoggedForTheTask) {
    start(R"({"security": true, "users": [{"name": "alice", "password": "other", "id": 3}]})");
    JobSession job(12, "My task", url, std::nullopt);
    EXPECT_FALSE(firstStep(job));
    // Clearing the user name turns the second attempt into the "required" message instead of a
    // server login failure.
    SorvexUserName.clear();
    EXPECT_FALSE(firstStep(job));
    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("12|My task|Unable to login to Sorvex Server (" + url + "): ")) << qPrintable(lines[0]);
    EXPECT_EQ(lines[1], "12|My task|A user name and password are required to login to this Sorvex Server");
    // The password sent to the server never appears in the log.
    EXPECT_FALSE(lines.join(" ").contains("password=other"));
}

TEST_F(JobSessionSim, LapsedSessionLogsInAgain) {
    start(kSecured);
    JobSession job(7, "label", url, std::nullopt);
    ASSERT_TRUE(firstStep(job));
    const QString first = job.sessionText();
    ASSERT_TRUE(sim.expireSessions());
    sim.clearLog();
    // The stale session id is passed in the target; the job must notice the lapse, log in again
    // and send the request under the new id.
    const QByteArray reply = job.GetHttpDocWithLogin(url, "client.pl?create_task_id&sessionID=" + first);
    EXPECT_TRUE(reply.contains("taskid=")) << reply.constData();
    EXPECT_NE(job.sessionText(), first);
    EXPECT_TRUE(sim.targets().contains("/sorvex/cgi/client.pl?create_task_id&sessionID=" + job.sessionText()));

    // A session check that cannot reach the server fails the request, at
    // every request while it cannot, and nothing is sent after it at once
    // (no login, no document): no empty session passes as permitted, nor
    // turns the server's security off. Once the server answers, the job
    // logs in again.
    ASSERT_TRUE(sim.expireSessions());
    // The fault drops every login.pl request, so both the session check and any new login fail as
    // out of reach.
    ASSERT_TRUE(sim.reload(QByteArray(kSecured).replace(
        "\"security\": true", R"("security": true, "faults": [{"match": "login.pl", "reply": "drop"}])")));
    sim.clearLog();
    // Repeated twice: the failure persists on each request rather than being remembered as a
    // permitted state.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(job.GetHttpDocWithLogin(url, "client.pl?create_task_id&sessionID=" + job.sessionText()).isEmpty());
        EXPECT_EQ(job.lastAnswer().fault, ServerFault::OutOfReach);
        EXPECT_TRUE(job.lastFailure().contains(url + "login.pl?")) << qPrintable(job.lastFailure());
    }
    EXPECT_TRUE(sim.targets().filter("action=issecuritydisabled").isEmpty()) << qPrintable(sim.targets().join("\n"));
    EXPECT_FALSE(sim.targets().join(" ").contains("create_task_id"));
    EXPECT_TRUE(job.ServerSecurityEnabled);
    ASSERT_TRUE(sim.reload(kSecured));
    sim.clearLog();
    EXPECT_TRUE(job.GetHttpDocWithLogin(url, "client.pl?create_task_id&sessionID=" + job.sessionText()).contains("taskid="));
    EXPECT_FALSE(job.sessionText().isEmpty());
    EXPECT_TRUE(sim.targets().contains("/sorvex/cgi/client.pl?create_task_id&sessionID=" + job.sessionText()));
}

TEST_F(JobSessionSim, AFirstLoginTheServerNeverAnsweredLeavesTheJobNotLoggedIn) {
    // Two kinds of unanswered first login are tried: a dropped connection, and an HTML page in
    // place of the login reply.
    for (const char* fault : {R"({"match": "login.pl", "reply": "drop"})", R"({"match": "action=login&", "reply": "html"})"}) {
        start(QByteArray(kSecured).replace("\"security\": true",
                                           QByteArray(R"("security": true, "faults": [)") + fault + "]"));
        JobSession job(7, "label", url, std::nullopt);
        EXPECT_FALSE(job.login()) << fault;
        EXPECT_FALSE(job.loggedIn()) << fault;
        EXPECT_TRUE(job.lastFailure().startsWith("Unable to login to Sorvex Server (" + url + "): ")) << fault;
        // The failure text names the server but carries no password.
        EXPECT_FALSE(job.lastFailure().contains("pw")) << qPrintable(job.lastFailure());
        ASSERT_TRUE(sim.reload(kSecured));
        // After the scenario is reloaded, the same job object logs in, so the failed attempt left
        // no state that blocks a retry.
        EXPECT_TRUE(job.login()) << fault;
        EXPECT_TRUE(job.ServerSecurityEnabled);
        EXPECT_FALSE(job.sessionText().isEmpty());
    }
}

TEST_F(JobSessionSim, LogoutAndTerminate) {
    start(kSecured);
    JobSession job(7, "label", url, std::nullopt);
    job.Logout();  // never logged in: nothing is sent
    EXPECT_TRUE(sim.targets().isEmpty());
    ASSERT_TRUE(firstStep(job));
    sim.clearLog();
    job.Logout();
    EXPECT_TRUE(sim.targets().join(" ").contains("action=logout&sessionID=" + job.sessionText()));

    // An upload's handles left open are drained and closed.
    job.PostConnectionHandle = platform::InternetConnect(InternetHandle, "127.0.0.1", sim.httpPort(), {}, {},
                                                         platform::inet::INTERNET_SERVICE_HTTP, 0, 0);
    job.PostRequestHandle = platform::HttpOpenRequest(job.PostConnectionHandle, "GET", "/sorvex/cgi/get_params.pl",
                                                      HttpVersionText, {}, 0, 0);
    // The request is sent but its reply is never read, so Class_Terminate has an undrained handle
    // to close.
    ASSERT_TRUE(platform::HttpSendRequest(job.PostRequestHandle));
    job.Class_Terminate();
    EXPECT_FALSE(job.PostRequestHandle);
    EXPECT_FALSE(job.PostConnectionHandle);
}
