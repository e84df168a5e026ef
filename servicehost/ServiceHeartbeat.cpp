#include "servicehost/ServiceHeartbeat.h"

#include "common/Heartbeat.h"
#include "common/TaskDbTables.h"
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

}  // namespace

ServiceHeartbeat::ServiceHeartbeat(QObject* parent) : QObject(parent) {
    timer_.setObjectName(QStringLiteral("tmrHeartbeat"));
    connect(&timer_, &QTimer::timeout, this, [this] { beat(); });
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { beat(); });
}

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
    beat();
}

void ServiceHeartbeat::stop() {
    timer_.stop();
    retry_.stop();
}

void ServiceHeartbeat::beat() {
    if (ShuttingDown || !timer_.isActive()) return;
    if (taskDatabaseLost()) return;  // the poll opens it again; the next beat says so
    // Never inside a step of another part that serves events while it waits:
    // the row would join that step's transaction.
    if (TaskDbConnection.inTransaction() || platform::requestWaiting()) {
        retry_.start();
        return;
    }
    try {
        common::writeHeartbeat(TaskDbConnection, LocalComputerName, QDateTime::currentDateTime());
        warned_ = false;
    } catch (const platform::Error& e) {
        if (noteTaskDatabaseFailure(e.description()) || warned_) return;
        warned_ = true;
        modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone,
                                QStringLiteral("Cannot write this computer's row of %1: %2")
                                    .arg(common::kHeartbeatTable, e.report(QString())));
    }
}

}  // namespace tavrelsvc
