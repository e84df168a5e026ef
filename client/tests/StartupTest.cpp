// Start-up against the simulated server in a private program folder, every
// box and the preferences dialog answered by the test.
#include "ClientFixture.h"
#include "WaitWatch.h"

#include "client/StartupSequence.h"
#include "client/frmMain.h"
#include "client/frmPreferences.h"
#include "clientcore/ClientHttpGet.h"
#include "clientcore/RequestWait.h"
#include "clientcore/ServerDocuments.h"
#include "common/Settings.h"
#include "clientcore/TaskDatabase.h"
#include "clientcore/forms/RequestWaitDialog.h"
#include "platform/AdoRecordset.h"
#include "common/EventLogLine.h"
#include "common/ServiceCommands.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceManager.h"
#include "platform/RegistryApi.h"
#include "platform/testsupport/PreviousRelease.h"
#include "platform/testsupport/TestDatabase.h"
#include "platform/testsupport/TestSupport.h"
#include "status/forms/StatusPage.h"

#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace common::preferencevalues;

using namespace tavrel;

namespace {

class Startup : public ClientFixture {
protected:
    // Runs start-up; the dialog answers with `dialog` (default: Cancel) and
    // records the page it was shown on.
    bool run(QStringList arguments = {QString(), QStringLiteral("-debug")}) {
        window = std::make_unique<frmMain>();
        StartupSequence startup(*window);
        startup.setArguments(arguments);
        if (!serviceProgram.isEmpty()) startup.setServiceProgram(serviceProgram);
        startup.setSystemTray([this] { return systemTray; });
        startup.setPreferencesDialog([this](int page) {
            pages.append(page);
            PreferencesCancelled = true;
            if (dialog) dialog(page);
        });
        return startup.frmMain_Form_Load();
    }


    std::unique_ptr<frmMain> window;
    QList<int> pages;
    std::function<void(int)> dialog;
    QString serviceProgram = QStringLiteral("/nonexistent/TavrelService");
    bool systemTray = true;
};

}  // namespace

TEST_F(Startup, AWorkingSetupShowsTheWindowOnItsFirstTabWithTheRefreshRunning) {
    workingSetup();
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->startupCompleted());
    EXPECT_EQ(window->tabMain->currentIndex(), frmMain::TabStatus);
    EXPECT_TRUE(window->tmrRefresh.isActive());
    EXPECT_EQ(window->tmrRefresh.interval(), 60000);
    EXPECT_EQ(window->tmrJob[0].interval(), 100);
    EXPECT_FALSE(window->tmrJob[0].isActive());
    EXPECT_TRUE(TasksRecordset.isOpen());
    EXPECT_TRUE(QFileInfo::exists(home.file("default.par")));
    EXPECT_TRUE(QFileInfo::exists(home.file("server.dat")));
    EXPECT_TRUE(QFileInfo(home.file("qpl")).isDir());
    EXPECT_FALSE(ServerVersion.isEmpty());
    // The client reads the service's event log; it never makes one.
    EXPECT_FALSE(QFileInfo::exists(home.file("Sorvex_Tavrel_Event_Log.csv")));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == "frmSplash");
}

// The window comes back on the tab it was closed on; a stored tab that no
// longer exists gives the status tab.
TEST_F(Startup, TheTabTheWindowWasClosedOnIsShownAgain) {
    workingSetup();
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    window->tabMain->setCurrentIndex(frmMain::TabTaskEditor);
    window->close();
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_EQ(window->tabMain->currentIndex(), frmMain::TabTaskEditor);
    saveSetting("FormTab", "9");
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_EQ(window->tabMain->currentIndex(), frmMain::TabStatus);
}

// In a program folder its group shares, the peak-list root the start-up
// makes is the group's (2770) whatever this user's umask: the service and the
// lab's other users write below it.
TEST_F(Startup, ThePeakListRootItMakesInASharedFolderIsTheGroupsWhateverTheUmask) {
    workingSetup();
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 02770), 0);
    const mode_t savedMask = ::umask(022);
    const bool started = run();
    ::umask(savedMask);
    ASSERT_TRUE(started) << boxes.all().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(home.file("qpl")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02770u) << std::oct << (st.st_mode & 07777);
}

// A fresh installation has no "default.par": the one start-up writes opens
// without a warning on the server it fetched the parameters of.
TEST_F(Startup, ANewDefaultParameterSetOpensWithoutAWarning) {
    workingSetup();
    ASSERT_TRUE(QFile::remove(home.file("default.par")));
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    EXPECT_TRUE(testsupport::readFile(home.file("default.par")).contains("\r\nDB=SwissProt\r\n"));
}

TEST_F(Startup, WithoutSettingsThePreferencesDialogOpensOnItsFirstPage) {
    window = std::make_unique<frmMain>();
    StartupSequence startup(*window);
    startup.setArguments({QString(), QStringLiteral("-debug")});
    int shownPage = -1;
    // The real dialog: seen on its page, then cancelled.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* prefs = qobject_cast<frmPreferences*>(QApplication::activeModalWidget());
        if (!prefs) return;
        shownPage = prefs->tabPreferences->currentIndex();
        prefs->cmdCancel->click();
    });
    poll.start(20);
    EXPECT_FALSE(startup.frmMain_Form_Load());
    EXPECT_EQ(shownPage, 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(TaskDbConnection.isOpen());
}

struct FailureCase {
    const char* name;
    QByteArray scenario;
    std::function<void(ClientFixture&)> prepare;
    QList<int> pages;      // the dialog's pages, in order (each answered with Cancel)
    QStringList messages;  // parts of the boxes shown
};

const FailureCase kFailures[] = {
    {"BadConnectionString", "{}",
     [](ClientFixture& t) { t.saveSetting("ADOConnect", "Provider=NoSuchEngine;Data Source=x"); }, {2},
     {"Problem connecting to task database"}},
    {"ForeignDatabase", "{}",
     [](ClientFixture& t) {
         platform::AdoConnection c;
         c.open(t.connectionString());
         c.execute("ALTER TABLE Sorvex_Tavrel_Tasks ADD COLUMN gkr_user_name TEXT");
     },
     {2}, {"Cannot retrieve data from current task database.", "(Error number 3E9)", "Sorvex Ostrane"}},
    {"NoParameterDocumentNoneCached", R"({"faults": [{"match": "get_params.pl", "status": 500}]})", {}, {0},
     {"Cannot retrieve search parameters from ", "You must enter a valid Sorvex server URL",
      "Cannot continue without search parameters from Sorvex server"}},
    {"OldServer", R"({"createTaskIdReply": "taskid=0\nactionstring=x"})", {}, {0},
     {"The chosen server appears to be an earlier version.",
      "Cannot continue. Sorvex server must be version 2.1, (or version 2.0 with new client.pl script)."}},
    {"PeakListRootCannotBeMade", "{}",
     [](ClientFixture& t) {
         testsupport::writeFile(t.home.file("afile"), "x");
         t.saveSetting("PeakListRoot", t.home.file("afile") + "/qpl");
     },
     {}, {"Unable to create required directory "}},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public Startup, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsItsMessageAndThePageToMendItThenEnds) {
    const FailureCase& c = GetParam();
    workingSetup(c.scenario);
    if (c.prepare) c.prepare(*this);
    EXPECT_FALSE(run());
    EXPECT_EQ(pages, c.pages);
    for (const QString& m : c.messages)
        EXPECT_TRUE(boxes.saw(m)) << m.toStdString() << "\n" << boxes.all().toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->tmrRefresh.isActive());
}

INSTANTIATE_TEST_SUITE_P(Branches, StartupFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, AnOldDatabaseIsUpgradedWhenTheUserAgreesAndRefusedOtherwise) {
    workingSetup();
    {
        // The table names of a very old release: only the copying upgrade takes them.
        platform::AdoConnection c;
        c.open(connectionString());
        for (const char* table : {"Tasks", "Files", "Results"})
            c.execute(QStringLiteral("ALTER TABLE Sorvex_Tavrel_%1 RENAME TO %2")
                          .arg(table, QString(table) == "Tasks" ? "Task" : table));
    }
    boxes.answers = {{"must be updated", platform::vbCancel}};
    EXPECT_FALSE(run());
    EXPECT_TRUE(boxes.saw("Task database is from an earlier version of Sorvex Tavrel and must be updated.\r\n"
                          "If the database contains valuable information, you should press cancel\r\n"
                          "and make a backup before proceeding"))
        << boxes.all().toStdString();
    common::ProgramTaskDatabase.close();

    boxes.texts.clear();
    ASSERT_TRUE(run()) << boxes.all().toStdString();  // the question answered OK
    EXPECT_TRUE(boxes.saw("must be updated"));
    EXPECT_TRUE(TasksRecordset.hasField("filter_fields"));
}

// A database the previous release made lacks only what additions give it:
// the client starts on it without a question, and it is current afterwards.
TEST_F(Startup, ADatabaseOfThePreviousReleaseIsBroughtUpToDateWithoutAQuestion) {
    workingSetup();
    QFile::remove(home.file("TaskDB.mdb"));
    platform::AdoConnection::createDatabase(connectionString());
    {
        platform::AdoConnection c;
        c.open(connectionString());
        testsupport::makePreviousReleaseTables(c);
    }
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    EXPECT_TRUE(TasksRecordset.hasField("status_note"));
}

TEST_F(Startup, AServerWithoutParametersButACachedCopyContinuesOffLine) {
    workingSetup(R"({"faults": [{"match": "get_params.pl", "status": 500}]})");
    testsupport::writeFile(home.file("server.dat"), "\"[DB]\r\nSwissProt\r\n\r\n[CLE]\r\nTrypsin\r\n\r\n[MODS]\r\n\"\r\n");
    boxes.answers = {{"Change Sorvex server URL?", platform::vbNo}};
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.saw("Cannot retrieve search parameters from " + sim.baseUrl() + "get_params.pl\r\nChange Sorvex server URL?"));
    // No in that one question is the choice to go on off-line: not said again.
    EXPECT_FALSE(boxes.saw("Continuing off-line")) << boxes.all().toStdString();
    EXPECT_TRUE(pages.isEmpty());
    // Off-line: the version is not asked.
    EXPECT_FALSE(sim.targets().join(' ').contains("create_task_id"));
    EXPECT_TRUE(window->isVisible());
}

// A program folder on a disk that is full: the server answers, but its
// parameters cannot be kept. That is said as such (the file and the system's
// reason), once; start-up goes on with the server on-line (its version is
// asked) and the copy kept before stays whole.
TEST_F(Startup, AParameterCacheThatCannotBeWrittenIsSaidAsSuchAndStartUpGoesOnOnLine) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a small file system needs root";
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=2m,mode=0700", "tmpfs", home.path()});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    const auto unmount = qScopeGuard([&] {
        window.reset();
        common::ProgramTaskDatabase.close();
        QProcess::execute("umount", {"-l", home.path()});
    });
    workingSetup();
    ASSERT_TRUE(run()) << boxes.all().toStdString();  // an earlier run kept the parameters
    window.reset();
    common::ProgramTaskDatabase.close();
    const QByteArray cached = testsupport::readFile(home.file("server.dat"));
    ASSERT_FALSE(cached.isEmpty());
    sim.clearLog();
    // The database's side files exist before the disk fills, as a running lab's do.
    platform::AdoConnection keptOpen;
    keptOpen.open(connectionString());
    QSqlQuery warm = keptOpen.query("SELECT COUNT(*) FROM Sorvex_Tavrel_Tasks");
    ASSERT_TRUE(warm.next());
    {
        QFile filler(home.file("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts[0].startsWith("The search parameters of the Sorvex server could not be kept in " +
                                          home.file("server.dat") + ": "))
        << boxes.all().toStdString();
    EXPECT_TRUE(boxes.texts[0].contains("No space left on device")) << boxes.all().toStdString();
    EXPECT_FALSE(boxes.saw("Cannot retrieve search parameters"));
    EXPECT_FALSE(boxes.saw("Continuing off-line"));
    EXPECT_TRUE(sim.targets().join(' ').contains("create_task_id")) << "on-line: the version is asked";
    EXPECT_FALSE(ServerVersion.isEmpty());
    EXPECT_EQ(testsupport::readFile(home.file("server.dat")), cached) << "the copy kept before is whole";
    EXPECT_TRUE(window->isVisible());
}

// A server that does not answer at all is no reason to stop the client: with
// the cached document it goes on off-line; without one the dialog opens on
// the page that holds the address.
TEST_F(Startup, AnUnreachableServerContinuesOffLineOnTheCachedDocumentElseAsksForTheAddress) {
    workingSetup();
    const QString gone = QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(testsupport::closedLocalPort());
    saveSetting("BaseUrl", gone);
    EXPECT_FALSE(run());
    EXPECT_EQ(pages, QList<int>{0});
    EXPECT_TRUE(boxes.saw("Error on HttpSendRequest: ")) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.saw(gone)) << boxes.all().toStdString();
    common::ProgramTaskDatabase.close();

    boxes.texts.clear();
    pages.clear();
    testsupport::writeFile(home.file("server.dat"), "\"[DB]\r\nSwissProt\r\n\r\n[CLE]\r\nTrypsin\r\n\r\n[MODS]\r\n\"\r\n");
    boxes.answers = {{"Change Sorvex server URL?", platform::vbNo}};
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_TRUE(boxes.saw("No: go on off-line")) << boxes.all().toStdString();
    EXPECT_FALSE(boxes.saw("Continuing off-line")) << "said once: " << boxes.all().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->tmrRefresh.isActive()) << "the tasks are shown and refreshed";
}

// The search server down at start-up, with the parameters kept from the last
// time: one box says it, in words first (which address, what the user can
// do: the Preferences, or go on off-line), the interface's words last if at
// all; answered No, the client goes on off-line without another box.
TEST_F(Startup, AServerDownAtStartUpIsSaidInOneBox) {
    workingSetup();
    AccessType = 1;
    ASSERT_TRUE(modGlobal_GetServerParameters(sim.baseUrl())) << boxes.all().toStdString();  // kept last time
    const QString gone = QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(testsupport::closedLocalPort());
    saveSetting("BaseUrl", gone);
    boxes.answers = {{"Change Sorvex server URL?", platform::vbNo}};
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
    const QString said = boxes.texts[0];
    EXPECT_TRUE(said.startsWith("Cannot retrieve search parameters from " + gone + "get_params.pl")) << said.toStdString();
    EXPECT_TRUE(said.contains("Preferences")) << said.toStdString();
    EXPECT_TRUE(said.contains("off-line")) << said.toStdString();
    const qsizetype interfaceWords = said.indexOf("HttpSendRequest");
    EXPECT_TRUE(interfaceWords < 0 || interfaceWords > said.indexOf("off-line")) << said.toStdString();
    EXPECT_TRUE(said.contains("the service waits for the server and goes on")) << said.toStdString();
    EXPECT_FALSE(said.contains("will fail")) << said.toStdString();
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_TRUE(window->isVisible());
    // Off-line is said in the window while it lasts, in the service's terms,
    // and no longer once the server answers the client.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->lblServerState->isVisible());
    EXPECT_TRUE(window->lblServerState->text().startsWith("Off-line from Sorvex server " + gone))
        << window->lblServerState->text().toStdString();
    EXPECT_TRUE(window->lblServerState->text().contains("the service waits for the server and goes on"));
    BaseUrl = sim.baseUrl();
    QByteArray reply;
    ASSERT_TRUE(modGlobal_HttpGet(BaseUrl + "client.pl?version", true, reply));
    EXPECT_FALSE(window->lblServerState->isVisible()) << window->lblServerState->text().toStdString();
}

// Off-line also ends once the server answers a request of the client's that
// gives no document (a refusal is an answer too), or once the service's log
// says the server answers again: the next refresh clears it. A gateway's 5xx
// or another server's answer does not.
TEST_F(Startup, OffLineEndsOnAnyAnswerOfTheServerOrTheServicesWord) {
    workingSetup();
    AccessType = 1;
    ASSERT_TRUE(modGlobal_GetServerParameters(sim.baseUrl())) << boxes.all().toStdString();
    const quint16 port = testsupport::closedLocalPort();
    const QString gone = QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(port);
    struct Case {
        const char* name;
        std::function<void()> answer;
        bool ends;
    } cases[] = {
        {"a refusal of the server", [&] {
             BaseUrl = sim.baseUrl();
             QByteArray reply;
             modGlobal_HttpGet(BaseUrl + "no-such-page.pl", true, reply);
         }, true},
        {"the service's line for another server", [&] {
             logEvent(QStringLiteral("The Sorvex server at http://192.0.2.1:%1/ answers again (out of reach for 2 "
                                     "minutes)").arg(port));
         }, false},
        {"the service's line", [&] {
             logEvent(QStringLiteral("The Sorvex server at http://127.0.0.1:%1/ answers again (out of reach for 2 "
                                     "minutes)").arg(port));
         }, true},
        {"a task's line", [&] {
             logEvent(QStringLiteral("The Sorvex server at %1 takes the task's requests again").arg(gone));
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveSetting("BaseUrl", gone);
        boxes.answers = {{"Change Sorvex server URL?", platform::vbNo}};
        ASSERT_TRUE(run()) << boxes.all().toStdString();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->lblServerState->isVisible());
        c.answer();
        window->frmMain_RefreshStatus();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->lblServerState->isVisible(), !c.ends) << window->lblServerState->text().toStdString();
        common::ProgramTaskDatabase.close();
        window.reset();
    }
}

// Beside a foreground service that was never started, the "-debug" client
// says so once in its status line, no box, and the line stays the same.
TEST_F(Startup, ADebugClientWithoutItsServiceSaysSoOnce) {
    workingSetup();
    ASSERT_TRUE(run()) << boxes.all().toStdString();
    int changes = 0;
    QObject::connect(window->pageStatus, &StatusPage::serviceStateChanged, [&] { ++changes; });
    window->frmMain_RefreshStatus();
    QCoreApplication::processEvents();
    const QString line = window->lblServiceState->text();
    EXPECT_TRUE(line.startsWith("Sorvex Tavrel Service is not running: tasks wait for it. ")) << line.toStdString();
    for (int i = 0; i < 5; ++i) window->frmMain_RefreshStatus();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->lblServiceState->text(), line);
    EXPECT_LE(changes, 1);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
}

// A service that the manager starts but that ends again may have failed on
// its task database: Retry then shows that page of the preferences, as
// before; the question says why in words, no box before it.
TEST_F(Startup, AServiceThatStartsAndEndsAgainOffersThePreferencesOnRetry) {
    workingSetup();
    {
        platform::ScHandle scm, svc;
        ASSERT_EQ(platform::OpenSCManager(platform::SC_MANAGER_ALL_ACCESS, scm.out()), 0);
        ASSERT_EQ(platform::CreateService(scm.get(), ServiceName, ServiceWindowTitle, platform::SERVICE_ALL_ACCESS,
                                          platform::SERVICE_AUTO_START, "/bin/false", svc.out()),
                  0);
    }
    testsupport::FakeServiceManager manager;
    manager.setService("/bin/true", {});
    systemTray = false;
    TrayMessageId = 0;
    boxes.answers = {{"Choose Abort to to exit Sorvex Tavrel", platform::vbRetry},
                     {"Choose Abort to to exit Sorvex Tavrel", platform::vbIgnore}};
    ASSERT_TRUE(run({QString()})) << boxes.all().toStdString();
    EXPECT_EQ(pages, QList<int>{2});
    ASSERT_EQ(boxes.texts.size(), 2) << boxes.all().toStdString();
    for (const QString& box : boxes.texts) {
        EXPECT_TRUE(box.startsWith("Unable to start the Sorvex Tavrel Service: it did not come to run within "))
            << box.toStdString();
        EXPECT_TRUE(box.contains("  Choose Retry to verify Task database connection string and try again"))
            << box.toStdString();
    }
    common::ProgramTaskDatabase.close();
    window.reset();
}

TEST_F(Startup, AServiceThatCannotStartOffersAbortRetryAndIgnore) {
    struct Case {
        const char* name;
        QList<int> answers;  // to the Abort, Retry, Ignore question, in order
        QString trayProgram;
        bool shown;
        QList<int> pages;
        QString lastMessage;
    } cases[] = {
        {"Abort", {platform::vbAbort}, {}, false, {}, "Unable to start the Sorvex Tavrel Service"},
        // The service cannot be started by this computer's manager: Retry tries
        // again, the preferences would not help.
        {"Retry, then Abort", {platform::vbRetry, platform::vbAbort}, {}, false, {}, "Unable to start the Sorvex Tavrel Service"},
        {"Ignore, tray program missing", {platform::vbIgnore}, "/nonexistent/TavrelService", false, {},
         "Unable to start Sorvex Tavrel Service as system tray application"},
        // The tray program ends at once, so the first refresh finds no service and asks.
        {"Ignore, tray program starts", {platform::vbIgnore}, "/bin/true", true, {},
         "Sorvex Tavrel Service is not running. Try to start it?"},
    };
    workingSetup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        boxes.answers.clear();
        for (int a : c.answers) boxes.answers.append({"Choose Abort to to exit Sorvex Tavrel", a});
        boxes.answers.append({"Try to start it?", platform::vbNo});
        pages.clear();
        TrayMessageId = 0;
        if (!c.trayProgram.isEmpty()) serviceProgram = c.trayProgram;
        // No "-debug": the service is installed (not here: no program), started and woken.
        EXPECT_EQ(run({QString()}), c.shown) << boxes.all().toStdString();
        // The question comes beside the refresh, from the event loop.
        if (c.shown) testsupport::waitUntil([&] { return boxes.saw(c.lastMessage); }, 5000);
        EXPECT_EQ(pages, c.pages);
        ASSERT_FALSE(boxes.texts.isEmpty());
        EXPECT_TRUE(boxes.texts.last().contains(c.lastMessage)) << boxes.all().toStdString();
        EXPECT_TRUE(boxes.saw("  Choose Retry to try again once it is started\r\n  Choose "
                              "Ignore to run the Sorvex Tavrel service component on the desktop"));
        if (c.shown) {
            EXPECT_NE(TrayMessageId, 0u);
        }
        common::ProgramTaskDatabase.close();
        window.reset();
    }
}

// Ignore would run the service, and so every task of the computer, as this
// user: never in a folder other accounts write, and only where a tray can
// hold it. Where it may not, the question is asked once and Ignore goes on
// without the service: the window opens, its status line names the command
// that starts the service, and the refresh asks nothing more.
TEST_F(Startup, IgnoreWhereTheTrayServiceMayNotRunGoesOnWithoutIt) {
    workingSetup();
    const QString ran = home.file("tray-ran");
    serviceProgram = home.file("tray.sh");
    // The client may ask it to install the service first; only a tray start counts.
    testsupport::writeFile(serviceProgram, ("#!/bin/sh\n[ \"$1\" = -systray ] && echo \"$@\" > '" + ran + "'\nexit 0\n").toUtf8());
    QFile::setPermissions(serviceProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    struct Case {
        const char* name;
        QFile::Permissions folder;
        bool tray;
        QString line;
    } cases[] = {
        {"a folder other accounts write", own | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther, true,
         "Sorvex Tavrel Service is not running: tasks wait for it. Start it with: "},
        {"no system tray", own, false, "Sorvex Tavrel Service is not running: tasks wait for it. Start it with: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::setPermissions(home.path(), c.folder);
        systemTray = c.tray;
        boxes.texts.clear();
        boxes.answers = {{"Choose Abort to to exit Sorvex Tavrel", platform::vbIgnore}};
        TrayMessageId = 0;
        ASSERT_TRUE(run({QString()})) << boxes.all().toStdString();
        window->frmMain_RefreshStatus();
        const QStringList asked = boxes.texts.filter("Choose Abort to to exit Sorvex Tavrel");
        ASSERT_EQ(asked.size(), 1) << boxes.all().toStdString();
        EXPECT_TRUE(asked[0].endsWith("  Choose Ignore to go on without the service: tasks can be edited, and they run "
                                      "once it is started"))
            << qPrintable(asked[0]);
        EXPECT_FALSE(boxes.saw("Try to start it?")) << boxes.all().toStdString();
        EXPECT_EQ(window->lblServiceState->text(), c.line + common::administratorStartCommand(serviceProgram));
        EXPECT_EQ(TrayMessageId, 0u);
        EXPECT_FALSE(QFile::exists(ran)) << "the tray program was started";
        common::ProgramTaskDatabase.close();
        window.reset();
    }
    QFile::setPermissions(home.path(), own);
}

// With the service down and this computer unable to start it: one box at
// start-up, the reason and what to do above the question, and Enter (its
// default) goes on without the service: the window opens.
TEST_F(Startup, AServiceThatCannotStartIsOneBoxAndEnterGoesOn) {
    workingSetup();
    systemTray = false;
    TrayMessageId = 0;
    BoxesAnsweredByEnter enter;
    const bool shown = [&] {
        platform::MessageBoxHandlerGuard installed(&enter);
        return run({QString()});
    }();
    EXPECT_TRUE(shown) << qPrintable(enter.texts.join("\n---\n"));
    ASSERT_EQ(enter.texts.size(), 1) << qPrintable(enter.texts.join("\n---\n"));
    const QString& box = enter.texts[0];
    EXPECT_TRUE(box.startsWith("Unable to start the Sorvex Tavrel Service: ")) << qPrintable(box);
    EXPECT_TRUE(box.contains("  Choose Abort to to exit Sorvex Tavrel")) << qPrintable(box);
    EXPECT_EQ(enter.answers, QList<int>{platform::vbIgnore});
    if (!platform::serviceManagerRuns()) {
        // Root starts it by hand, with the line that does it, before the question.
        EXPECT_TRUE(box.contains(").\r\nStart it with this line:\r\n" + common::handStartCommand(serviceProgram) +
                                 "\r\n  Choose Abort"))
            << qPrintable(box);
        EXPECT_TRUE(box.contains("  Choose Retry to try again once it is started")) << qPrintable(box);
    }
    EXPECT_FALSE(box.contains("Failed to start")) << "no box of its own before the question: " << qPrintable(box);
    EXPECT_TRUE(pages.isEmpty());

    // The window's line names the start, read whole on a window 1,000 px
    // wide and copied whole from where it is shown.
    window->resize(1000, 700);
    window->show();
    QLabel* line = window->lblServiceState;
    const QString command = common::administratorStartCommand(serviceProgram);
    ASSERT_TRUE(testsupport::waitUntil([&] { return line->isVisible() && line->text().endsWith(command); }, 5000))
        << line->text().toStdString();
    QCoreApplication::processEvents();
    const QRect needed = line->fontMetrics().boundingRect(line->contentsRect(), Qt::TextWordWrap, line->text());
    EXPECT_LE(needed.height(), line->contentsRect().height()) << "its lines are all shown";
    EXPECT_LE(needed.width(), line->contentsRect().width()) << "no line is cut";
    line->setFocus();
    line->setSelection(0, int(line->text().size()));
    EXPECT_TRUE(line->selectedText().endsWith(command)) << line->selectedText().toStdString();
    EXPECT_TRUE(line->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    if (const char* pictures = std::getenv("TAVREL_TEST_PICTURES"))
        window->grab().save(QStringLiteral("%1/service-line.png").arg(pictures));
    common::ProgramTaskDatabase.close();
    window.reset();
}

TEST_F(Startup, TheServiceIsInstalledSilentlyAndStarted) {
    if (!QFileInfo::exists(testsupport::binPath("TavrelService"))) GTEST_SKIP() << "TavrelService is not built";
    workingSetup();
    serviceProgram = testsupport::binPath("TavrelService");
    // Started as the system's unit, by the service manager.
    testsupport::FakeServiceManager manager;
    manager.setService(serviceProgram, {"-service"});
    serviceWaitTiming() = {200, 20000, {}};
    ASSERT_TRUE(run({QString()})) << boxes.all().toStdString();
    EXPECT_TRUE(manager.calls().contains("start sorvex-tavrel-service.service"));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.all().toStdString();
    // Registered by "-install -silent", running, and it takes the wake-up.
    EXPECT_TRUE(common::modGlobal_GetSetting("", "", "ImagePath").isValid() ||
                testsupport::readFile(home.file("registry.hive")).contains("ImagePath"));
    EXPECT_TRUE(modGlobal_NotifyService(true));
    EXPECT_TRUE(modGlobal_StopService(true));
}

TEST_F(Startup, ASharedDatabaseWithoutTablesIsNeverUpgradedAndItsPasswordNeverShown) {
    const QString admin = qEnvironmentVariable("TAVREL_TEST_PG");
    if (admin.isEmpty()) GTEST_SKIP() << "TAVREL_TEST_PG not set";
    testsupport::TestDatabase empty(testsupport::DbEngine::Postgres);
    ASSERT_TRUE(empty.available());
    workingSetup();
    // The test server takes any password; this one must not reach a message.
    QString connection = empty.connectionString();
    connection.replace(QRegularExpression("Password=[^;]*"), "Password=s3cret-pw");
    saveSetting("ADOConnect", connection);
    boxes.answers = {{"requires updating", platform::vbCancel}};
    EXPECT_FALSE(run());
    EXPECT_TRUE(boxes.saw("The Sorvex Tavrel task database requires updating.")) << boxes.all().toStdString();
    EXPECT_TRUE(boxes.saw(" using the SQL script for "));
    EXPECT_FALSE(boxes.all().contains("s3cret-pw")) << boxes.all().toStdString();
    platform::AdoConnection c;
    c.open(connection);
    EXPECT_FALSE(c.tableExists("Sorvex_Tavrel_Tasks"));
}

// The database step against a PostgreSQL host that does not work: the
// start-up window keeps painting while it waits, the wait names the host and
// offers Cancel, and the message names the connection (never its password),
// says why in words and what to do; then the preferences open on its page.
TEST_F(Startup, TheDatabaseStepWaitsWithCancelAndSaysWhatToDo) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const struct {
        const char* name;
        quint16 port;
        const char* extra;
        bool cancel;
        const char* reason;
    } cases[] = {
        {"cancelled", silent.serverPort(), "", true, "The wait was cancelled."},
        {"no answer", silent.serverPort(), ";connect_timeout=2", false, "The server did not answer in time"},
        {"refused", testsupport::closedLocalPort(), "", false, "Nothing answers at that address"},
    };
    workingSetup();
    RequestWaitDialog view(50);
    setRequestWaitView(&view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = QStringLiteral("127.0.0.1:%1").arg(c.port);
        saveSetting("ADOConnect", "Provider=PostgreSQL;Data Source=" + address +
                                      ";Initial Catalog=tavrel;User ID=lab;Password=s3cret-pw" + c.extra);
        boxes.texts.clear();
        pages.clear();
        HungRequestWatch watch(QStringLiteral("frmSplash"));
        watch.cancel = c.cancel;
        EXPECT_FALSE(run());
        EXPECT_EQ(pages, QList<int>{2});
        if (c.port == silent.serverPort()) {
            EXPECT_GE(watch.paintsDuringWait, 3);
            EXPECT_EQ(watch.waitTexts, QStringList{"Waiting for the task database at " + address + " ..."});
        }
        ASSERT_EQ(boxes.texts.size(), 1) << boxes.all().toStdString();
        const QString& box = boxes.texts[0];
        EXPECT_TRUE(box.startsWith("Problem connecting to task database.\r\n\r\nThe task database is "))
            << box.toStdString();
        for (const QString& part : {QString("the PostgreSQL database tavrel on " + address + " as lab"),
                                    QString::fromLatin1(c.reason), QString("\"ADO connection\" of the Preferences"),
                                    QString("\"A shared task database on PostgreSQL\"")})
            EXPECT_TRUE(box.contains(part)) << part.toStdString() << "\n" << box.toStdString();
        EXPECT_FALSE(box.contains("s3cret-pw"));
        window.reset();
    }
    setRequestWaitView(nullptr);
}

// A Sorvex server that accepts and never answers: one Cancel in the wait
// ends the server's part of start-up, the question is asked once, and the
// client goes on off-line on the cached parameters, also when the user
// answers Yes and then leaves the preferences unchanged (where a Cancel of
// one check does not give up on the next).
TEST_F(Startup, OneCancelForASilentServerGoesOnOffLineOnTheCachedParameters) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/sorvex/cgi/").arg(silent.serverPort());
    workingSetup();
    AccessType = 1;
    ASSERT_TRUE(modGlobal_GetServerParameters(sim.baseUrl())) << boxes.all().toStdString();  // a whole cached copy
    saveSetting("BaseUrl", url);
    saveSetting("TimeOut", "3600");
    RequestWaitDialog view(50);
    setRequestWaitView(&view);
    const QString waitText = "Waiting for an answer from " + url + "client.pl ...";
    const struct {
        const char* name;
        int answer;
        QList<int> pages;
        QStringList waits;
    } cases[] = {{"No", platform::vbNo, {}, {waitText}}, {"Yes, then Cancel", platform::vbYes, {0}, {waitText, waitText}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.texts.clear();
        boxes.answers = {{"Change Sorvex server URL?", c.answer}};
        pages.clear();
        bool checkedAgain = false;
        dialog = [&](int) {
            QByteArray reply;
            modGlobal_HttpGet(url + "client.pl?version", true, reply);  // cancelled
            checkedAgain = modGlobal_HttpGet(sim.baseUrl() + "client.pl?version", true, reply);
        };
        HungRequestWatch watch(QStringLiteral("frmSplash"));
        ASSERT_TRUE(run()) << boxes.all().toStdString();
        EXPECT_EQ(watch.waitTexts, c.waits);
        EXPECT_EQ(checkedAgain, !c.pages.isEmpty());
        // One question; only a Yes whose preferences were left unchanged says off-line again.
        ASSERT_EQ(boxes.texts.size(), c.pages.isEmpty() ? 1 : 2) << boxes.all().toStdString();
        EXPECT_TRUE(boxes.texts[0].startsWith("Cannot retrieve search parameters from " + url +
                                              "get_params.pl\r\nChange Sorvex server URL?"))
            << boxes.all().toStdString();
        if (!c.pages.isEmpty()) {
            EXPECT_EQ(boxes.texts[1], "Continuing off-line from Sorvex server " + url +
                                          ": the search parameters are those kept from the last time. Tasks are "
                                          "stored and run as usual: the service waits for the server and goes on "
                                          "once it answers.");
        }
        EXPECT_EQ(pages, c.pages);
        EXPECT_TRUE(window->isVisible());
        common::ProgramTaskDatabase.close();
        window.reset();
    }
    setRequestWaitView(nullptr);
}
