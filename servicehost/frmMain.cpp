// The service program's life: the start-up's frame (the instance lock, the
// control socket, then startUp), the shut-down, and the service control's
// events. The start-up's steps, the locks and the database checks have files
// of their own (frmMainStartUp, frmMainLocks, frmMainDatabaseChecks).
#include "servicehost/frmMain.h"

#include "common/TaskDbConnection.h"
#include "jobs/FolderWatchHub.h"
#include "jobs/JobCollection.h"
#include "jobs/clsJob.h"
#include "platform/Error.h"
#include "platform/InetWait.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceControlListener.h"
#include "platform/SystemNames.h"
#include "platform/WindowMessages.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/ServiceHttpGet.h"
#include "servicecore/TaskDb.h"
#include "servicehost/StartUpEvents.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QSystemTrayIcon>

#include <algorithm>

namespace tavrelsvc {

using startup::kDashes;
using startup::kErrorEventId;
using startup::kNone;
using startup::startFailure;
using startup::systemEvent;

namespace {

// What the shut-down's logouts may take together, so a stop is done within
// two seconds even when the server hangs.
constexpr int kLogoutWindowMs = 800;
// How soon the poll looks again at a request it held back.
constexpr int kPollAgainMs = 250;
// How often an idle server connection is looked at, and a lost one tried
// again: a restart of a second keeps the service off its database for
// seconds.
constexpr int kDatabaseWatchMs = 2000;

// A member of the program folder's group reaches the control socket (to wake
// the service), but the lab's service is stopped by its administrator.
void logRefusedStop(const platform::ChannelPeer& peer) {
    const QString account = peer.known ? platform::accountName(peer.uid) : QStringLiteral("unknown");
    const QString message =
        QStringLiteral("A stop request on the control socket was refused: it came from the account %1 (user id %2, "
                       "process %3); only the service's own account (%4) and root stop the service")
            .arg(account, peer.known ? QString::number(peer.uid) : QStringLiteral("?"),
                 peer.known ? QString::number(peer.pid) : QStringLiteral("?"), platform::userName());
    systemEvent(2, kErrorEventId, message);
    try {
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone, message);
    } catch (...) {
    }
}

}  // namespace

frmMain::frmMain(Options options, QObject* parent) : QObject(parent), options_(options) {
    tmrRefresh_.setObjectName(QStringLiteral("tmrRefresh"));
    // The requests, then the look at the running tasks (only here: a
    // client's wake-up costs the poll alone).
    connect(&tmrRefresh_, &QTimer::timeout, this, [this] {
        tmrRefresh_Timer();
        lookAtRunningTasks();
    });
    pollAgain_.setSingleShot(true);
    pollAgain_.setInterval(kPollAgainMs);
    connect(&pollAgain_, &QTimer::timeout, this, [this] { tmrRefresh_Timer(); });
    databaseWatch_.setInterval(kDatabaseWatchMs);
    connect(&databaseWatch_, &QTimer::timeout, this, [this] { watchTaskDatabase(); });
    serverLook_.setSingleShot(true);
    connect(&serverLook_, &QTimer::timeout, this, [this] { lookForDefaultServer(); });
}

frmMain::~frmMain() { Form_Unload(); }

bool frmMain::Form_Load() {
    // Nothing polls before the database has passed its tests.
    ShuttingDown = true;
    ProgramFolder = platform::resolveProgramFolder();
    if (!takeInstanceLock()) {
        Form_Unload();
        return false;
    }
    // A server that does not answer never keeps the service from answering
    // its clients, and never keeps a stop waiting.
    platform::setRequestWaitPolicy({true, [this] { return requestsCut(); }});
    if (options_.listenForControls) {
        control_ = std::make_unique<platform::ServiceControlListener>(ServiceName);
        control_->setControlHandler([this](quint32 code) {
            if (code == platform::SERVICE_CONTROL_STOP) frmMain_ServiceStopRequest();
            else frmMain_ServiceControlRequest(code);
        });
        control_->setRefusalHandler([](quint32, const platform::ChannelPeer& peer) { logRefusedStop(peer); });
        QString reason;
        if (!control_->listen(&reason)) {
            if (!options_.silent)
                platform::MsgBox(QStringLiteral("Sorvex Tavrel Service failed to start"), platform::vbOKOnly,
                                 ServiceDisplayName);
            startFailure(QStringLiteral("Sorvex Tavrel Service failed to start: ") + reason);
            Form_Unload();
            return false;
        }
    }
    bool started = false;
    try {
        started = startUp();
    } catch (const platform::Error& e) {
        startFailure(e.report(QStringLiteral("(TVS1000) ")));
    } catch (const std::exception& e) {
        startFailure(platform::internalErrorReport(QStringLiteral("(TVS1000) "), QString::fromLocal8Bit(e.what())));
    }
    if (!started) Form_Unload();
    return started;
}

void frmMain::stopJobs() {
    // The logouts get a moment of their own even after a stop cut every
    // request short; a server that hangs does not hold the stop longer.
    logoutWindow_ = QDeadlineTimer(kLogoutWindowMs);
    struct Close {
        std::optional<QDeadlineTimer>& window;
        ~Close() { window.reset(); }
    } closeWindow{logoutWindow_};
    for (clsJob* job : JobCollection.items()) {
        try {
            job->stopTimer();
            if (const QString url = job->sessionState().logoutUrl(); !url.isEmpty()) {
                QByteArray ignored;
                modGlobal_HttpGet(url, true, ignored);
            }
        } catch (...) {
        }
    }
}

void frmMain::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    ShuttingDown = true;
    tmrRefresh_.stop();
    serverLook_.stop();
    databaseWatch_.stop();
    heartbeat_.stop();
    // The ticks that wait for the server beside each other end first (their
    // requests cut short, as a stop cuts a wait), before their jobs go.
    platform::finishBodiesAwaitingReplies();
    // Jobs are neither cancelled nor changed in their rows: the next start-up takes them up again.
    stopJobs();
    try {
        JobCollection.clear();
    } catch (...) {
    }
    if (window_) window_->close();
    try {
        TaskDbConnection.close();
    } catch (...) {
    }
    if (eventLogOpened_) {
        modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone, kDashes + QStringLiteral(" Sorvex Tavrel Service Shut Down ") + kDashes);
        EventLogStream::close();
        eventLogOpened_ = false;
    }
    if (control_) control_->close();
    pollAgain_.stop();
    platform::setRequestWaitPolicy({});
    runtimeWatch_.reset();
    instanceMark_.release();
    instanceLock_.unlock();
    if (onUnloaded_) onUnloaded_();
}

void frmMain::frmMain_ServiceControlRequest(quint32 controlCode) {
    try {
        if (controlCode == ServiceControlCheckNow) tmrRefresh_Timer();
    } catch (...) {
    }
}

void frmMain::frmMain_ServiceStopRequest() { requestStop(); }

void frmMain::requestStop() {
    if (stopRequested_ || unloaded_) return;
    stopRequested_ = true;
    ShuttingDown = true;
    tmrRefresh_.stop();
    pollAgain_.stop();
    // Not inside the control's own answer or a wait: the waits return first,
    // and the listener is closed by the shut-down.
    QTimer::singleShot(0, this, [this] { Form_Unload(); });
}

bool frmMain::requestsCut() const {
    return (stopRequested_ || unloaded_) && (!logoutWindow_ || logoutWindow_->hasExpired());
}

void frmMain::pollAgainSoon() {
    if (!ShuttingDown && !pollAgain_.isActive()) pollAgain_.start(kPollAgainMs);
}

void frmMain::pollAgainAfter(qint64 ms) {
    if (ShuttingDown) return;
    const int wait = int(std::clamp<qint64>(ms, kPollAgainMs, 60000));
    if (!pollAgain_.isActive() || pollAgain_.remainingTime() > wait) pollAgain_.start(wait);
}

}  // namespace tavrelsvc
