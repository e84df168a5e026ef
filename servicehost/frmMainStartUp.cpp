// The start-up of the service program, in the order the service has always
// followed: event log, names, settings, the computer's lock, the database's
// checks, then the jobs of the earlier run and the request poll.
#include "servicehost/frmMain.h"

#include "common/Preferences.h"
#include "common/TaskDbConnection.h"
#include "jobs/FolderWatchHub.h"
#include "jobs/ImportStepsImpl.h"
#include "jobs/JobCollection.h"
#include "jobs/SearchStepsImpl.h"
#include "platform/AdoFileFaults.h"
#include "platform/AutomationPlugins.h"
#include "platform/Error.h"
#include "platform/PrivateFolder.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemNames.h"
#include "servicecore/EventLog.h"
#include "platform/InetWait.h"
#include "servicecore/Probes.h"
#include "servicecore/ServerFaults.h"
#include "servicecore/ServiceHttpGet.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServiceLoadPreferences.h"
#include "servicehost/ServiceSwitches.h"
#include "servicehost/StartUpEvents.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace common::preferencevalues;

namespace tavrelsvc {

using startup::kDashes;
using startup::kNone;

namespace {

// How often the start-up looks whether a side file planted beside the task
// database (a pipe as its write-ahead log, say) is gone.
constexpr int kSideFileLookMs = 2000;
// How often the start-up tries again a task database whose server is down.
constexpr int kDatabaseLookMs = 5000;
// The bounds of the pause between looks at a default server that did not
// answer at the start (its fault's growing pause lies between them).
constexpr qint64 kServerLookMinMs = 200;
constexpr qint64 kServerLookMaxMs = 300000;


// The vendor components a site (or a test) gave the service as plug-ins;
// without any, the probes find every component missing.
void loadComponentPlugins() {
    const platform::AutomationPluginReport report = platform::loadAutomationPlugins();
    for (const QString& file : report.loaded)
        modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone, QStringLiteral("Loaded component plug-in ") + file);
    for (const QString& problem : report.problems)
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone, QStringLiteral("Cannot load component plug-in ") + problem);
}

}  // namespace

bool frmMain::startUp() {
    QDir::setCurrent(ProgramFolder);
    if (options_.mode == RunMode::SysTray) hookTray();

    if (!EventLogStream::open(ProgramFolder + QLatin1Char('/') + kEventLogFileName))
        throw platform::Error(platform::errnum::PathFileAccessError,
                              QStringLiteral("Path/File access error (") + kEventLogFileName + QLatin1Char(')'));
    eventLogOpened_ = true;
    modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone, kDashes + QStringLiteral(" Sorvex Tavrel Service Start Up ") + kDashes);
    modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone, serviceVersionText());
    if (!runtimePutAside_.isEmpty())
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                QStringLiteral("The folder %1 was not the service's: it is put aside as %2 and the "
                                               "service made its own")
                                    .arg(platform::runtimeFolder(ProgramFolder), runtimePutAside_));

    LocalUserName = platform::userName();
    LocalComputerName = platform::computerName();
    // The extractor's workspaces are emptied before use: never in the shared
    // temporary folder, where another account could plant a link.
    QString tempProblem;
    TempFolder = platform::serviceTempFolder(ProgramFolder, &tempProblem);
    if (TempFolder.isEmpty())
        throw platform::Error(platform::errnum::PathFileAccessError,
                              QStringLiteral("Path/File access error (") + tempProblem + QLatin1Char(')'));
    DefaultConnectionString = common::defaultConnectionString(ProgramFolder);

    if (!loadPreferences() || stopRequested_) return false;
    if (!takeComputerLock() || stopRequested_) return false;
    if (!databaseTests() || stopRequested_) return false;

    ShuttingDown = false;
    // From here on the clients see this service at work.
    heartbeat_.start();
    loadComponentPlugins();
    SciexLibraryAvailable = modGlobal_ProbeSciexLibrary();
    DataExplorerAvailable = modGlobal_ProbeDataExplorer();
    QuellmarkAvailable = modGlobal_ProbeQuellmark();
    TS2SorvexAvailable = modGlobal_ProbeTS2Sorvex();

    connectionNotice();

    // Every job of this run gets the real steps; one folder watcher serves
    // every monitor task.
    folderWatch_ = std::make_shared<FolderWatchHub>();
    const auto importSteps = std::make_shared<JobImportStepsImpl>(WatchOptions::sharing(folderWatch_));
    jobParts_ = [importSteps] { return JobParts{makeSearchSteps(), importSteps->forAnotherJob()}; };
    NextJobIndex = 1;
    JobCollection.clear();
    frmMain_RecoverTasks();

    // The loader already puts a value of 0 or less back to its default.
    const int seconds = TaskCheckInterval > 0 ? TaskCheckInterval : 60;
    tmrRefresh_.setInterval(seconds * 1000);
    tmrRefresh_.start();
    databaseWatch_.start();
    // What was asked while the service was down or starting (its wake-up
    // found no poll to run) is answered now, not a TaskCheckInterval later.
    startedUp_ = true;
    QTimer::singleShot(0, this, [this] { tmrRefresh_Timer(); });
    if (defaultServerWaits_)
        serverLook_.start(int(std::clamp<qint64>(serverHoldOffMs(BaseUrl), kServerLookMinMs, kServerLookMaxMs)));
    return true;
}

// A pipe, a link or a folder planted beside the task database file (as its
// write-ahead log, shared index or journal) keeps the engine from the file
// until someone removes it. Where no service manager restarts the service
// (a hand-started or -debug one), ending would leave the tasks unrun after
// the mend: the start-up waits for it instead, named once (the failed load
// said what and where), and goes on by itself once it is gone.
//
// A task database whose server is down at the start (not started yet, being
// restarted, out of reach) is waited for too, as a running service waits for
// a lost connection: where nothing restarts the service, ending would leave
// every task unrun once the server is back. The failed load says it once,
// the wait once, and its end once.
bool frmMain::loadPreferences() {
    StartLoadState state;
    for (StartLoad load; (load = loadPreferencesAtStart(state)) != StartLoad::Loaded;) {
        if (stopRequested_) return false;
        if (load == StartLoad::DatabaseServerDown) {
            if (!state.databaseWaitSaid)
                modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                        QStringLiteral("The service waits for its task database and starts once it "
                                                       "connects; it tries again every %1 seconds (")
                                                .arg(kDatabaseLookMs / 1000) +
                                            common::describeTaskDatabase(ADOConnect) + QLatin1Char(')'));
            state.databaseWaitSaid = true;
            if (!pauseServingEvents(kDatabaseLookMs)) return false;
            continue;
        }
        if (platform::sqliteSideFileProblemOf(ADOConnect).isEmpty()) return false;
        while (!platform::sqliteSideFileProblemOf(ADOConnect).isEmpty())
            if (!pauseServingEvents(kSideFileLookMs)) return false;
        modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone,
                                QStringLiteral("The side file beside the task database is gone; the service "
                                               "connects again (") +
                                    common::describeTaskDatabase(ADOConnect) + QLatin1Char(')'));
    }
    if (state.databaseWaitSaid)
        modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone,
                                QStringLiteral("The task database answers; the service starts (") +
                                    common::describeTaskDatabase(ADOConnect) + QLatin1Char(')'));
    defaultServerWaits_ = state.serverWaits;
    return true;
}

// The default server did not answer at the start: it is asked again at the
// pause its fault has grown to, so that its return is said (ServerFaults.h)
// even while no task asks it; a task that asks meanwhile finds the same fault.
void frmMain::lookForDefaultServer() {
    if (ShuttingDown || !defaultServerWaits_) return;
    platform::runBesideRequests([self = QPointer<frmMain>(this)] {
        QByteArray ignored;
        const bool answered = modGlobal_HttpGet(BaseUrl + QStringLiteral("client.pl?version"), true, ignored);
        if (!self || ShuttingDown) return;
        self->defaultServerWaits_ = !answered;
        if (!answered)
            self->serverLook_.start(int(std::clamp<qint64>(serverHoldOffMs(BaseUrl), kServerLookMinMs, kServerLookMaxMs)));
    });
}

// Serves the control socket (a stop, a query) for `ms`; false once a stop was asked.
bool frmMain::pauseServingEvents(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!stopRequested_ && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(int(std::clamp<qint64>(deadline.remainingTime(), 1, 200)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !stopRequested_;
}

}  // namespace tavrelsvc
