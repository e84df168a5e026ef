/*
 * Tests modGlobal_LoadPreferences against a simulated server and a real settings store: the values
 * it reads, the defaults it fills in, the server steps it takes and the task database it opens.
 * The StartupStatus it leaves tells which stage stopped it. The cases here show 0 for the address,
 * a connection setting or an unanswered request, 3 for the timer settings, 4 for the login and 2
 * for the database. Each test stores settings with save, calls the loader, and then checks the
 * globals, the collected message boxes, the requests the server saw and the splash texts.
 */
#include "ClientSim.h"

#include "clientcore/ClientLoadPreferences.h"
#include "common/Password.h"
#include "common/Preferences.h"
#include "common/Settings.h"
#include "clientcore/TaskDatabase.h"
#include "common/TaskDbConnection.h"
#include "platform/AdoConnection.h"
#include "platform/testsupport/TestSupport.h"

using namespace common::preferencevalues;

using namespace tavrel;

namespace {

// A server with security turned on: alice can log in, while nobody has an explicit permissions
// list and is refused a session in the tests below.
const QByteArray kSecured = R"({"security": true, "users": [
    {"name": "alice", "password": "pw", "id": 3},
    {"name": "nobody", "password": "pw", "id": 4, "permissions": [22]}]})";

class LoadPreferences : public ClientSim {
protected:
    // Each test gets a task database created at the default connection string under ProgramFolder,
    // and a splash hook that records texts. The previous hook is kept so that TearDown can restore
    // it.
    void SetUp() override {
        ClientSim::SetUp();
        // When the base fixture skips, nothing is set up here, so TearDown must not restore a hook
        // it never replaced.
        if (IsSkipped()) return;
        DefaultConnectionString = common::defaultConnectionString(ProgramFolder);
        platform::AdoConnection::createDatabase(DefaultConnectionString);
        previousSplash = setSplashMessage([this](const QString& text) { splash.append(text); });
    }
    void TearDown() override {
        if (!IsSkipped()) setSplashMessage(previousSplash);
        // Closes any task database the loader opened, so that each test starts with it closed.
        common::ProgramTaskDatabase.close();
        ClientSim::TearDown();
    }

    void save(const QString& name, const QVariant& value) {
        // Writes under the Preferences section of the application's settings, where the loader
        // reads.
        ASSERT_TRUE(common::modGlobal_SaveSetting("Sorvex Tavrel", common::PreferencesSection, name, value));
    }
    // A server that answers, reached directly.
    void workingServer(const QByteArray& scenario = "{}") {
        start(scenario);
        save("BaseUrl", url);
        // AccessType defaults to 0, as the first test shows, so 1 is stored explicitly.
        save("AccessType", "1");
    }
    bool asked(const QString& program) const { return sim.targets().join(' ').contains(program); }

    QStringList splash;
    SplashMessage previousSplash;
};

}  // namespace

TEST_F(LoadPreferences, OnlyAnAddressGivesEveryDefaultAndOpensTheDatabase) {
    start();
    save("BaseUrl", url);  // 20 characters and more, "http://"
    ASSERT_TRUE(modGlobal_LoadPreferences()) << qPrintable(boxes.texts.join('\n'));
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_TRUE(TaskDbConnection.isOpen());
    // With no ADOConnect setting the loader falls back to the default string, so it opens the
    // database SetUp created.
    EXPECT_EQ(ADOConnect, DefaultConnectionString);
    EXPECT_EQ(PeakListRoot, home.path() + "/qpl");
    // The defaults in order are TimeOut 3600, AccessType 0, Protocol 1, TimerTick 10 and
    // TaskCheckInterval 60.
    EXPECT_EQ(QList<int>({TimeOut, AccessType, Protocol, TimerTick, TaskCheckInterval}),
              QList<int>({3600, 0, 1, 10, 60}));
    for (int i = 0; i < common::ImportFilterCount; ++i) {
        EXPECT_EQ(ImportFilterName[i], common::importFilterName(i));
        EXPECT_EQ(ImportFilterOptions[i], common::builtInImportFilterOptions(i)) << i;
    }
    EXPECT_EQ(ImportFilterDefaultOptions, ImportFilterOptions);
    // The splash shows only the database step.
    EXPECT_EQ(splash, QStringList{"Connecting to task database"});
    EXPECT_TRUE(asked("client.pl?version"));
}

TEST_F(LoadPreferences, AMissingOrMalformedAddressGivesStatusZeroBeforeAnyRequest) {
    start();
    const struct {
        const char* title;
        QList<QPair<QString, QVariant>> settings;
    } cases[] = {
        {"no section", {}},
        {"no address", {{"TimerTick", "5"}}},
        {"empty address", {{"BaseUrl", ""}}},
        {"scheme in capitals", {{"BaseUrl", "HTTP://127.0.0.1/sorvex/cgi/"}}},
        {"nine characters", {{"BaseUrl", "http://ab"}}},
        {"another scheme", {{"BaseUrl", "ftp://127.0.0.1/sorvex/cgi/"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::TempHome fresh;  // an empty settings store
        ProgramFolder = home.path();
        for (const auto& [name, value] : c.settings) save(name, value);
        // StartupStatus is preset to 99 so that the check below shows the loader wrote 0 itself.
        StartupStatus = 99;
        EXPECT_FALSE(modGlobal_LoadPreferences());
        EXPECT_EQ(StartupStatus, 0);
        EXPECT_TRUE(boxes.texts.isEmpty());
        // No request at all was made, so the address was refused before any probe.
        EXPECT_TRUE(sim.targets().isEmpty());
        EXPECT_FALSE(TaskDbConnection.isOpen());
    }
}

TEST_F(LoadPreferences, AnalystOptionsAreTakenFromEighteenFields) {
    workingServer();
    // The Analyst options are taken only with eighteen comma-separated fields. Seventeen are
    // ignored and the built-in value stays, while the Voyager value is taken just as stored.
    const QString seventeen = QStringList(17, "0").join(','), eighteen = QStringList(18, "0").join(',');
    save("TaskOptionsAnalyst", seventeen);
    save("TaskOptionsVoyager", "True,1");
    ASSERT_TRUE(modGlobal_LoadPreferences());
    EXPECT_EQ(ImportFilterOptions[common::FilterAnalyst], common::builtInImportFilterOptions(common::FilterAnalyst));
    EXPECT_EQ(ImportFilterDefaultOptions[common::FilterVoyager], "True,1");
    // The database is closed so that the second load opens it again.
    common::ProgramTaskDatabase.close();

    save("TaskOptionsAnalyst", eighteen);
    ASSERT_TRUE(modGlobal_LoadPreferences());
    EXPECT_EQ(ImportFilterOptions[common::FilterAnalyst], eighteen);
}

TEST_F(LoadPreferences, AServerThatDoesNotAnswerOrRefusesGivesNoDatabase) {
    // A local port with no listener makes the connection fail, which leaves status 0 and one
    // message box from the GET engine.
    const quint16 port = testsupport::closedLocalPort();
    save("BaseUrl", QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(port));
    save("AccessType", "1");
    EXPECT_FALSE(modGlobal_LoadPreferences());
    EXPECT_EQ(StartupStatus, 0) << "nobody at the address: the address is to change";
    EXPECT_EQ(boxes.texts.size(), 1);  // the GET engine's own message
    EXPECT_FALSE(TaskDbConnection.isOpen());

    workingServer(kSecured);
    const struct {
        const char* user;
        const char* password;
    } refused[] = {{"alice", "wrong"}, {"nobody", "pw"}};  // wrong password; session not permitted
    for (const auto& r : refused) {
        SCOPED_TRACE(r.user);
        boxes.texts.clear();
        // Emptied before each round so that the check below can tell whether the options were
        // refilled.
        ImportFilterDefaultOptions = {};
        save("SorvexUserName", r.user);
        save("SorvexPassword", common::modGlobal_EncodePassword(r.password));
        EXPECT_FALSE(modGlobal_LoadPreferences());
        EXPECT_EQ(StartupStatus, 4);
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(ServerSessionID.isEmpty());
        EXPECT_FALSE(TaskDbConnection.isOpen());
        EXPECT_TRUE(ImportFilterDefaultOptions[common::FilterLcq].isEmpty());  // replaced only after the server steps
        // A refused login stops before the database step, so no splash text appears.
        EXPECT_TRUE(splash.isEmpty());
    }
}

TEST_F(LoadPreferences, ADatabaseThatDoesNotOpenGivesStatusTwoAfterTheServerSteps) {
    workingServer();
    const struct {
        const char* connection;
        const char* box;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/TaskDB.mdb", "\r\n(Error number 80004005)"},
        {"Provider=Other;Password=s3cret", "Provider cannot be found"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"unclosed", "Invalid connection string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection);
        boxes.texts.clear();
        ImportFilterDefaultOptions = {};
        // Each string fails at a different point: a missing file, an unknown provider whose
        // password must not show in the message, and a quote left open.
        save("ADOConnect", c.connection);
        EXPECT_FALSE(modGlobal_LoadPreferences());
        EXPECT_EQ(StartupStatus, 2);
        ASSERT_EQ(boxes.texts.size(), 1);
        // Words first: the database and what to do, the engine's number last.
        EXPECT_TRUE(boxes.texts[0].startsWith("Problem connecting to task database.\r\n\r\nThe task database is "))
            << qPrintable(boxes.texts[0]);
        EXPECT_TRUE(boxes.texts[0].endsWith(QLatin1Char(')'))) << qPrintable(boxes.texts[0]);
        EXPECT_TRUE(boxes.texts[0].contains(c.box)) << qPrintable(boxes.texts[0]);
        EXPECT_FALSE(boxes.texts[0].contains("s3cret"));
        // The default options are filled in once the server steps pass, even though the database
        // then fails.
        EXPECT_EQ(ImportFilterDefaultOptions[common::FilterLcq], common::builtInImportFilterOptions(common::FilterLcq));
        EXPECT_FALSE(TaskDbConnection.isOpen());
    }
}

// A stored value the client cannot use names itself and sends the user to
// its page; the server is not asked.
TEST_F(LoadPreferences, AValueThatCannotBeUsedGivesThePageThatHoldsIt) {
    start();
    // The status follows the stage the setting belongs to: 0 for TimeOut and AccessType, 3 for
    // TimerTick and TaskCheckInterval, and 4 for SorvexPassword. The password's message leaves out
    // its value.
    const struct {
        const char* name;
        QVariant stored;
        qint16 status;
        QString box;
    } cases[] = {
        {"TimeOut", "an hour", 0, "The setting TimeOut = \"an hour\" of the preferences cannot be used: Type mismatch"},
        {"AccessType", "7", 0,
         "The setting AccessType = \"7\" of the preferences cannot be used: Out of range (0 to 2)"},
        {"TimerTick", "0", 3,
         "The setting TimerTick = \"0\" of the preferences cannot be used: Out of range (1 or more)"},
        {"TaskCheckInterval", "99999", 3,
         "The setting TaskCheckInterval = \"99999\" of the preferences cannot be used: Overflow"},
        {"SorvexPassword", " 99999 s3cret", 4,
         "The setting SorvexPassword of the preferences cannot be used: Invalid procedure call or argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome fresh;
        ProgramFolder = home.path();
        save("BaseUrl", url);
        save(c.name, c.stored);
        boxes.texts.clear();
        EXPECT_FALSE(modGlobal_LoadPreferences());
        EXPECT_EQ(StartupStatus, c.status);
        EXPECT_EQ(boxes.texts, QStringList{c.box});
        // No request was made, so stored values are checked before the server is contacted.
        EXPECT_TRUE(sim.targets().isEmpty());
        EXPECT_FALSE(TaskDbConnection.isOpen());
    }
}

// The Proxy and TaskCheckInterval of the first load do not survive into the second load, which
// finds only an address and an access type in a fresh store.
TEST_F(LoadPreferences, EveryCallStartsAgainFromTheDefaults) {
    workingServer();
    save("TaskCheckInterval", "15");
    save("Proxy", "proxy.lab:8080");
    ASSERT_TRUE(modGlobal_LoadPreferences());
    EXPECT_EQ(TaskCheckInterval, 15);
    common::ProgramTaskDatabase.close();

    testsupport::TempHome fresh;
    ProgramFolder = home.path();
    save("BaseUrl", url);
    save("AccessType", "1");
    ASSERT_TRUE(modGlobal_LoadPreferences());
    // Back to the default 60 and an empty proxy, so nothing was carried over from the first load.
    EXPECT_EQ(TaskCheckInterval, 60);
    EXPECT_EQ(Proxy, "");
}
