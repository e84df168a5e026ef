#include "servicehost/ServiceHeartbeat.h"

#include "common/Heartbeat.h"
#include "common/TaskDbTables.h"
#include "platform/DatabaseWait.h"
#include "platform/Error.h"
#include "platform/InetWait.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"
#include "servicecore/ServiceTaskDbReconnect.h"

#include <QDateTime>

namespace tavrelsvc {

namespace {

const QString kNone = QStringLiteral(" ");
// A beat passed over inside another step is tried again this soon.
constexpr int kRetryMs = 500;
// How often the note's thread looks, and how long no wait must be seen
// before the note goes (the moment between a statement given up on and the
// outage taken note of is no end of the wait).
constexpr int kWatchMs = 250;
constexpr int kWaitOverMs = 2000;

}  // namespace

ServiceHeartbeat::ServiceHeartbeat(QObject* parent) : QObject(parent) {
    timer_.setObjectName(QStringLiteral("tmrHeartbeat"));
    connect(&timer_, &QTimer::timeout, this, [this] { beat(); });
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { beat(); });
}

ServiceHeartbeat::~ServiceHeartbeat() { stop(); }

void ServiceHeartbeat::start() {
    try {
        common::ensureHeartbeatTable(TaskDbConnection);
    } catch (const platform::Error& e) {
        // Each beat tries its row all the same: the table may come later.
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                QStringLiteral("Cannot make the heartbeat table %1 (%2): clients cannot tell whether "
                                               "this service runs")
                                    .arg(common::kHeartbeatTable, e.description()));
    }
    timer_.start(common::heartbeatPeriodMs());
    if (!watch_.joinable()) {
        folder_ = ProgramFolder;
        common::removeDatabaseWaitNote(folder_);  // one a killed service left
        ending_ = false;
        watch_ = std::thread([this] { watch(); });
    }
    beat();
}

void ServiceHeartbeat::stop() {
    timer_.stop();
    retry_.stop();
    if (!watch_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    watch_.join();
    common::removeDatabaseWaitNote(folder_);
}

void ServiceHeartbeat::setLost(bool lost) {
    const std::lock_guard lock(mutex_);
    if (!lost) {
        lostSince_.reset();
        lastBeat_ = QDateTime::currentDateTime();
    } else if (!lostSince_) {
        lostSince_ = QDateTime::currentDateTime();
    }
}

void ServiceHeartbeat::watch() {
    std::optional<common::DatabaseWaitNote> said;
    QDateTime lastWait;
    bool beatAsked = false;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(kWatchMs), [this] { return ending_; })) {
        std::optional<common::DatabaseWaitNote> now;
        if (lostSince_) now = common::DatabaseWaitNote{*lostSince_, QString()};
        const bool beatSince = lastBeat_.isValid() && lastWait.isValid() && lastBeat_ > lastWait;
        lock.unlock();
        if (const auto step = platform::oldestServerStep(); step && step->ms >= common::databaseWaitSayAfterMs()) {
            if (!now || step->since < now->since) now = common::DatabaseWaitNote{step->since, step->address};
            else now->address = step->address;
        }
        const QDateTime wall = QDateTime::currentDateTime();
        if (now) {
            lastWait = wall;
            beatAsked = false;
            // One wait, however many steps it takes: its first moment and
            // the last server it named stand.
            if (said) now->since = said->since;
            if (now->address.isEmpty() && said) now->address = said->address;
            if (now != said && common::writeDatabaseWaitNote(folder_, *now)) said = now;
        } else if (said && lastWait.msecsTo(wall) > kWaitOverMs) {
            // The note goes with the first beat after the wait, so that no
            // moment between says neither; that beat is asked for at once.
            if (beatSince) {
                common::removeDatabaseWaitNote(folder_);
                said.reset();
            } else if (!beatAsked) {
                beatAsked = true;
                QMetaObject::invokeMethod(this, [this] { beat(); }, Qt::QueuedConnection);
            }
        }
        lock.lock();
    }
}

void ServiceHeartbeat::beat() {
    if (ShuttingDown || !timer_.isActive()) return;
    if (taskDatabaseLost()) {  // the poll opens it again; the next beat says so
        setLost(true);
        return;
    }
    // Never inside a step of another part that serves events while it waits:
    // the row would join that step's transaction.
    if (TaskDbConnection.inTransaction() || platform::requestWaiting()) {
        retry_.start();
        return;
    }
    try {
        common::writeHeartbeat(TaskDbConnection, LocalComputerName, QDateTime::currentDateTime());
        warned_ = false;
        setLost(false);
    } catch (const platform::Error& e) {
        if (noteTaskDatabaseFailure(e.description())) {
            setLost(true);
            return;
        }
        if (warned_) return;
        warned_ = true;
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                QStringLiteral("Cannot write this computer's row of %1: %2")
                                    .arg(common::kHeartbeatTable, e.report(QString())));
    }
}

}  // namespace tavrelsvc
