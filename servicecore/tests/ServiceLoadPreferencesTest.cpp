/*
 * Tests of modGlobal_LoadPreferences, which reads the settings saved under the "Sorvex Tavrel"
 * Preferences section into the service's globals, asks the Sorvex server for its version and opens
 * TaskDbConnection. The fixture points ProgramFolder at a temporary home and builds a SQLite task
 * database. It opens the event log file, fills every global with a value no loader would choose,
 * and captures each system event write into a list. Each test saves settings with save(), calls
 * the loader, then checks the globals, the connection, the event log and the captured system
 * events. The parameterized failure cases expect false, exactly one system event starting
 * "1|109|", and that same message as the last event log line.
 */
#include "common/TaskDbCreate.h"
#include "servicecore/ServiceLoadPreferences.h"

#include "common/Password.h"
#include "common/Preferences.h"
#include "common/Settings.h"
#include "common/UncName.h"
#include "platform/RegistryApi.h"
#include "platform/testsupport/SorvexSim.h"
#include "platform/testsupport/TestDatabase.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServerFaults.h"
#include "servicecore/ServiceHttpGet.h"
#include "servicecore/TaskDb.h"


#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

using namespace common::preferencevalues;

using namespace tavrelsvc;

namespace {

// Application name that save() stores every setting under; the loader is expected to find them
// there.
const QString kApp = QStringLiteral("Sorvex Tavrel");

class LoadPreferences : public ::testing::Test {
protected:
    // ProgramFolder is set first because the default PeakListRoot is derived from it
    // (AbsentValuesTakeTheDefaults expects home.path() + "/qpl").
    void SetUp() override {
        ProgramFolder = home.path();
        LocalComputerName = QStringLiteral("LABPC");
        logPath = home.file(kEventLogFileName);
        ASSERT_TRUE(EventLogStream::open(logPath));
        {
            // The tables are made through a separate connection that closes when this block ends,
            // before the globals are pointed at the database.
            platform::AdoConnection c;
            c.open(db.connectionString());
            ASSERT_NO_THROW(common::createTaskDatabase(c));
        }
        // DefaultConnectionString is what ADOConnect takes when no value is stored, as
        // AbsentValuesTakeTheDefaults checks.
        DefaultConnectionString = db.connectionString();
        // No open connection and no HTTP handle at the start, so each test sees what the loader
        // itself opens.
        TaskDbConnection.close();
        InternetHandle.reset();
        scribble();
        // Each system event is kept as "type|id|message", the form the failure cases match against
        // "1|109|"; the previous writer is restored in TearDown.
        previousWriter = setSystemEventWriter([this](int type, long id, const QString& message) {
            systemEvents.append(QStringLiteral("%1|%2|%3").arg(type).arg(id).arg(message));
            return true;
        });
    }
    void TearDown() override {
        setSystemEventWriter(previousWriter);
        TaskDbConnection.close();
        InternetHandle.reset();
        EventLogStream::close();
    }

    // Values no loader would choose, so a default that is not set shows.
    static void scribble() {
        BaseUrl.clear();
        // 999 marks a number the loader has not set; TaskOptionsAnalystMerge keeps it when its
        // stored value is empty.
        TimeOut = AccessType = Protocol = TimerTick = NoDataDelay = LockedOutDelay = MonitorActionDelay =
            FollowerActionDelay = TaskCheckInterval = TaskOptionsAnalystMerge = 999;
        for (QString* s : {&Proxy, &PeakListRoot, &LcqPath, &ADOConnect, &SorvexUserName, &SorvexPassword,
                           &ProxyUserName, &ProxyPassword, &WebUserName, &WebPassword})
            *s = QStringLiteral("stale");
    }

    // An ASSERT inside a helper leaves only the helper, so the test goes on unless it checks
    // HasFatalFailure().
    void save(const QString& name, const QVariant& value) {
        ASSERT_TRUE(common::modGlobal_SaveSetting(kApp, common::PreferencesSection, name, value));
    }
    void startSim() {
        // GTEST_SKIP here also returns only from this helper; callers test IsSkipped() before
        // going on.
        if (!testsupport::SorvexSim::available()) GTEST_SKIP() << "sorvex-sim is not built";
        ASSERT_TRUE(sim.start()) << qPrintable(sim.error());
    }
    // The server and a direct connection, as every case but the failing ones wants.
    void workingServer() {
        startSim();
        save("BaseUrl", sim.baseUrl());
        save("AccessType", "1");
    }
    // "type|message" of each event log line.
    QStringList logged() const {
        QStringList out;
        for (const QByteArray& line : testsupport::readFile(logPath).split('\n')) {
            // Only lines with seven fields count, so the empty piece after the final newline is
            // dropped; field 0 is the type and field 6 the message.
            const QStringList f = splitEventLine(QString::fromUtf8(line).trimmed());
            if (f.size() == 7) out.append(f[0] + "|" + f[6]);
        }
        return out;
    }

    testsupport::TempHome home;
    // SQLite keeps the database in one file, which db.file() lets TakesEveryStoredValue copy.
    testsupport::TestDatabase db{testsupport::DbEngine::Sqlite};
    testsupport::SorvexSim sim;
    QString logPath;
    QStringList systemEvents;
    SystemEventWriter previousWriter;
};

TEST_F(LoadPreferences, TakesEveryStoredValue) {
    workingServer();
    if (HasFatalFailure() || IsSkipped()) return;
    // The share "data" points at this folder, so \\labpc\DATA\qpl on LocalComputerName LABPC is
    // expected to load as shared + "/qpl", while \\OTHER keeps its UNC form.
    const QString shared = home.file("shared");
    {
        platform::RegKeyHandle h;
        ASSERT_EQ(platform::RegCreateKeyEx(platform::HKEY_LOCAL_MACHINE, common::SharesKey, 0,
                                           platform::KEY_ALL_ACCESS, h.out()), 0);
        // The REG_SZ text is written with its terminating NUL byte.
        ASSERT_EQ(platform::RegSetValueEx(h.get(), "data", platform::REG_SZ, shared.toUtf8() + '\0'), 0);
    }
    // A copy gives ADOConnect a value that differs from DefaultConnectionString, so the test can
    // tell which database was opened.
    const QString copy = db.folder() + "/copy.mdb";
    ASSERT_TRUE(QFile::copy(db.file(), copy));
    const QString copyConnection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy;

    // Each row holds the stored value, a getter that reads the global after loading, and the
    // expected value, compared as strings so that numbers and texts match.
    struct Row {
        const char* name;
        QVariant stored;
        std::function<QVariant()> loaded;
        QVariant expected;
    };
    // Values are stored both as text and as qint32; "30.5" is expected to load as 30, and
    // passwords are stored encoded and expected back decoded.
    const QList<Row> rows = {
        {"TimeOut", "120", [] { return QVariant(TimeOut); }, 120},
        {"Proxy", "proxy.lab:8080", [] { return QVariant(Proxy); }, "proxy.lab:8080"},
        {"Protocol", qint32(0), [] { return QVariant(Protocol); }, 0},
        {"PeakListRoot", R"(\\labpc\DATA\qpl)", [] { return QVariant(PeakListRoot); }, shared + "/qpl"},
        {"LcqPath", R"(\\OTHER\tools\extract_msn)", [] { return QVariant(LcqPath); }, R"(\\OTHER\tools\extract_msn)"},
        {"ADOConnect", copyConnection, [] { return QVariant(ADOConnect); }, copyConnection},
        {"TimerTick", "5", [] { return QVariant(TimerTick); }, 5},
        {"NoDataDelay", qint32(7), [] { return QVariant(NoDataDelay); }, 7},
        {"LockedOutDelay", "0", [] { return QVariant(LockedOutDelay); }, 0},
        {"MonitorActionDelay", "30.5", [] { return QVariant(MonitorActionDelay); }, 30},
        {"FollowerActionDelay", "45", [] { return QVariant(FollowerActionDelay); }, 45},
        {"TaskCheckInterval", "20", [] { return QVariant(TaskCheckInterval); }, 20},
        {"SorvexUserName", "alice", [] { return QVariant(SorvexUserName); }, "alice"},
        {"SorvexPassword", common::modGlobal_EncodePassword("s3cr3t é"), [] { return QVariant(SorvexPassword); },
         "s3cr3t é"},
        {"ProxyUserName", "pu", [] { return QVariant(ProxyUserName); }, "pu"},
        {"ProxyPassword", common::modGlobal_EncodePassword("pp"), [] { return QVariant(ProxyPassword); }, "pp"},
        {"WebUserName", "", [] { return QVariant(WebUserName); }, ""},
        {"WebPassword", "", [] { return QVariant(WebPassword); }, ""},
        {"TaskOptionsAnalystMerge", "-1", [] { return QVariant(TaskOptionsAnalystMerge); }, -1},
    };
    for (const Row& r : rows) save(r.name, r.stored);
    save("FormTop", "12");  // the client's own values are passed over

    ASSERT_TRUE(modGlobal_LoadPreferences()) << qPrintable(logged().join("\n"));
    // Comparing through toString() lets 120 match "120" whatever type the global has.
    for (const Row& r : rows) EXPECT_EQ(r.loaded().toString(), r.expected.toString()) << r.name;
    EXPECT_EQ(BaseUrl, sim.baseUrl());
    EXPECT_EQ(AccessType, 1);
    EXPECT_TRUE(TaskDbConnection.isOpen());
    EXPECT_EQ(TaskDbConnection.connectionString(), copyConnection);
    // Loading asks the server for client.pl?version.
    EXPECT_TRUE(sim.targets().contains("/sorvex/cgi/client.pl?version"));
    // The address used is said at every start, and nothing else.
    EXPECT_EQ(logged(), QStringList{"Event|The Sorvex server's address is " + sim.baseUrl()});
    // A successful load writes no system event.
    EXPECT_TRUE(systemEvents.isEmpty());
}

TEST_F(LoadPreferences, AbsentValuesTakeTheDefaults) {
    startSim();
    if (HasFatalFailure() || IsSkipped()) return;
    save("BaseUrl", sim.baseUrl());
    save("timertick", "5");  // names compare with their letter case
    save("TaskOptionsAnalystMerge", "");  // empty until the client's WIFF probe stores it
    ASSERT_TRUE(modGlobal_LoadPreferences()) << qPrintable(logged().join("\n"));
    // The lowercase "timertick" does not count, so TimerTick takes its default of 10.
    EXPECT_EQ(TimerTick, 10);
    EXPECT_EQ(PeakListRoot, home.path() + "/qpl");
    EXPECT_EQ(ADOConnect, DefaultConnectionString);
    EXPECT_EQ(TaskOptionsAnalystMerge, 999);  // has no default: only a stored value changes it
    // The expected defaults come from the same folder and connection string the loader sees,
    // compared as one list so a mismatch shows every value.
    const common::Preferences d = common::Preferences::defaults(ProgramFolder, DefaultConnectionString);
    EXPECT_EQ(QVariantList({TimeOut, AccessType, Proxy, Protocol, LcqPath, NoDataDelay, LockedOutDelay,
                            MonitorActionDelay, FollowerActionDelay, TaskCheckInterval, SorvexUserName, SorvexPassword,
                            ProxyUserName, ProxyPassword, WebUserName, WebPassword}),
              QVariantList({d.TimeOut, d.AccessType, d.Proxy, d.Protocol, d.LcqPath, d.NoDataDelay, d.LockedOutDelay,
                            d.MonitorActionDelay, d.FollowerActionDelay, d.TaskCheckInterval, d.SorvexUserName,
                            d.SorvexPassword, d.ProxyUserName, d.ProxyPassword, d.WebUserName, d.WebPassword}));
    EXPECT_TRUE(TaskDbConnection.isOpen());
}

// Timers of 0 or less would never tick; what is not a positive number is the default, with a warning.
TEST_F(LoadPreferences, IntervalsThatAreNotPositiveFallBackToTheirDefaults) {
    workingServer();
    if (HasFatalFailure() || IsSkipped()) return;
    const struct {
        QVariant stored;
        qint16 expected;
    } cases[] = {{"0", 10}, {"-5", 10}, {"soon", 10}, {"70000", 10}, {qint32(-1), 10}, {"15", 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        save("TimerTick", c.stored);
        save("TaskCheckInterval", c.stored);
        // Reset on each pass so a value left by the previous case cannot pass for a loaded one.
        TimerTick = TaskCheckInterval = 999;
        ASSERT_TRUE(modGlobal_LoadPreferences()) << qPrintable(logged().join("\n"));
        EXPECT_EQ(TimerTick, c.expected);
        EXPECT_EQ(TaskCheckInterval, c.expected == 10 ? 60 : c.expected);
        const QStringList log = logged();
        if (c.expected == 10) {
            const QStringList warnings = log.filter(QRegularExpression("^Warning\\|"));
            // One warning for each of the two settings, TimerTick first.
            ASSERT_EQ(warnings.size(), 2) << qPrintable(log.join("\n"));
            EXPECT_TRUE(warnings[0].startsWith("Warning|Setting TimerTick = ")) << qPrintable(log.join("\n"));
            EXPECT_TRUE(warnings[1].endsWith("is not a positive number of seconds, using 60")) << qPrintable(log.join("\n"));
        }
        // The log is emptied and the connection closed, so the next pass counts only its own lines
        // and opens the database again.
        testsupport::writeFile(logPath, {});
        TaskDbConnection.close();
    }
}

enum class Server { None, Running };

// One start that must fail: whether a server runs, the settings saved, and the text the message
// must begin with and then contain.
struct FailureCase {
    const char* title;
    Server server;
    QList<QPair<QString, QVariant>> settings;  // "<sim>" in a value stands for the server's base URL
    QString message;                           // the start of the message both logs receive
    QString names = {};                        // what it must name after that ("<sim>" as above, "<hive>" the settings file)
};

// Reuses the LoadPreferences fixture, so every case starts from the same globals and capture.
class LoadPreferencesFailure : public LoadPreferences, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadPreferencesFailure, AnswersFalseAndLogsWhy) {
    const FailureCase& c = GetParam();
    QString url;
    if (c.server == Server::Running) {
        startSim();
        if (HasFatalFailure() || IsSkipped()) return;
        url = sim.baseUrl();
    }
    for (const auto& [name, value] : c.settings) {
        QVariant v = value;
        // Only text values get "<sim>" replaced; numeric settings are saved unchanged.
        if (v.typeId() == QMetaType::QString) v = v.toString().replace("<sim>", url);
        save(name, v);
    }

    EXPECT_FALSE(modGlobal_LoadPreferences());
    ASSERT_EQ(systemEvents.size(), 1);
    EXPECT_TRUE(systemEvents[0].startsWith("1|109|" + c.message)) << qPrintable(systemEvents[0]);
    const QString message = systemEvents[0].mid(QStringLiteral("1|109|").size());
    // "<bin>" becomes the test program's folder, where the database command line is expected to
    // point.
    const QString names = QString(c.names)
                              .replace("<sim>", url)
                              .replace("<hive>", home.file("registry.hive"))
                              .replace("<bin>", QCoreApplication::applicationDirPath());
    // The names are searched only after the fixed start of the message.
    EXPECT_TRUE(message.mid(c.message.size()).contains(names)) << qPrintable(message);
    const QStringList log = logged();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last(), "Error|" + message);
    // "s3cret" is part of the UnknownProvider and DamagedPassword settings and must not appear in
    // the message.
    EXPECT_FALSE(message.contains("s3cret"));
    // A failed load leaves no task database connection open.
    EXPECT_FALSE(TaskDbConnection.isOpen());
}

// Reading stops before the server is asked.
const QString kSomeUrl = "http://127.0.0.1:1/sorvex/cgi/";
// A file in a folder that does not exist, so opening it fails with "Could not find file".
const QString kBadDb = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/TaskDB.mdb";

// Each case is named by its title in test output.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadPreferencesFailure,
    ::testing::Values(
        // Without a display the address is set by hand: the message says how.
        FailureCase{"NoSettings", Server::None, {}, "Unable to retrieve preferences from registry",
                    "Services\\SorvexTavrelService\\Preferences in <hive>: the section holds no values). The "
                    "service needs at least the Sorvex Server's address, the value BaseUrl: save it in the client's "
                    "Preferences, or, while no Tavrel program runs, add to <hive> the two lines "
                    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\SorvexTavrelService\\Preferences] "
                    "and \"BaseUrl\"=sz:\"http://HOST/PATH/\""},
        FailureCase{"UrlTooShort", Server::None, {{"BaseUrl", "http://[::1]:1"}},
                    "Sorvex URL must start with http:// or https://"},
        FailureCase{"UrlInCapitals", Server::None, {{"BaseUrl", "HTTP://127.0.0.1/sorvex/cgi/"}},
                    "Sorvex URL must start with http:// or https://", "value BaseUrl of HKEY_LOCAL_MACHINE\\SYSTEM"},
        FailureCase{"UrlOtherScheme", Server::None, {{"BaseUrl", "ftp://127.0.0.1/sorvex/cgi/"}},
                    "Sorvex URL must start with http:// or https://"},
        FailureCase{"NoUrl", Server::None, {{"TimerTick", "5"}}, "No default Sorvex URL in registry",
                    "the value BaseUrl is missing from HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\"
                    "SorvexTavrelService\\Preferences in <hive>). The service needs at least the Sorvex Server's "
                    "address, the value BaseUrl: save it in the client's Preferences, or"},
        FailureCase{"EmptyUrl", Server::None, {{"BaseUrl", ""}}, "No default Sorvex URL in registry"},
        FailureCase{"DatabaseCannotOpen", Server::Running,
                    {{"BaseUrl", "<sim>"}, {"AccessType", "1"}, {"ADOConnect", kBadDb}},
                    "Problem connecting to task database. Error number 80004005 Could not find file",
                    "(the SQLite file /nonexistent/TaskDB.mdb). Make it with every table, as the program folder's "
                    "owner: <bin>/task-db-sql sqlite | sqlite3 /nonexistent/TaskDB.mdb && chmod 660 "
                    "/nonexistent/TaskDB.mdb (see \"The first start on one computer\" in the README)"},
        FailureCase{"UnknownProvider", Server::Running,
                    {{"BaseUrl", "<sim>"}, {"AccessType", "1"}, {"ADOConnect", "Provider=Other;Password=s3cret"}},
                    "Problem connecting to task database. Error number E7A Provider cannot be found",
                    "(the database of provider \"Other\")"},
        FailureCase{"NumberNotANumber", Server::None, {{"BaseUrl", kSomeUrl}, {"NoDataDelay", "soon"}},
                    "(TVS1042) 13: Type mismatch (setting NoDataDelay = \"soon\")"},
        // The HTTP engine knows three access types: another is named before any request.
        FailureCase{"AccessTypeOutOfRange", Server::None, {{"BaseUrl", kSomeUrl}, {"AccessType", "7"}},
                    "(TVS1042) 5: Out of range (0 to 2) (setting AccessType = \"7\")"},
        FailureCase{"DamagedPassword", Server::None, {{"BaseUrl", kSomeUrl}, {"SorvexPassword", " 99999 s3cret"}},
                    "(TVS1042) 5: Invalid procedure call or argument (setting SorvexPassword)"}),
    [](const auto& info) { return std::string(info.param.title); });

// A server that does not answer is a wait, not a failed start: the engine's
// error first, then the line the service has always written with what
// follows, to both logs; the database is opened all the same. Fifteen
// characters pass the address check and reach the (absent) server.
TEST_F(LoadPreferences, AServerThatDoesNotAnswerIsSaidAndTheLoadGoesOn) {
    // A local port that nothing listens on, so the request is refused rather than left hanging.
    const quint16 port = testsupport::closedLocalPort();
    for (const QString& url : {QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(port), QStringLiteral("http://[::1]:1/")}) {
        SCOPED_TRACE(url.toStdString());
        save("BaseUrl", url);
        save("AccessType", "1");
        save("ADOConnect", db.connectionString());
        // Both logs are emptied on each pass so the counts below cover only this URL.
        systemEvents.clear();
        testsupport::writeFile(logPath, {});
        setServerOutageClock({});  // every server's fault forgotten: each is said anew
        EXPECT_TRUE(modGlobal_LoadPreferences());
        const QStringList log = logged();
        // The engine's error, the failed-connect line, then the address event.
        ASSERT_EQ(log.size(), 3) << qPrintable(log.join("\n"));
        EXPECT_TRUE(log[0].startsWith("Error|Error on HttpSendRequest: ")) << qPrintable(log[0]);
        EXPECT_TRUE(log[0].contains(url + "client.pl?version")) << qPrintable(log[0]);
        const QString failed = "Failed to connect to the default Sorvex server at " + url + ": Error on HttpSendRequest: ";
        EXPECT_TRUE(log[1].startsWith("Error|" + failed)) << qPrintable(log[1]);
        EXPECT_TRUE(log[1].endsWith("the service starts all the same: its tasks wait for the server, each with the "
                                    "reason beside its status, and go on by themselves once it answers"))
            << qPrintable(log[1]);
        EXPECT_EQ(log[2], "Event|The Sorvex server's address is " + url);
        ASSERT_EQ(systemEvents.size(), 1);
        // mid(6) drops the "Error|" prefix, so the system event carries the same text as the event
        // log.
        EXPECT_EQ(systemEvents[0], "1|109|" + log[1].mid(6));
        EXPECT_TRUE(TaskDbConnection.isOpen());
        // Closed so the second URL's pass must open the database again.
        TaskDbConnection.close();
    }
}

TEST_F(LoadPreferences, DecodePasswordLogsADamagedText) {
    EXPECT_EQ(modGlobal_DecodePassword(""), "");
    EXPECT_EQ(modGlobal_DecodePassword(common::modGlobal_EncodePassword("pw")), "pw");
    // A damaged encoded text decodes to empty and writes one TVS1054 error line.
    EXPECT_EQ(modGlobal_DecodePassword(" 99999"), "");
    EXPECT_EQ(logged(), QStringList{"Error|(TVS1054) 5: Invalid procedure call or argument"});
}

}  // namespace
