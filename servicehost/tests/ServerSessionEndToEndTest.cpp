// The server session of a task's job, for real: TavrelService -debug against
// a sorvex-sim with its security on. A login the server never answered is a
// failed step, never a server without security: the job logs in again once it
// answers. A server started anew has forgotten its sessions and searches: the
// job logs in again and submits the searches it forgot, so every list still
// ends with its result.
#include "EndToEndFixture.h"

#include "common/Password.h"
#include "search/tests/SearchSimFixture.h"

#include <QSqlQuery>

namespace {

// The server's security on, one user; the test's scenario keys follow.
QByteArray secured(const QByteArray& more) {
    return R"({"security": true, "users": [{"name": "alice", "password": "pw", "id": 3}])" +
           (more.isEmpty() ? QByteArray() : ", " + more) + "}";
}

class ServerSession : public hosttest::EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const auto& [name, value] : {std::pair{"SorvexUserName", QString("alice")},
                                          std::pair{"SorvexPassword", common::modGlobal_EncodePassword("pw")}})
            ASSERT_TRUE(common::modGlobal_SaveSetting(hosttest::kApp, common::PreferencesSection, name, value));
        // A login the server does not answer is tried again from half a second on, not five.
        waits.firstRetryMs = 500;
    }
    // The server (restarted with `scenario`, which keeps the uploads where
    // the fixture's are kept) and the service.
    void startWith(const QByteArray& scenario) {
        ASSERT_TRUE(sim.restart(withBodies(scenario))) << qPrintable(sim.error());
        startService();
    }
    QByteArray withBodies(const QByteArray& scenario) const {
        QByteArray s = scenario;
        return s.insert(s.lastIndexOf('}'), ", \"bodies\": \"" + bodies.toUtf8() + "\"");
    }
    int requests(const QString& text, const QString& fault = {}) const {
        int n = 0;
        for (const QStringList& r : sim.requests())
            n += r.value(2).contains(text) && (fault.isEmpty() || r.value(8) == "fault=" + fault) ? 1 : 0;
        return n;
    }
    // The task's results: the data file's name and the accession, one a list.
    QMap<QString, QString> results(int uid) {
        QMap<QString, QString> out;
        QSqlQuery q = rows->connection().query(
            "SELECT input_data_file, accession FROM Sorvex_Tavrel_Results WHERE task_UID = ?", {uid});
        while (q.next()) out.insert(q.value(0).toString().section('/', -1), q.value(1).toString());
        return out;
    }
    // Every task ends "completed" (a task paused for a fault of the server is
    // resumed, as its user would), each list of it with one true result.
    void everyListEndsWithItsResult(const QList<int>& tasks, int lists) {
        for (int uid : tasks) {
            ASSERT_TRUE(testsupport::waitUntil(
                [&] {
                    if (rows->status(uid) == "paused") {
                        rows->request(uid, "Resume");
                        hosttest::wakeService();
                    }
                    return rows->status(uid) == "completed";
                },
                120000))
                << uid << ": " << qPrintable(rows->status(uid)) << "\n" << qPrintable(log());
            const QMap<QString, QString> found = results(uid);
            EXPECT_EQ(found.size(), lists) << uid << "\n" << qPrintable(log());
            for (int i = 1; i <= lists; ++i)
                EXPECT_TRUE(found.value(QStringLiteral("task%1-%2.qpl").arg(uid).arg(i)).startsWith('P'))
                    << uid << "-" << i << ": " << qPrintable(found.value(QStringLiteral("task%1-%2.qpl").arg(uid).arg(i)));
            EXPECT_EQ(rows->column(uid, "status_note").toString().toStdString(), "") << uid;
        }
        EXPECT_EQ(logged("Abandoning search"), 0) << qPrintable(log());
        EXPECT_EQ(logged("Invalid task ID from client.pl"), 0) << qPrintable(log());
    }
};

// The session lapses while its first list is searched, and the login is
// refused (or the server out of reach) for a while: the job's polls fail
// meanwhile, and once the login works the job logs in again and searches its
// second list with the new session.
struct LoginFault {
    const char* name;
    const char* fault;
    const char* met;  // the requests that meet it: the login, or the session check before it
};

void PrintTo(const LoginFault& c, std::ostream* os) { *os << c.name; }

class LoginRefused : public ServerSession, public ::testing::WithParamInterface<LoginFault> {};

TEST_P(LoginRefused, ASessionThatLapsesMeanwhileLogsInAgainOnceTheLoginWorks) {
    waits.firstPollMs = 0;  // the service's own ten seconds: the fault comes before the first poll
    startWith(secured(""));
    addTask(1, {}, 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return logged("|1|Search submitted") == 1; }, 30000)) << qPrintable(log());
    // Before the first poll (ten seconds after the submission).
    ASSERT_TRUE(sim.reload(withBodies(secured(R"("faults": [)" + QByteArray(GetParam().fault) + "]"))));
    ASSERT_TRUE(sim.expireSessions());
    ASSERT_TRUE(testsupport::waitUntil([&] { return requests(GetParam().met) >= 3; }, 60000)) << qPrintable(log());
    EXPECT_EQ(requests("client.pl?status"), 0) << "no poll goes out without a session";

    ASSERT_TRUE(sim.reload(withBodies(secured(""))));
    everyListEndsWithItsResult({1}, 2);
    EXPECT_EQ(requests("create_task_id&sessionID=S"), requests("create_task_id"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoginRefused,
    ::testing::Values(LoginFault{"Refused", R"({"match": "action=login&", "status": 500})", "action=login&"},
                      LoginFault{"AnsweredByAnErrorPage", R"({"match": "action=login&", "reply": "html"})", "action=login&"},
                      // No login follows a session check the server did not answer.
                      LoginFault{"OutOfReach", R"({"match": "login.pl", "reply": "drop"})", "action=ispermitted"}),
    [](const auto& info) { return std::string(info.param.name); });

// The server is started anew while four tasks' first lists are searched (8
// lists in all), and its logins fail for a moment after: the jobs log in
// again, submit the searches it forgot, and every list ends with its result.
TEST_F(ServerSession, AServerStartedAnewMidSearchHasTheSearchesItForgotSubmittedAgain) {
    startWith(secured(R"("search": {"states": ["running"]})"));
    const QList<int> tasks = {1, 2, 3, 4};
    for (int uid : tasks) addTask(uid, {}, 2);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (const QString id : {"1000", "1001", "1002", "1003"})
                if (requests("client.pl?status&task_id=" + id) == 0) return false;
            return true;
        },
        60000))
        << qPrintable(log());

    // Its task ids start elsewhere: a forgotten search's id is never another's.
    ASSERT_TRUE(sim.restart(withBodies(
        secured(R"("createTaskId": {"first": 2000}, "faults": [{"match": "login.pl", "reply": "drop", "times": 4}])"))))
        << qPrintable(sim.error());
    everyListEndsWithItsResult(tasks, 2);
    EXPECT_EQ(logged("it is submitted again"), 4) << qPrintable(log());
    // The road that heals itself: a warning each, no error.
    for (int uid : tasks) EXPECT_EQ(logged(QStringLiteral("Error|%1|").arg(uid)), 0) << qPrintable(log());
    EXPECT_EQ(requests("nph-sorvex.exe"), 12);
}

// The server is started anew while it holds back the results reply of one
// search and three tasks' searches run: no job goes on without a session
// ("Invalid task ID" at every tick), none stays "running" for good, and every
// list ends with its result.
TEST_F(ServerSession, AServerStartedAnewWhileAResultsReplyIsHeldLosesNoList) {
    startWith(secured(
        R"("search": {"states": ["running"], "perUpload": [["running", "complete"]]}, "faults": [{"match": "client.pl?results", "times": 1, "hold": true}])"));
    const QList<int> tasks = {1, 2, 3};
    for (int uid : tasks) addTask(uid, {}, 2);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (const QString id : {"1000", "1001", "1002"})
                if (requests("client.pl?status&task_id=" + id) == 0) return false;
            return requests("client.pl?results") == 1;
        },
        60000))
        << qPrintable(log());

    ASSERT_TRUE(sim.restart(withBodies(
        secured(R"("createTaskId": {"first": 2000}, "faults": [{"match": "login.pl", "reply": "drop", "times": 4}])"))))
        << qPrintable(sim.error());
    everyListEndsWithItsResult(tasks, 2);
}

}  // namespace
