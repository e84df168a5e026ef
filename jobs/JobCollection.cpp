#include "jobs/JobCollection.h"

#include "jobs/clsJob.h"
#include "platform/Error.h"
#include "platform/InetWait.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDbFaults.h"
#include "servicecore/ServiceTaskDbReconnect.h"

#include <algorithm>

namespace tavrelsvc {

void JobCollectionType::Add(clsJob* job, const QString& key) {
    jobs_.insert(key, job);
    byKey_.insert(key, job);
}

clsJob* JobCollectionType::Item(const QString& key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->data();
}

void JobCollectionType::Remove(const QString& key) {
    const auto it = jobs_.find(key);
    if (it == jobs_.end()) return;
    if (*it) {
        (*it)->leaveTickPhases();
        (*it)->deleteLater();
    }
    jobs_.erase(it);
    byKey_.remove(key);
}

QList<clsJob*> JobCollectionType::items() const {
    QList<clsJob*> out;
    for (const auto& job : jobs_)
        if (job) out << job.data();
    return out;
}

void JobCollectionType::clear() {
    for (const auto& job : jobs_) {
        if (!job) continue;
        job->leaveTickPhases();
        job->deleteLater();
    }
    jobs_.clear();
    byKey_.clear();
}

namespace {

void logTickError(const std::exception& e) {
    modGlobal_WriteEventLog(EventError, 0, QStringLiteral(" "), QStringLiteral(" "),
                            platform::errorReport(QStringLiteral("(TVS1002) "), e));
}

}  // namespace

void frmMain_tmrJob_Timer(qint16 index) {
    // While the task database is out of reach the jobs hold still; the
    // request poll connects again and sets them going.
    const TaskDbFaultState database = taskDatabaseState();
    if (ShuttingDown || database.lost) return;
    try {
        clsJob* job = JobCollection.Item(QStringLiteral("T") + QString::number(index));
        if (!job)
            throw platform::Error(platform::errnum::InvalidProcedureCall,
                                  QStringLiteral("Invalid procedure call or argument"));
        // A database that took no write a moment ago: the tick comes again
        // once its pause is over, so that one write at a time tries it.
        if (database.held) return job->holdTickFor(int(std::max<qint64>(1, database.pauseLeftMs)));
        // A tick whose request still waits for the server is put off to the
        // job's next here, as the tick itself would put it off, without a
        // stack of its own: with thousands of requests waiting their turn,
        // thousands of such ticks come every interval.
        if (job->inTick() && job->waitsForServer()) {
            if (job->mayGoOn()) job->TimerOn();
            return;
        }
        // The tick runs beside the others: while one of its requests waits
        // for the server, the other jobs' ticks and the host's poll go on.
        platform::runBesideRequests([job = QPointer<clsJob>(job)] {
            try {
                if (job) job->Take_Action();
            } catch (const std::exception& e) {
                logTickError(e);
            }
        });
    } catch (const std::exception& e) {
        logTickError(e);
    }
}

}  // namespace tavrelsvc
