// The preferences dialog: what it shows of the stored section, what Save
// refuses, writes and creates, and when it asks for a restart.
#include "ClientFixture.h"
#include "WaitWatch.h"

#include "client/frmPreferences.h"
#include "clientcore/ClientLoadPreferences.h"
#include "clientcore/ClientHttpGet.h"
#include "common/Password.h"
#include "clientcore/RequestWait.h"
#include "clientcore/forms/RequestWaitDialog.h"
#include "platform/OleDbConnectionString.h"
#include "platform/ServiceControl.h"
#include "platform/testsupport/TestDatabase.h"
#include "platform/testsupport/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>

using namespace common::preferencevalues;

using namespace tavrel;

namespace {

// Reads every value of the preferences section and turns each one to text. The tests compare this
// map before and after Save to show that a refused Save wrote nothing.
QMap<QString, QString> section() {
    QMap<QString, QString> values;
    for (const common::RegValueRow& row : common::modGlobal_GetAllSettings("", common::PreferencesSection))
        values.insert(row.name, common::regValueToText(row.value));
    return values;
}

// Builds on ClientFixture. It stores a complete, known preferences section and puts the same
// connection values into ProgramPreferences. The dialog then shows exactly what is stored, and a
// Save that leaves the connection settings as they are has no server to test.
class Preferences : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // The base fixture may skip the test. The rest of the set-up is then left out, and stored
        // stays empty.
        if (IsSkipped()) return;
        // An installed client (no "-debug"), whose service is not registered here.
        CommandLineArgs = {QString()};
        workingSetup();
        // Passwords are stored encoded with modGlobal_EncodePassword. The dialog decodes them, and
        // each test expects the plain text in its fields.
        stored = {
            {"BaseUrl", sim.baseUrl()}, {"TimeOut", "120"}, {"AccessType", "1"}, {"Proxy", "proxy.example.org:8080"},
            {"Protocol", "0"}, {"LcqPath", "lcq"}, {"PeakListRoot", home.file("peaks")},
            {"ADOConnect", connectionString()}, {"TimerTick", "5"}, {"NoDataDelay", "11"}, {"LockedOutDelay", "12"},
            {"MonitorActionDelay", "13"}, {"FollowerActionDelay", "14"}, {"TaskCheckInterval", "20"},
            {"SorvexUserName", "alice"}, {"SorvexPassword", common::modGlobal_EncodePassword("sorvex-pw")},
            {"ProxyUserName", "pu"}, {"ProxyPassword", common::modGlobal_EncodePassword("proxy-pw")},
            {"WebUserName", "wu"}, {"WebPassword", common::modGlobal_EncodePassword("web-pw")},
        };
        QDir().mkpath(home.file("peaks"));
        // Written in list order, so the section is the same on every run.
        for (const auto& [name, value] : stored) saveSetting(name, value);
        saveSetting("FormTop", "300");  // not the dialog's: passed over
        // The client runs with what is stored, so Save tests no server.
        common::Preferences& p = common::ProgramPreferences;
        p.BaseUrl = sim.baseUrl();
        p.AccessType = 1;
        p.Proxy = "proxy.example.org:8080";
        p.Protocol = 0;
        p.SorvexUserName = "alice";
        p.SorvexPassword = "sorvex-pw";
        p.ProxyUserName = "pu";
        p.ProxyPassword = "proxy-pw";
        p.WebUserName = "wu";
        p.WebPassword = "web-pw";
    }
    // Ordered name and value pairs, kept so SetUp can write the section in a fixed order.
    QList<QPair<QString, QString>> stored;
};

}  // namespace

TEST_F(Preferences, ShowsEveryStoredValueAndSavingThemUnchangedAsksNoRestart) {
    frmPreferences dialog;
    EXPECT_EQ(dialog.windowTitle(), "Sorvex Tavrel: Preferences");
    ASSERT_EQ(dialog.tabPreferences->count(), 5);
    EXPECT_EQ(dialog.tabPreferences->tabText(2), "ADO connection");
    const QPair<QLineEdit*, QString> fields[] = {
        {dialog.txtUrl, sim.baseUrl()}, {dialog.txtTimeout, "120"}, {dialog.txtProxy, "proxy.example.org:8080"},
        {dialog.txtLcq, "lcq"}, {dialog.txtPeakListRoot, home.file("peaks")}, {dialog.txtADOConnect, connectionString()},
        {dialog.txtTimerTick, "5"}, {dialog.txtNoDataDelay, "11"}, {dialog.txtLockedOutDelay, "12"},
        {dialog.txtMonitorActionDelay, "13"}, {dialog.txtFollowerActionDelay, "14"}, {dialog.txtTaskCheckInterval, "20"},
        {dialog.txtSorvexUserName, "alice"}, {dialog.txtSorvexPassword, "sorvex-pw"}, {dialog.txtProxyUserName, "pu"},
        {dialog.txtProxyPassword, "proxy-pw"}, {dialog.txtWebUserName, "wu"}, {dialog.txtWebPassword, "web-pw"},
    };
    // Every line edit shows its stored value, and the three password fields show the decoded text.
    for (const auto& [edit, text] : fields) EXPECT_EQ(edit->text(), text) << edit->objectName().toStdString();
    EXPECT_EQ(dialog.cboAccessType->currentIndex(), 1);
    EXPECT_TRUE(dialog.optProtocol[0]->isChecked());
    EXPECT_EQ(dialog.txtSorvexPassword->echoMode(), QLineEdit::Password);
    // The flag is true while the dialog is open and is cleared only by a Save that succeeds.
    EXPECT_TRUE(PreferencesCancelled);

    const auto before = section();
    ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    // Saving the values unchanged writes them back the same, so the section compares equal.
    EXPECT_EQ(section(), before);
    EXPECT_FALSE(PreferencesCancelled);
    // Nothing changed, so no restart is asked for.
    EXPECT_FALSE(ExitRequested);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    EXPECT_TRUE(sim.requests().isEmpty());  // nothing of the server changed: nothing tested
}

TEST_F(Preferences, EveryEditedValueIsStoredAndAChangeAsksForTheRestart) {
    frmPreferences dialog;
    // Save trims the spaces and puts back the trailing '/', so the stored BaseUrl equals the
    // simulator's own address.
    dialog.txtUrl->setText("  " + sim.baseUrl().chopped(1) + "  ");  // trimmed, "/" added
    // 86400.5 lies between 86400 and 86401. Rounding to the even neighbour gives 86400, which is
    // the top of the 20 to 86400 range, so it is accepted.
    dialog.txtTimeout->setText("86400.5");                           // a half to the even neighbour
    dialog.cboAccessType->setCurrentIndex(0);
    dialog.optProtocol[1]->setChecked(true);
    // An empty extractor path is accepted and stored as empty.
    dialog.txtLcq->setText("");
    // The trailing '/' of the folder is dropped when stored. The folder does not exist yet, so
    // Save asks before creating it.
    dialog.txtPeakListRoot->setText(home.file("new peaks") + "/");
    dialog.txtTimerTick->setText("60");
    dialog.txtNoDataDelay->setText("0");
    dialog.txtLockedOutDelay->setText("3600");
    dialog.txtMonitorActionDelay->setText("1");
    dialog.txtFollowerActionDelay->setText("2");
    dialog.txtTaskCheckInterval->setText("65");
    dialog.txtSorvexUserName->setText(" bob ");
    dialog.txtSorvexPassword->setText("new-pw");
    dialog.txtProxyUserName->setText("pu2");
    dialog.txtProxyPassword->setText("proxy-pw2");
    dialog.txtWebUserName->setText("wu2");
    dialog.txtWebPassword->setText("web-pw2");
    // The scripted answer OK to the folder question lets Save create the folder and go on.
    boxes.answers = {{"doesn't exist, OK to create it?", platform::vbOK}};
    ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();

    const auto now = section();
    const QMap<QString, QString> expected = {
        {"BaseUrl", sim.baseUrl()}, {"TimeOut", "86400"}, {"AccessType", "0"}, {"Proxy", "proxy.example.org:8080"},
        {"Protocol", "1"}, {"LcqPath", ""}, {"PeakListRoot", home.file("new peaks")}, {"ADOConnect", connectionString()},
        {"TimerTick", "60"}, {"NoDataDelay", "0"}, {"LockedOutDelay", "3600"}, {"MonitorActionDelay", "1"},
        {"FollowerActionDelay", "2"}, {"TaskCheckInterval", "65"}, {"SorvexUserName", "bob"}, {"ProxyUserName", "pu2"},
        {"WebUserName", "wu2"}, {"FormTop", "300"},
    };
    // Every key except the passwords is compared as text, and FormTop, which is not one of the
    // dialog's keys, must come through unchanged.
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
    // Passwords are compared after decoding, because the encoded text is not compared directly.
    EXPECT_EQ(common::modGlobal_DecodePassword(now.value("SorvexPassword")), "new-pw");
    EXPECT_EQ(common::modGlobal_DecodePassword(now.value("ProxyPassword")), "proxy-pw2");
    EXPECT_EQ(common::modGlobal_DecodePassword(now.value("WebPassword")), "web-pw2");
    EXPECT_TRUE(QFileInfo(home.file("new peaks")).isDir());
    // The connection settings changed: only the new server's answer was tested.
    ASSERT_FALSE(sim.targets().isEmpty());
    // With a new server address, each request sent is the version query to that server.
    for (const QString& target : sim.targets()) EXPECT_EQ(target.toStdString(), "/sorvex/cgi/client.pl?version");
    // A changed value sets ExitRequested and shows the message that the program will exit and must
    // be started again.
    EXPECT_TRUE(ExitRequested);
    EXPECT_TRUE(boxes.saw("Sorvex Tavrel GUI will now exit and must be re-started"));
}

// Each refusal is one box; what Save cannot reach (a search server, a
// database server) is said in words first (which one, what is wrong, what
// to do), the interface's own text last.
TEST_F(Preferences, SaveRefusesWhatCannotBeUsedAndWritesNothing) {
    // One refused edit per case. The interface and focus members may be left empty, and the checks
    // below then skip them.
    struct Case {
        const char* name;
        std::function<void(frmPreferences&)> edit;
        QString message;
        QString interface = {};  // the interface's own text, after the words
        QString focus = {};      // the field refused, which has the focus after the box
    } cases[] = {
        {"no search server at the address", [](frmPreferences& d) { d.txtUrl->setText("http://127.0.0.1:9/"); },
         "Nothing answers at http://127.0.0.1:9: no Sorvex server runs there", "(Error on HttpSendRequest: ", "txtUrl"},
        {"no database server at the address",
         [](frmPreferences& d) {
             // Nothing listens on port 9, so the connection check fails. The box starts with the
             // words, and the driver's text, with its error number, comes after the blank line.
             d.txtADOConnect->setText(
                 "Provider=PostgreSQL;Data Source=127.0.0.1:9;Initial Catalog=tavrel;User ID=u;Password=pg-secret");
         },
         "Cannot connect to the task database with the connection settings.\r\n\r\n", ", error number "},
        {"scheme in capitals", [](frmPreferences& d) { d.txtUrl->setText("HTTP://127.0.0.1:1/sorvex/cgi/"); },
         "You must enter a full URL", {}, "txtUrl"},
        {"address too short", [](frmPreferences& d) { d.txtUrl->setText("http://a/"); }, "You must enter a full URL"},
        {"time-out too short", [](frmPreferences& d) { d.txtTimeout->setText("19"); },
         "Valid range for HTTP timeout is between 20 and 86400 seconds", {}, "txtTimeout"},
        {"time-out not a number", [](frmPreferences& d) { d.txtTimeout->setText("soon"); },
         "Valid range for HTTP timeout is between 20 and 86400 seconds"},
        {"proxy type without proxy",
         [](frmPreferences& d) {
             // Index 2 is an access type that needs a proxy, and a proxy of only spaces counts as
             // none.
             d.cboAccessType->setCurrentIndex(2);
             d.txtProxy->setText("  ");
         },
         "No proxy server specified", {}, "txtProxy"},
        {"extractor of another name", [](frmPreferences& d) { d.txtLcq->setText("/usr/local/bin/converter"); },
         "You must enter the full path to LCQ_DTA.EXE or EXTRACT_MSN.EXE or EXTRACT_MSN_COM.EXE or EXTRACTMSN.EXE\r\n"
         "The program's name is taken in any letter case, with or without \".exe\"", {}, "txtLcq"},
        {"extractor missing", [](frmPreferences& d) { d.txtLcq->setText("/nonexistent/extract_msn.exe"); },
         "not found on specified path"},
        {"timer tick", [](frmPreferences& d) { d.txtTimerTick->setText("0"); },
         "Valid range for timer tick interval is between 1 and 60 seconds", {}, "txtTimerTick"},
        {"delay not a number", [](frmPreferences& d) { d.txtLockedOutDelay->setText("ten"); },
         "Valid range for delay after failing to open read locked file is between 0 and 3600 seconds"},
        {"delay beyond 16 bits", [](frmPreferences& d) { d.txtFollowerActionDelay->setText("70000"); },
         "Valid range for Minimum delay between follower searches is between 0 and 3600 seconds"},
        {"polling interval", [](frmPreferences& d) { d.txtTaskCheckInterval->setText("66"); },
         "Valid range for interval between checks for new tasks is between 1 and 65 seconds"},
    };
    // Taken once before the loop, so every refusal must leave the same section behind.
    const auto before = section();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        // Each case gets a new dialog, and it is shown so that a refused field can take the focus.
        frmPreferences dialog;
        dialog.show();
        c.edit(dialog);
        // Each refusal shows one box and makes Save return false.
        EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
        if (!c.focus.isEmpty()) {
            EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), c.focus);
        }
        EXPECT_TRUE(boxes.texts[0].contains(c.message)) << boxes.texts[0].toStdString();
        if (!c.interface.isEmpty()) {
            // When an interface text is given, the box begins with the words and puts the
            // interface text after the first blank line.
            EXPECT_TRUE(boxes.texts[0].startsWith(c.message)) << boxes.texts[0].toStdString();
            EXPECT_GT(boxes.texts[0].indexOf(c.interface), boxes.texts[0].indexOf("\r\n\r\n"))
                << boxes.texts[0].toStdString();
        }
        // The password of the connection string must never appear in a box.
        EXPECT_FALSE(boxes.texts[0].contains("pg-secret"));
        EXPECT_EQ(section(), before);
        // A refused Save leaves the dialog counted as cancelled.
        EXPECT_TRUE(PreferencesCancelled);
    }
}

// What Save says or asks is shown over the page of the field it is about,
// whichever page the user left open.
TEST_F(Preferences, SaveShowsItsMessagesOverThePageOfTheFieldAtFault) {
    // A box handler that records the dialog's current tab each time a box is shown. It then passes
    // the box on to the handler it wraps, so the scripted answers still apply.
    struct PageAtEachBox : platform::MessageBoxHandler {
        QTabWidget* pages = nullptr;
        platform::MessageBoxHandler* boxes = nullptr;
        QList<int> seen;
        int show(const QString& text, int style, const QString& title) override {
            seen << pages->currentIndex();
            // Returns the wrapped handler's answer, so Save goes on as it would without the watch.
            return boxes->show(text, style, title);
        }
    };
    struct Case {
        const char* name;
        std::function<void(frmPreferences&)> edit;
        int page;
    } cases[] = {
        {"time-out", [](frmPreferences& d) { d.txtTimeout->setText("19"); }, common::PageIntranet},
        {"server that is not there",
         [](frmPreferences& d) {
             // The probe takes a free port and is destroyed when the lambda ends. The address then
             // names a port that nothing listens on.
             QTcpServer probe;  // a port that nothing listens on once it is closed
             ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
             d.txtUrl->setText(QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(probe.serverPort()));
         },
         common::PageIntranet},
        {"peak-list folder not made",
         [this](frmPreferences& d) {
             d.txtPeakListRoot->setText(home.file("not yet"));
             // The folder question is answered Cancel, so Save stops at the peak-list folder.
             boxes.answers = {{"doesn't exist, OK to create it?", platform::vbCancel}};
         },
         common::PageDataImportFilters},
        {"extractor", [](frmPreferences& d) { d.txtLcq->setText("/usr/local/bin/converter"); },
         common::PageDataImportFilters},
        {"task database", [](frmPreferences& d) { d.txtADOConnect->setText("Provider=Nothing;Data Source=x"); },
         common::PageAdoConnection},
        {"timer", [](frmPreferences& d) { d.txtTaskCheckInterval->setText("66"); }, common::PageTimerSettings},
        {"password the store cannot hold", [](frmPreferences& d) { d.txtWebPassword->setText("pass\u03a9word"); },
         common::PageAuthentication},
        {"login refused",
         [this](frmPreferences& d) {
             // The simulator now requires a login and knows only one password for this user, so
             // the password typed below is refused.
             ASSERT_TRUE(sim.reload(R"({"security": true, "users": [{"name": "bob", "password": "right"}]})"));
             d.txtSorvexUserName->setText("bob");
             d.txtSorvexPassword->setText("wrong");
         },
         common::PageAuthentication},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        frmPreferences dialog;
        // The test leaves open a page other than the one the fault is on, so that Save's change of
        // page can be seen.
        const int left = c.page == common::PageAuthentication ? common::PageIntranet : common::PageAuthentication;
        dialog.showPage(left);
        c.edit(dialog);
        PageAtEachBox watch;
        watch.pages = dialog.tabPreferences;
        {
            platform::MessageBoxHandlerGuard installed(&watch);
            // previous() is the scripted handler that the guard replaced. The watch passes every
            // box on to it, and the guard puts it back when the block ends.
            watch.boxes = installed.previous();
            EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
        }
        ASSERT_FALSE(watch.seen.isEmpty());
        // Every box, questions included, was shown while the page of the faulty field was current.
        EXPECT_EQ(watch.seen, QList<int>(watch.seen.size(), c.page)) << boxes.all().toStdString();
        // The page of the fault stays open after Save returns.
        EXPECT_EQ(dialog.tabPreferences->currentIndex(), c.page);
    }
}

TEST_F(Preferences, ASaveThatFailsHalfWayLeavesTheStoredValuesAsTheyWere) {
    frmPreferences dialog;
    dialog.txtTimerTick->setText("7");
    // A password the stored form cannot hold: it is the 16th value written.
    dialog.txtWebPassword->setText("pass\u03a9word");
    const auto before = section();
    // The timer tick value is written before the password fails. The section is still expected
    // unchanged afterwards, so the earlier write must not remain.
    EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
    // The box names the value that failed but never its text.
    EXPECT_TRUE(boxes.saw("The preferences could not be saved (WebPassword)")) << boxes.all().toStdString();
    EXPECT_FALSE(boxes.saw("pass\u03a9word"));
    EXPECT_EQ(section(), before);
    EXPECT_TRUE(PreferencesCancelled);
}

// A settings hive that is damaged or too large to be one: the start-up's
// message and Save's both name the file and what is wrong with it, and
// nothing is written over it.
TEST_F(Preferences, AHiveThatCannotBeReadIsNamedWithWhatIsWrong) {
    const QString hive = home.file("registry.hive");
    // The healthy hive is kept so each row can start from it, and the file is restored at the end.
    const QByteArray good = testsupport::readFile(hive);
    struct Row {
        const char* what;
        std::function<void()> damage;
        QString said;
    } rows[] = {
        {"bytes written into it", [&] { testsupport::writeFile(hive, good + "\x01\x02 not a line of a hive\n"); },
         hive + " is damaged, "},
        {"grown past any hive", [&] { ASSERT_EQ(::truncate(QFile::encodeName(hive).constData(), 64 << 20), 0); },
         hive + ": cannot be read: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the healthy hive, so the two kinds of damage do not add up.
        testsupport::writeFile(hive, good);
        row.damage();
        // The damaged bytes are kept to show afterwards that Save did not write over the file.
        const QByteArray damaged = testsupport::readFile(hive);
        boxes.texts.clear();
        // Loading at start-up fails and shows one message that names the hive.
        EXPECT_FALSE(modGlobal_LoadPreferences());
        EXPECT_EQ(boxes.texts.filter(row.said).size(), 1) << boxes.all().toStdString();
        frmPreferences dialog;
        // The dialog gets a usable server address, so that Save reaches the point of writing.
        dialog.txtUrl->setText(sim.baseUrl());
        boxes.texts.clear();
        EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
        ASSERT_FALSE(boxes.texts.isEmpty());
        // Save's box carries the same words as the start-up message, after its own opening words.
        EXPECT_TRUE(boxes.texts.last().startsWith("The preferences could not be saved: " + row.said))
            << boxes.all().toStdString();
        EXPECT_EQ(testsupport::readFile(hive), damaged) << "the hive was written over";
    }
    testsupport::writeFile(hive, good);
}

// "-debug": the service runs in the foreground, and the client neither stops
// nor starts it; it says what the user does, at once, and goes on running.
TEST_F(Preferences, UnderDebugAChangeAsksTheUserToRestartTheForegroundService) {
    // The argument list now includes "-debug", so the service counts as running in the foreground.
    CommandLineArgs = {QString(), QStringLiteral("-debug")};
    // Every wait for the service (a start, a stop, a restart) reads this
    // clock when it begins and at each look at the service.
    int serviceWaitLooks = 0;
    QElapsedTimer steady;
    steady.start();
    // The clock function counts every call. A count of zero afterwards shows that no wait for the
    // service began.
    serviceWaitTiming() = {20, 60000, [&] {
                               ++serviceWaitLooks;
                               return steady.elapsed();
                           }};
    // The fake manager records every command sent to it. Under "-debug" there must be none.
    testsupport::FakeServiceManager manager;
    frmPreferences dialog;
    dialog.txtTimerTick->setText("7");
    ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    EXPECT_EQ(serviceWaitLooks, 0) << "no wait for the service";
    EXPECT_EQ(section().value("TimerTick"), "7");
    EXPECT_TRUE(boxes.saw("The Sorvex Tavrel Service running in the foreground (-debug) must be re-started to take "
                          "the new values"))
        << boxes.all().toStdString();
    // With the lines that do it.
    EXPECT_TRUE(boxes.saw("End it (Ctrl+C where it runs")) << boxes.all().toStdString();
    // The message gives the command line that starts the service again, including its "-debug".
    EXPECT_TRUE(boxes.saw("then start it again with this line:\r\n")) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.saw(" -debug")) << boxes.all().toStdString();
    // No connection error may be reported along with the restart advice.
    EXPECT_FALSE(boxes.all().contains("Cannot open connection")) << boxes.all().toStdString();
    // Unlike an installed client, the GUI goes on running after this change.
    EXPECT_FALSE(ExitRequested);
    EXPECT_TRUE(manager.calls().isEmpty()) << manager.calls().join(',').toStdString();
}

// An installed service is restarted through the service manager (it only
// stopped, the manager would never bring it back); a refusal says the command.
TEST_F(Preferences, AChangeRestartsTheServiceThroughTheServiceManager) {
    // The test needs the helper service binary and is skipped when it is not built.
    if (!QFileInfo::exists(testsupport::binPath("tavrel-test-service"))) GTEST_SKIP() << "tavrel-test-service is not built";
    {
        platform::ScHandle scm, svc;
        // The service is registered under the program's service name. Its program path is
        // /bin/false, and the fake manager then runs the helper binary as that service.
        ASSERT_EQ(platform::OpenSCManager(platform::SC_MANAGER_ALL_ACCESS, scm.out()), 0);
        ASSERT_EQ(platform::CreateService(scm.get(), ServiceName, ServiceWindowTitle, platform::SERVICE_ALL_ACCESS,
                                          platform::SERVICE_AUTO_START, "/bin/false", svc.out()),
                  0);
    }
    serviceWaitTiming() = {20, 10000, {}};
    testsupport::FakeServiceManager manager;
    manager.setService(testsupport::binPath("tavrel-test-service"), {ServiceName, "-service"});
    // The service is started first, so that Save has a running service to restart.
    ASSERT_TRUE(modGlobal_StartService(true));
    {
        frmPreferences dialog;
        dialog.txtTimerTick->setText("7");
        ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    }
    EXPECT_TRUE(boxes.saw("Sorvex Tavrel Service was re-started with the new values")) << boxes.all().toStdString();
    // The service answers again after Save, so the restart brought it back.
    EXPECT_TRUE(modGlobal_NotifyService(true));  // running again
    // One restart of the unit: a stop that went through alone would leave it down.
    EXPECT_EQ(manager.calls().filter(QRegularExpression("^(start|stop|restart) ")),
              (QStringList{"start sorvex-tavrel-service.service", "restart sorvex-tavrel-service.service"}));
    EXPECT_TRUE(ExitRequested);

    // The second round starts with the exit flag and the boxes cleared.
    ExitRequested = false;
    boxes.texts.clear();
    // From here on the fake manager refuses with this text.
    manager.refuse("Failed to restart sorvex-tavrel-service.service: Access denied", 4);
    {
        frmPreferences dialog;
        dialog.txtTimerTick->setText("8");
        ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    }
    // The two messages, and between them once, in words, why and the line
    // that restarts it (root's own to run here); no error number first.
    ASSERT_EQ(boxes.texts.size(), 3) << boxes.all().toStdString();
    // Exactly three boxes in this order: the change, the refusal with the command that restarts
    // the service, and the exit.
    EXPECT_EQ(boxes.texts[0], "Preferences have been changed. Sorvex Tavrel Service must be re-started");
    EXPECT_EQ(boxes.texts[1].toStdString(),
              "Sorvex Tavrel Service was not re-started: access is denied (5). It keeps the old values until it is "
              "re-started.\r\nRestart it with this line:\r\nsystemctl restart sorvex-tavrel-service.service");
    EXPECT_EQ(boxes.texts[2], "Sorvex Tavrel GUI will now exit and must be re-started");
    // Only a restart command is offered, never a separate stop.
    EXPECT_FALSE(boxes.saw("systemctl stop"));
    EXPECT_TRUE(ExitRequested);
}

TEST_F(Preferences, AnEmptySectionSavedAsksNoRestart) {
    testsupport::TempHome empty;
    // The program folder is redirected to an empty home, so the section is empty and the default
    // connection string points at a new database there.
    ProgramFolder = empty.path();
    DefaultConnectionString = common::defaultConnectionString(empty.path());
    // The database is created and given its tables, so the default connection works when Save
    // checks it.
    platform::AdoConnection::createDatabase(DefaultConnectionString);
    {
        platform::AdoConnection c;
        c.open(DefaultConnectionString);
        ASSERT_TRUE(modGlobal_CreateTaskDatabase(c));
    }
    frmPreferences dialog;
    // With nothing stored, the dialog shows the defaults: a 3600-second time-out, a 15-second
    // polling interval and the default connection string.
    EXPECT_EQ(dialog.txtTimeout->text(), "3600");
    EXPECT_EQ(dialog.txtTaskCheckInterval->text(), "15");
    EXPECT_EQ(dialog.txtADOConnect->text(), DefaultConnectionString);
    dialog.txtUrl->setText(sim.baseUrl());
    // The default peak-list folder does not exist, and the scripted OK lets Save create it.
    boxes.answers = {{"doesn't exist, OK to create it?", platform::vbOK}};
    ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    // Values stored for the first time do not count as a change, so no restart is asked for.
    EXPECT_FALSE(ExitRequested);
    EXPECT_EQ(section().value("TaskCheckInterval"), "15");
}

// A new task database on the engine its connection string names, then used by the service.
class NewDatabase : public Preferences, public ::testing::WithParamInterface<testsupport::DbEngine> {};

TEST_P(NewDatabase, IsCreatedWithItsTablesAndTheServiceRunsOnIt) {
    QString connection;
    std::unique_ptr<platform::AdoConnection> admin;
    QString pgName;
    // The SQLite engine is reached through a Jet provider string that names a new file in the test
    // home.
    if (GetParam() == testsupport::DbEngine::Sqlite) {
        connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + home.file("New Tasks.mdb");
    } else {
        const QString adminString = qEnvironmentVariable("TAVREL_TEST_PG");
        if (adminString.isEmpty()) GTEST_SKIP() << "TAVREL_TEST_PG not set";
        const auto cs = platform::OleDbConnectionString::parse(adminString);
        // The process id is part of the name, so test runs at the same time use different
        // databases.
        pgName = QStringLiteral("tavrel_new_%1").arg(QCoreApplication::applicationPid());
        connection = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                         .arg(cs.dataSource(), pgName, cs.value("User ID"), cs.value("Password"));
        admin = std::make_unique<platform::AdoConnection>();
        admin->open(adminString);
        // Any database left by an earlier run is dropped first, so Save finds none and offers a
        // new one.
        admin->execute("DROP DATABASE IF EXISTS " + pgName);
    }
    {
        frmPreferences dialog;
        dialog.txtADOConnect->setText(connection);
        // The answer OK to the question lets Save create the database.
        boxes.answers = {{"Create new database using the connection settings?", platform::vbOK}};
        ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    }
    EXPECT_TRUE(boxes.saw("Create new database using the connection settings?"));
    EXPECT_EQ(section().value("ADOConnect"), connection);
    {
        platform::AdoConnection c;
        c.open(connection);
        // The new database holds the tasks, files and results tables.
        for (const char* table : {"Sorvex_Tavrel_Tasks", "Sorvex_Tavrel_Files", "Sorvex_Tavrel_Results"})
            EXPECT_TRUE(c.tableExists(table)) << table;
    }
    // Runs only when the service binary is built. It starts the service in the foreground, reads
    // its merged output for up to 20 seconds until "Connected to" appears, then ends it.
    if (QFileInfo::exists(testsupport::binPath("TavrelService"))) {
        QProcess service;
        service.setProcessChannelMode(QProcess::MergedChannels);
        service.start(testsupport::binPath("TavrelService"), {"-debug"});
        ASSERT_TRUE(service.waitForStarted());
        QByteArray out;
        const bool connected = testsupport::waitUntil([&] {
            out += service.readAll();
            return out.contains("Connected to");
        }, 20000);
        service.terminate();
        service.waitForFinished(10000);
        EXPECT_TRUE(connected) << out.toStdString();
        // The service must not have logged an error line while connecting.
        EXPECT_FALSE(out.contains("Error,")) << out.toStdString();
    }
    // FORCE drops the database even while connections to it remain open.
    if (admin) admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
}

TAVREL_ON_BOTH_ENGINES(NewDatabase);

// The string's TLS keys hold for the connection that makes the database too:
// a server that cannot give the TLS the string requires gets no new database.
TEST_F(Preferences, ANewPostgresDatabaseIsMadeOnlyOverTheConnectionTheStringAsksFor) {
    const QString adminString = qEnvironmentVariable("TAVREL_TEST_PG");
    if (adminString.isEmpty()) GTEST_SKIP() << "TAVREL_TEST_PG not set";
    const auto cs = platform::OleDbConnectionString::parse(adminString);
    const QString name = QStringLiteral("tavrel_tls_%1").arg(QCoreApplication::applicationPid());
    const QString plain = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
                              .arg(cs.dataSource(), name, cs.value("User ID"), cs.value("Password"));
    platform::AdoConnection admin;
    admin.open(adminString);
    // No database of this name may exist before the test.
    admin.execute("DROP DATABASE IF EXISTS " + name);
    {
        // The test server offers no TLS at all.
        frmPreferences dialog;
        // The string requires TLS, which the test server cannot give, so the connection that would
        // create the database fails.
        dialog.txtADOConnect->setText(plain + ";sslmode=require");
        boxes.answers = {{"Create new database using the connection settings?", platform::vbOK}};
        EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
    }
    EXPECT_TRUE(boxes.saw("SSL was required")) << boxes.all().toStdString();
    platform::AdoConnection made;
    // Opening without TLS still fails, which shows that no database was created over a plain
    // connection.
    EXPECT_THROW(made.open(plain), platform::Error) << "the database was made over a plain connection";
    made.close();
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

// Only a server that answered that the database is not there (or a database
// without task tables) is offered a new one; any other failure is shown.
TEST_F(Preferences, ADatabaseThatCannotBeReachedIsShownItsErrorAndNotOfferedANewOne) {
    const QString adminString = qEnvironmentVariable("TAVREL_TEST_PG");
    if (adminString.isEmpty()) GTEST_SKIP() << "TAVREL_TEST_PG not set";
    const auto admin = platform::OleDbConnectionString::parse(adminString);
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        // The probe closes when the block ends, so closedPort is a port that nothing listens on.
        closedPort = probe.serverPort();
    }
    const QString closedServer = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    struct Case {
        const char* name;
        QString connection;
        // A part of the error text, such as the address or the role name, must appear in a box.
        QString shown;  // part of the error shown
    } cases[] = {
        {"no server at the address",
         "Provider=PostgreSQL;Data Source=" + closedServer + ";Initial Catalog=tavrel;User ID=u;Password=pg-secret",
         closedServer},
        {"an account the server refuses",
         "Provider=PostgreSQL;Data Source=" + admin.dataSource() +
             ";Initial Catalog=tavrel_absent;User ID=tavrel_no_such_role;Password=pg-secret",
         "tavrel_no_such_role"},
    };
    const auto before = section();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        frmPreferences dialog;
        dialog.txtADOConnect->setText(c.connection);
        EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
        // Neither failure is a server saying the database is missing, so no new database is
        // offered.
        EXPECT_FALSE(boxes.saw("Create new database")) << boxes.all().toStdString();
        EXPECT_TRUE(boxes.saw(c.shown)) << boxes.all().toStdString();
        // The password from the connection string never appears in a box.
        EXPECT_FALSE(boxes.saw("pg-secret"));
        EXPECT_EQ(section(), before);
    }
}

// The connection-string box shows a password as the message boxes do; what
// Save stores keeps the real one, also when the rest of the text was edited.
TEST_F(Preferences, TheConnectionStringBoxMasksItsPassword) {
    // The stored connection string gets a password that the box must hide.
    const QString withPassword = connectionString() + ";Password=s3cret";
    saveSetting("ADOConnect", withPassword);
    {
        frmPreferences dialog;
        EXPECT_FALSE(dialog.txtADOConnect->text().contains("s3cret")) << dialog.txtADOConnect->text().toStdString();
        // The password is shown as "***".
        EXPECT_TRUE(dialog.txtADOConnect->text().contains("Password=***"));
        ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
        // Save puts the real password back in place of the mask, so the stored string is the one
        // saved before.
        EXPECT_EQ(section().value("ADOConnect"), withPassword);
        EXPECT_FALSE(ExitRequested);
    }
    frmPreferences dialog;
    // The user edits the masked text. Save must still store the real password, followed by the
    // added key.
    dialog.txtADOConnect->setText(dialog.txtADOConnect->text() + ";Mode=Read|Write");
    ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    EXPECT_EQ(section().value("ADOConnect"), withPassword + ";Mode=Read|Write");
}

// "Change ..." starts from what the box shows, typed keys included, and OK
// gives back every key the dialog does not show; the stored password stays
// behind its mask.
TEST_F(Preferences, ChangeStartsFromTheTypedConnectionStringAndKeepsItsOtherKeys) {
    saveSetting("ADOConnect", "Provider=PostgreSQL;Data Source=db.lab:5432;Initial Catalog=tavrel;User ID=lab;"
                              "Password=s3cret");
    frmPreferences dialog;
    // The text in the box, with its masked password, gets a new host and port plus two keys that
    // the connection dialog does not show.
    const QString typed = dialog.txtADOConnect->text().replace("db.lab:5432", "db2.lab:5433") +
                          ";sslmode=prefer;connect_timeout=5";
    dialog.txtADOConnect->setText(typed);
    QString hostShown, passwordShown;
    // This runs once the connection dialog's modal loop has started. It reads what the dialog
    // shows, changes the user and accepts.
    QTimer::singleShot(0, [&] {
        auto* link = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(link);
        hostShown = link->findChild<QLineEdit*>("txtHost")->text();
        passwordShown = link->findChild<QLineEdit*>("txtPassword")->text();
        link->findChild<QLineEdit*>("txtUser")->setText("lab2");
        link->accept();
    });
    // Blocks until the connection dialog is accepted by the timer callback above.
    dialog.frmPreferences_cmdADODialog_Click();
    EXPECT_EQ(hostShown, "db2.lab:5433") << "the dialog opens on what the box shows";
    EXPECT_EQ(passwordShown, "s3cret") << "the stored password, not its mask";
    // The box shows the mask again, and the typed keys the dialog does not show come after the
    // password.
    EXPECT_EQ(dialog.txtADOConnect->text(), "Provider=PostgreSQL;Data Source=db2.lab:5433;Initial Catalog=tavrel;"
                                            "User ID=lab2;Password=***;sslmode=prefer;connect_timeout=5");
    // DialogConnectionString holds the same string with the real password, and Save stores that
    // string.
    EXPECT_EQ(dialog.DialogConnectionString, "Provider=PostgreSQL;Data Source=db2.lab:5433;Initial Catalog=tavrel;"
                                             "User ID=lab2;Password=s3cret;sslmode=prefer;connect_timeout=5");
    EXPECT_FALSE(dialog.txtADOConnect->text().contains("s3cret"));
}

TEST_F(Preferences, ANewSearchServerLoginIsTriedInFullBeforeItIsStored) {
    ASSERT_TRUE(sim.reload(R"({"security": true, "users": [{"name": "bob", "password": "right", "id": 5}]})"));
    const auto before = section();
    {
        frmPreferences dialog;
        dialog.txtSorvexUserName->setText("bob");
        dialog.txtSorvexPassword->setText("wrong");
        EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
        EXPECT_EQ(section(), before);
        // The refused password must not be repeated in any box.
        EXPECT_FALSE(boxes.all().contains("wrong")) << boxes.all().toStdString();
    }
    // The log is cleared, so only the requests of the successful Save are checked.
    sim.clearLog();
    boxes.texts.clear();
    frmPreferences dialog;
    dialog.txtSorvexUserName->setText("bob");
    dialog.txtSorvexPassword->setText("right");
    ASSERT_TRUE(dialog.frmPreferences_cmdSave_Click()) << boxes.all().toStdString();
    const QString asked = sim.targets().join(' ');
    // The check of the new login runs every step: login, permission, error query, task id and
    // parameters. The login comes before the parameters.
    for (const char* step : {"action=login", "action=ispermitted", "ms-geterror.exe?1", "create_task_id", "get_params.pl"})
        EXPECT_TRUE(asked.contains(step)) << step << "\n" << asked.toStdString();
    EXPECT_LT(asked.indexOf("action=login"), asked.indexOf("get_params.pl"));
    EXPECT_EQ(section().value("SorvexUserName"), "bob");
    // A changed stored login asks for a restart.
    EXPECT_TRUE(ExitRequested);  // the stored login changed
}

// A server that accepts the connection and never answers: the dialog keeps
// being repainted, the wait names the address (never the query), it runs
// under the short time-out of an interactive check, and Cancel ends it with
// the message of a failed request, the dialog left open with the user's text.
TEST_F(Preferences, ASilentServerKeepsTheWindowPaintingAndCancelEndsTheWait) {
    // The server accepts connections but never reads or answers, so the request waits until it is
    // cancelled.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(silent.serverPort());
    // The global time-out is set long. The wait must use the shorter interactive time-out instead,
    // and the global must be 3600 again afterwards.
    TimeOut = 3600;
    RequestWaitDialog view(50);
    setRequestWaitView(&view);
    frmPreferences dialog;
    dialog.txtTimeout->setText("3600");
    dialog.txtUrl->setText(url);
    dialog.show();
    HungRequestWatch watch(&dialog);
    const bool saved = dialog.frmPreferences_cmdSave_Click();
    // The wait view is removed right after Save, so the global no longer points at the dialog on
    // the stack.
    setRequestWaitView(nullptr);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(watch.waitShown);
    EXPECT_GE(watch.paintsDuringWait, 3);
    EXPECT_EQ(watch.waitText.toStdString(), ("Waiting for an answer from " + url + "client.pl ...").toStdString());
    EXPECT_EQ(watch.timeOutInForce, kInteractiveRequestTimeoutSeconds);
    EXPECT_TRUE(boxes.saw("Error on HttpSendRequest: The operation was cancelled")) << boxes.all().toStdString();
    // Said as what it was: cancelled, no fault of the server's to check.
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts[0].startsWith("The wait for the Sorvex server at " + url.section('/', 0, 2) +
                                          " was cancelled.\r\n"))
        << boxes.all().toStdString();
    EXPECT_FALSE(boxes.saw("cannot be reached")) << boxes.all().toStdString();
    EXPECT_FALSE(boxes.saw("Check the server's address")) << boxes.all().toStdString();
    EXPECT_EQ(dialog.txtUrl->text(), url);
    // Nothing was stored, so the section still holds the simulator's address from SetUp.
    EXPECT_EQ(section().value("BaseUrl"), sim.baseUrl());  // nothing stored
    EXPECT_EQ(TimeOut, 3600);
}

// A new login is checked in several requests. One Cancel, in whichever of
// their waits it lands, ends the whole check: no other wait follows, no box
// says that a later request timed out or that the server cannot be reached,
// the dialog keeps the user's text and nothing is stored. The server either
// never answers, or holds back one request (every time it is asked) and
// answers the others.
TEST_F(Preferences, OneCancelEndsTheWholeCheckOfANewLogin) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString silentUrl = QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(silent.serverPort());
    const struct {
        const char* name;
        const char* held;  // "": the silent server
    } cases[] = {
        {"a silent server, the logout of the old login", ""},
        {"the permission of the new login", "action=ispermitted"},
        {"a document asked again after a quiet try", "client.pl?create_task_id"},
    };
    TimeOut = 3600;
    RequestWaitDialog view(50);
    setRequestWaitView(&view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty match string means the case uses the silent server instead of holding one
        // request in the simulator.
        const bool held = *c.held != 0;
        ASSERT_TRUE(sim.reload(R"({"security": true, "users": [{"name": "bob", "password": "right", "id": 5}],
                                   "faults": [{"match": ")" + QByteArray(c.held) + R"(", "hold": true}]})"));
        const QString url = held ? sim.baseUrl() : silentUrl;
        saveSetting("BaseUrl", url);
        BaseUrl = url;
        // A session id is set only for the silent server, so the logout of the old login is the
        // first request and the one that waits.
        ServerSessionID = held ? QString() : QStringLiteral("4711");  // the old login is logged out first
        boxes.texts.clear();
        const auto before = section();
        {
            frmPreferences dialog;
            dialog.txtSorvexUserName->setText("bob");
            dialog.txtSorvexPassword->setText("right");
            dialog.show();
            HungRequestWatch watch(&dialog);
            // Only the first wait is cancelled. Any wait after it would show in the watch or in
            // the boxes.
            watch.waitsToCancel = 1;  // the user cancels once, then waits
            EXPECT_FALSE(dialog.frmPreferences_cmdSave_Click());
            if (!held) {
                // Against the silent server, only the logout wait is seen.
                EXPECT_EQ(watch.waitTexts, QStringList{"Waiting for an answer from " + url + "login.pl ..."});
            }
            EXPECT_TRUE(watch.waitShown);
            // A cancel shows no box at all, not even one for a failed request.
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
            EXPECT_EQ(dialog.txtSorvexUserName->text(), "bob");
            EXPECT_EQ(section(), before);
            EXPECT_EQ(TimeOut, 3600);
        }
        // Held requests are released before the next case reloads the simulator.
        ASSERT_TRUE(sim.releaseHeld());
    }
    setRequestWaitView(nullptr);
}

// A database host that accepts and never answers: Save's check of the new
// connection keeps the dialog painting, its wait names the host and port,
// Cancel ends it as a failure of the check (said once, no second wait for the
// server's list of databases), and nothing is stored.
TEST_F(Preferences, ASilentDatabaseHostKeepsTheWindowPaintingAndCancelEndsTheCheck) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    RequestWaitDialog view(50);
    setRequestWaitView(&view);
    frmPreferences dialog;
    // The host accepts connections but never answers, so the connection check waits until it is
    // cancelled.
    dialog.txtADOConnect->setText("Provider=PostgreSQL;Data Source=" + address +
                                  ";Initial Catalog=tavrel;User ID=lab;Password=s3cret-pw");
    dialog.show();
    HungRequestWatch watch(&dialog);
    const bool saved = dialog.frmPreferences_cmdSave_Click();
    setRequestWaitView(nullptr);

    EXPECT_FALSE(saved);
    EXPECT_GE(watch.paintsDuringWait, 3);
    // Only one wait, naming the host and port, so no second wait for the server's list of
    // databases follows the cancel.
    EXPECT_EQ(watch.waitTexts, QStringList{"Waiting for the task database at " + address + " ..."});
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("The wait for the PostgreSQL database tavrel at " + address + " was cancelled"))
        << boxes.all().toStdString();
    // The password of the connection string appears in no box.
    EXPECT_FALSE(boxes.all().contains("s3cret-pw"));
    // The stored connection string is still the one from SetUp.
    EXPECT_EQ(section().value("ADOConnect"), connectionString());  // nothing stored
}
