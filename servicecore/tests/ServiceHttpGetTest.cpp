#include "servicecore/ServiceHttpGet.h"

#include "servicecore/EventLog.h"
#include "common/Preferences.h"
#include "platform/testsupport/SorvexSim.h"

#include <gtest/gtest.h>

using namespace common::preferencevalues;

using namespace tavrelsvc;

namespace {

class ServiceHttp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::SorvexSim::available()) GTEST_SKIP() << "sorvex-sim is not built; server tests skipped";
        logPath = home.file(kEventLogFileName);
        ASSERT_TRUE(EventLogStream::open(logPath));
        InternetHandle.reset();
        AccessType = 1;
        Protocol = 1;
        TimeOut = 10;
        WebUserName.clear();
        WebPassword.clear();
        ProxyUserName.clear();
        ProxyPassword.clear();
        previousClock = setServerOutageClock([this] { return nowMs; });
    }
    void TearDown() override {
        EventLogStream::close();
        InternetHandle.reset();
        setServerOutageClock(previousClock);
    }
    // Messages of the event log lines written so far.
    QStringList logged() const {
        QStringList messages;
        for (const QByteArray& line : testsupport::readFile(logPath).split('\n')) {
            const QStringList fields = splitEventLine(QString::fromUtf8(line).trimmed());
            if (fields.size() == 7) messages.append(fields[0] + "|" + fields[3] + "|" + fields[6]);
        }
        return messages;
    }
    void start(const QByteArray& scenario) {
        ASSERT_TRUE(sim.start(scenario)) << qPrintable(sim.error());
        url = sim.baseUrl();
    }

    testsupport::TempHome home;
    testsupport::SorvexSim sim;
    QString logPath;
    QString url;
    qint64 nowMs = 0;
    OutageLog::Clock previousClock;
};

}  // namespace

// The user and password of the address are used for each request and never
// kept as the settings: the next request with them is no clash, and only
// another web user set beside them is one.
TEST_F(ServiceHttp, UrlCredentialsAreUsedPerRequestOrClash) {
    start(R"({"httpAuth": {"user": "web", "password": "wpw"}})");
    QString embedded = url;
    embedded.replace("http://", "http://web:wpw@");
    QByteArray doc;
    ASSERT_TRUE(modGlobal_HttpGet(embedded + "get_params.pl", false, doc)) << qPrintable(logged().join("\n"));
    EXPECT_EQ(WebUserName, "");
    EXPECT_EQ(WebPassword, "");
    EXPECT_EQ(sim.targets(), QStringList({"/sorvex/cgi/client.pl?version", "/sorvex/cgi/client.pl?version",
                                          "/sorvex/cgi/get_params.pl"}));
    EXPECT_EQ(HttpVersionText, "HTTP/1.1");
    doc.clear();
    ASSERT_TRUE(modGlobal_HttpGet(embedded + "get_params.pl", false, doc)) << qPrintable(logged().join("\n"));
    EXPECT_FALSE(doc.isEmpty());
    EXPECT_TRUE(logged().isEmpty()) << qPrintable(logged().join("\n"));

    WebUserName = "web";  // the same user in the settings is no clash
    EXPECT_TRUE(modGlobal_HttpGet(embedded + "get_params.pl", false, doc)) << qPrintable(logged().join("\n"));
    WebUserName = "other";
    doc = "kept";
    EXPECT_FALSE(modGlobal_HttpGet(embedded + "get_params.pl", false, doc));
    EXPECT_EQ(doc, "kept");
    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Error| |Registry contains conflicting passwords for web server authentication (http://"))
        << qPrintable(lines[0]);
    EXPECT_FALSE(lines[0].contains("wpw"));
}

TEST_F(ServiceHttp, FailuresAreLoggedWithoutPasswordsUnlessQuiet) {
    start(R"({"faults": [{"match": "login.pl", "reply": "empty"}]})");
    QByteArray doc;
    const QString login = url + "login.pl?display=nothing&action=login&username=a&password=secret";
    EXPECT_FALSE(modGlobal_HttpGet(login, true, doc));
    EXPECT_TRUE(logged().isEmpty());
    EXPECT_FALSE(modGlobal_HttpGet(login, false, doc));
    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Error| |Empty document returned by ")) << qPrintable(lines[0]);
    EXPECT_FALSE(lines[0].contains("secret"));
}

TEST_F(ServiceHttp, ServerErrorTexts) {
    start(R"({"errorMessages": {"7": "Seven went wrong"}})");
    EXPECT_TRUE(modGlobal_GetServerErrorText(url, 7).startsWith("Seven went wrong"));
    EXPECT_TRUE(modGlobal_ProbeGetErrorScript(url));
    sim.stop();
    EXPECT_EQ(modGlobal_GetServerErrorText(url, 7), "7");
    EXPECT_FALSE(modGlobal_ProbeGetErrorScript(url));
    // Both failures are one outage of the server: one line, naming the address.
    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Error| |Error on HttpSendRequest: ")) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].contains("(" + url + "ms-geterror.exe?7); the Sorvex server at " + url.section('/', 0, 2) +
                                  "/ is out of reach"))
        << qPrintable(lines[0]);
}

// A server that answers nothing, tick after tick: its first failure, a
// reminder once five minutes have passed (not before), and one line when it
// answers again. A server that answers with an error is no outage.
TEST_F(ServiceHttp, AnOutageIsSaidWhenItStartsEveryFiveMinutesAndWhenItEnds) {
    start(R"({"faults": [{"match": "", "reply": "drop"}]})");
    QByteArray doc;
    const QString server = url.section('/', 0, 2) + "/";
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_FALSE(modGlobal_HttpGet(url + "client.pl?status&task_id=1", false, doc));
        nowMs += 60 * 1000;
    }
    ASSERT_EQ(logged().size(), 1) << qPrintable(logged().join("\n"));
    nowMs += 2 * 60 * 1000;  // five minutes since the first line
    EXPECT_FALSE(modGlobal_HttpGet(url + "client.pl?status&task_id=1", false, doc));
    EXPECT_FALSE(modGlobal_HttpGet(url + "client.pl?status&task_id=2", false, doc));
    ASSERT_TRUE(sim.reload("{}"));
    nowMs += 60 * 1000;
    // Only a request of the kind that met it ends it: the probe answers, the
    // status polls still have it.
    EXPECT_TRUE(modGlobal_HttpGet(url + "client.pl?version", false, doc));
    EXPECT_TRUE(currentServerFault(url));
    EXPECT_TRUE(modGlobal_HttpGet(url + "client.pl?status&task_id=1", false, doc));
    EXPECT_TRUE(modGlobal_HttpGet(url + "client.pl?status&task_id=1", false, doc));
    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join("\n"));
    EXPECT_TRUE(lines[0].contains("; the Sorvex server at " + server + " is out of reach")) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].startsWith("Error| |The Sorvex server at " + server + " is still out of reach after 5 minutes: "))
        << qPrintable(lines[1]);
    EXPECT_EQ(lines[2], "Event| |The Sorvex server at " + server + " answers again (out of reach for 6 minutes)");
}

// A server that answers 503: one fault, said once. The jobs keep off it for
// a pause that doubles with each failed try up to five minutes, and never
// shorter than the server's Retry-After; an answer ends it all.
TEST_F(ServiceHttp, AServerErrorHoldsTheServerOffForAGrowingPauseOrTheOneItNames) {
    start(R"({"faults": [{"match": "", "status": 503}]})");
    QByteArray doc;
    const QString status = url + "client.pl?status&task_id=1";
    EXPECT_FALSE(modGlobal_HttpGet(status, false, doc));
    EXPECT_EQ(serverHoldOffMs(url), 5000);
    ASSERT_TRUE(currentServerFault(url));
    EXPECT_EQ(currentServerFault(url)->reason, QString("HTTP status 503"));
    // A request under way when the pause began is the same try.
    EXPECT_FALSE(modGlobal_HttpGet(status, false, doc));
    EXPECT_EQ(serverHoldOffMs(url), 5000);
    qint64 pause = 5000;
    for (int tryNumber = 0; tryNumber < 8; ++tryNumber) {
        nowMs += pause;
        EXPECT_FALSE(modGlobal_HttpGet(status, false, doc));
        pause = std::min<qint64>(pause * 2, 300000);
        EXPECT_EQ(serverHoldOffMs(url), pause);
    }
    ASSERT_TRUE(sim.reload(R"({"faults": [{"match": "", "status": 503, "headers": {"Retry-After": "900"}}]})"));
    nowMs += pause;
    EXPECT_FALSE(modGlobal_HttpGet(status, false, doc));
    EXPECT_EQ(serverHoldOffMs(url), 900000);

    ASSERT_TRUE(sim.reload("{}"));
    EXPECT_TRUE(modGlobal_HttpGet(status, false, doc));
    EXPECT_EQ(serverHoldOffMs(url), 0);
    EXPECT_FALSE(currentServerFault(url));
    // The start, a reminder at most every five minutes of the 20 it lasted, the end.
    const QStringList lines = logged();
    ASSERT_GE(lines.size(), 3) << qPrintable(lines.join("\n"));
    EXPECT_LE(lines.size(), 2 + 4) << qPrintable(lines.join("\n"));
    EXPECT_TRUE(lines.first().contains("; the Sorvex server at " + url.section('/', 0, 2) + "/ answers with server errors"))
        << qPrintable(lines.first());
    for (const QString& line : lines.mid(1, lines.size() - 2))
        EXPECT_TRUE(line.contains("still answers with server errors after ")) << qPrintable(line);
    EXPECT_TRUE(lines.last().contains(" answers again (with server errors for 20 minutes)")) << qPrintable(lines.last());
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
    const QDateTime now(QDate(2026, 12, 13), QTime(8, 0), Qt::UTC);
    EXPECT_EQ(retryAfterMs("120", now), 120000);
    EXPECT_EQ(retryAfterMs(" 0 ", now), 0);
    EXPECT_EQ(retryAfterMs("Sun, 13 Dec 2026 08:02:30 GMT", now), 150000);
    EXPECT_EQ(retryAfterMs("Sun, 13 Dec 2026 07:00:00 GMT", now), 0);
    EXPECT_EQ(retryAfterMs("99999999", now), 3600000);
    for (const char* none : {"", "-5", "soon", "13 Dec 2026"}) EXPECT_FALSE(retryAfterMs(none, now)) << none;
}
