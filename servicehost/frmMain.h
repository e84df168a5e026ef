#pragma once
// The service program's hidden main window: its load event is the whole
// start-up, its unload event the shut-down. It owns the polling timer, the
// service control listener, the tray window and icon, the one folder watcher
// of the monitor tasks and the maker of the steps each new job is given; the
// jobs live in JobCollection, each on its own timer.
#include "jobs/JobSteps.h"
#include "platform/FolderMark.h"
#include "platform/KernelLockFile.h"
#include "platform/ProgramFolder.h"
#include "servicehost/ServiceHeartbeat.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QDeadlineTimer>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QMenu;
class QAction;
class QSystemTrayIcon;

namespace platform {
class ServiceControlListener;
class WindowMessageListener;
}  // namespace platform

namespace tavrelsvc {

class FolderWatchHub;

inline const QString ServiceName = QStringLiteral("SorvexTavrelService");
inline const QString ServiceDisplayName = QStringLiteral("Sorvex Tavrel Service");
inline const QString ServiceWindowTitle = QStringLiteral("Sorvex Tavrel Service");
inline const QString ServiceWindowClass = QStringLiteral("ThunderRT6Main");
inline const QString PrivateMessageName = QStringLiteral("Sorvex Tavrel private message");
inline constexpr quint32 ServiceControlCheckNow = 128;
inline constexpr quint32 TrayCallbackMessage = 517;
inline constexpr qintptr TrayRightButtonDown = 516;

// How the program was asked to run.
enum class RunMode { Service, Debug, SysTray };

class frmMain : public QObject {
public:
    struct Options {
        RunMode mode = RunMode::Service;
        bool silent = false;
        // Listen for service control codes (stop, 128). Tests that run the
        // window in-process without a socket switch it off.
        bool listenForControls = true;
    };

    explicit frmMain(Options options, QObject* parent = nullptr);
    ~frmMain() override;

    // The start-up. False when it ended through the shut-down (another
    // instance, settings, database); the reason has been logged.
    bool Form_Load();
    // The shut-down; runs once, every step with its errors ignored.
    void Form_Unload();
    bool unloaded() const { return unloaded_; }
    // Called once the shut-down has run (main quits its event loop here).
    void setOnUnloaded(std::function<void()> f) { onUnloaded_ = std::move(f); }

    // The request poll: answers every request of this computer, in task order.
    void tmrRefresh_Timer();
    // A "Run" request: checks the task, answers it and files its job.
    bool frmMain_StartTask(qint32 taskUID);
    // Jobs for this computer's tasks left running or paused by an earlier run.
    void frmMain_RecoverTasks();
    // The steps each new job gets: the start-up sets the service's own; a
    // job made before it has the built-in ones.
    void setJobParts(JobPartsMaker makeParts) { jobParts_ = std::move(makeParts); }

    // Service control events.
    void frmMain_ServiceControlRequest(quint32 controlCode);
    void frmMain_ServiceStopRequest();

    // A stop (a signal or the stop control): ticks, the poll and every wait
    // stop where they are, a request in flight is cut short, and the
    // shut-down runs from the event loop.
    void requestStop();
    bool stopRequested() const { return stopRequested_; }

    // Tray: the hooked window's procedure, the right-press handler and "Exit".
    qintptr modSysTray_WindowProc(quint32 message, quintptr wParam, qintptr lParam);
    void SysTrayMouseEventHandler();
    void frmMain_mnuFileExit_Click();
    QMenu* mnuPopUp() const { return mnuPopUp_.get(); }

    QTimer& tmrRefresh() { return tmrRefresh_; }
    quint32 PrivateMessageId() const { return privateMessageId_; }

private:
    // The start-up's steps (frmMainStartUp.cpp).
    bool startUp();
    bool loadPreferences();
    bool pauseServingEvents(int ms);
    void lookForDefaultServer();
    // The instance lock and the computer's lock on the database (frmMainLocks.cpp).
    bool takeInstanceLock();
    bool markProgramFolder(QString* problem);
    bool takeComputerLock();
    void keepRuntimeFolder();
    void watchRuntimeFolder();
    // True when a request in flight is to be given up: after a stop, once
    // the shut-down's own logouts have had their moment.
    bool requestsCut() const;
    // A request of a task whose job waits for the server is answered once
    // that wait has returned: the poll looks again shortly.
    void pollAgainSoon();
    // The same after `ms`: the task database's pause after a refused write.
    void pollAgainAfter(qint64 ms);
    // The poll read the tasks table: a damage it met before is over.
    void noteTasksReadable();
    // A Run that failed its checks for want of the process's open files,
    // memory or threads: left in its row and looked at again (true).
    bool runWaitsForResources();
    static constexpr qint64 kResourceLookMs = 2000;
    void pollRequests(QSet<qint32>& passed);
    // The look at the running tasks, each TaskCheckInterval after the poll
    // (RunningTasksLook.cpp): rows a backup put back under the service.
    void lookAtRunningTasks();
    void takeUpRestoredTasks(const QHash<qint32, bool>& liveRows);
    void endDisownedJobs(const QHash<qint32, bool>& liveRows);
    // The task's row taken up as the start-up's recovery takes it: true
    // when it made a job (RecoverTasks.cpp).
    bool takeUpTaskRow(qint32 taskUID);
    // False while the task database cannot be reached (tried again here).
    bool taskDatabaseReady();
    // A database server's connection looked at every moment (PollRequests.cpp).
    void watchTaskDatabase();
    // The start-up's checks of the database (frmMainDatabaseChecks.cpp).
    bool databaseTests();
    // Adds what a database of an earlier release lacks, and says what it did.
    void upgradeTaskDatabase();
    // Which database and engine the service works, and a warning where its
    // file lies on a network file system.
    void connectionNotice();
    void hookTray();
    void stopJobs();

    Options options_;
    QTimer tmrRefresh_;
    QTimer pollAgain_;
    QTimer serverLook_;
    QTimer databaseWatch_;  // a lost server connection noticed, and opened again, within seconds  // the default server that did not answer at the start, asked again
    ServiceHeartbeat heartbeat_;  // this computer's row of the heartbeat table
    platform::KernelLockFile instanceLock_;
    platform::FolderMark instanceMark_;  // on the program folder: the one-service rule no member can move
    QString runtimePutAside_;  // another account's runtime folder this start put aside, for the event log
    platform::RuntimeFolderHold runtimeHold_;  // run/ as this start made it, to notice a rename
    std::unique_ptr<QFileSystemWatcher> runtimeWatch_;  // the program folder's names, for a rename of run/
    std::unique_ptr<platform::ServiceControlListener> control_;
    std::unique_ptr<platform::WindowMessageListener> window_;
    std::unique_ptr<QMenu> mnuPopUp_;
    QAction* mnuFileExit_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::shared_ptr<FolderWatchHub> folderWatch_;  // the watches of all monitor tasks
    JobPartsMaker jobParts_ = [] { return JobParts{}; };  // the steps of each new job
    quint32 privateMessageId_ = 0;
    bool defaultServerWaits_ = false;  // the default server did not answer at the start
    bool startedUp_ = false;  // the poll runs only once the jobs of the earlier run are taken up
    bool unloaded_ = false;
    bool stopRequested_ = false;
    std::optional<QDeadlineTimer> logoutWindow_;
    bool eventLogOpened_ = false;
    bool polling_ = false;  // a poll runs (a wait inside it serves events)
    bool looking_ = false;  // the look at the running tasks runs
    // The tasks this run has made a job for: a row of one that says running
    // again with no job is one the task database lost the service's writes of.
    QSet<qint32> tasksRun_;
    bool tasksUnreadable_ = false;  // the poll met a damaged page of the tasks table (said once)
    std::function<void()> onUnloaded_;
};

// The peak-list cache folder of a task: PeakListRoot, "/", the key, a blank
// and the label. Empty when common::peakListFolder refuses the label (it could
// lead out of PeakListRoot, cannot be a name, or is Null), so such a task
// never gets a folder outside the root.
QString PeakListCacheFolder(qint32 taskUID, const QVariant& taskLabel);

// What a job says when its task's row no longer holds it as running.
QString rowDisownsJob();

}  // namespace tavrelsvc
