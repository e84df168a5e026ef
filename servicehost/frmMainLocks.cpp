// The service's locks: one service per program folder (its mark on the
// program folder and a kernel lock in its runtime folder), one per computer
// name on a task database (a lock the database holds for its session).
#include "servicehost/frmMain.h"

#include "common/ServiceCommands.h"
#include "platform/AdoConnection.h"
#include "platform/Error.h"
#include "platform/FolderMark.h"
#include "platform/ProgramFolder.h"
#include "platform/SharedFile.h"
#include "servicecore/ComputerLock.h"
#include "servicecore/EventLog.h"
#include "servicecore/ServiceGlobals.h"
#include "servicecore/TaskDb.h"
#include "servicehost/StartUpEvents.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileSystemWatcher>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavrelsvc {

using startup::kErrorEventId;
using startup::kNone;
using startup::systemEvent;

namespace {

// A service killed a moment ago holds its lock until its connection is gone.
constexpr int kComputerLockWaitMs = 5000;
// A session of this computer that cannot be told as live or dead is waited
// for this long: the server's keep-alives drop a dead one within about two
// minutes.
constexpr int kGhostSessionWaitMs = 180000;
constexpr int kGhostLookMs = 2000;

// The task database lock that one service per computer name holds.
QString computerLockName() { return QStringLiteral("TavrelService ") + LocalComputerName.toUpper(); }

QString alreadyRunning(qint64 pid) {
    return QStringLiteral("Sorvex Tavrel Service is already running on the program folder %1%2; this one ends")
        .arg(ProgramFolder, pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString());
}

}  // namespace

// One service per program folder: a second one names the first and ends
// before it touches run/, the event log or the database. What decides is
// the running service's mark on the program folder itself, which no member
// can move, remove or hold (run/ and its lock may be renamed by any of
// them); the lock in run/ settles two starts at one moment.
bool frmMain::takeInstanceLock() {
    QString problem = platform::programFolderProblem(ProgramFolder);
    if (problem.isEmpty()) {
        const QList<qint64> running = platform::FolderMark::holders(ProgramFolder, common::serviceMarkKey());
        if (!running.isEmpty()) problem = alreadyRunning(running.first());
    } else {
        problem = QStringLiteral("Sorvex Tavrel Service cannot start: ") + problem;
    }
    // The lock lies in the service's runtime folder, which a member may have
    // swapped for one of theirs: that one is put aside first.
    if (problem.isEmpty()) {
        runtimePutAside_.clear();
        if (const QString claim = platform::claimRuntimeFolder(ProgramFolder, &runtimePutAside_); !claim.isEmpty())
            problem = QStringLiteral("Sorvex Tavrel Service cannot start: ") + claim;
    }
    if (problem.isEmpty()) {
        const QString path = common::serviceLockPath(ProgramFolder);
        // Nobody but the service's account opens it, so nobody else holds it
        // or writes the process it names.
        switch (instanceLock_.tryLock(path, platform::FileReaders::Owner)) {
            case platform::KernelLockFile::Outcome::Taken:
                if (markProgramFolder(&problem)) return true;
                break;
            case platform::KernelLockFile::Outcome::Held: {
                const QList<qint64> running = platform::FolderMark::holders(ProgramFolder, common::serviceMarkKey());
                problem = alreadyRunning(running.isEmpty() ? common::runningService(ProgramFolder).value_or(0)
                                                           : running.first());
                break;
            }
            case platform::KernelLockFile::Outcome::Refused:
                problem = QStringLiteral("Sorvex Tavrel Service cannot take its lock file in the program folder %1: %2")
                              .arg(ProgramFolder, instanceLock_.problem());
                break;
        }
    }
    // Not in the event log: that is the running instance's.
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    systemEvent(1, kErrorEventId, problem);
    return false;
}

// With run/'s lock taken: the mark, then a look for another service's. Two
// starts that each found a run/ of their own (a member renamed it between
// them) see each other's mark and both end rather than both run.
bool frmMain::markProgramFolder(QString* problem) {
    if (!instanceMark_.take(ProgramFolder, common::serviceMarkKey())) {
        *problem = QStringLiteral("Sorvex Tavrel Service cannot mark the program folder %1 as its own: %2")
                       .arg(ProgramFolder, QString::fromLocal8Bit(std::strerror(errno)));
    } else if (const QList<qint64> others = platform::FolderMark::holders(ProgramFolder, common::serviceMarkKey());
               !others.isEmpty()) {
        *problem = alreadyRunning(others.first());
    } else {
        // Only for the message of a second start: what the file holds never
        // decides who runs.
        instanceLock_.writeNote(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        runtimeHold_.hold(ProgramFolder);
        watchRuntimeFolder();
        return true;
    }
    instanceMark_.release();
    instanceLock_.unlock();
    return false;
}

// Two services of one computer name on one database (two machines of one
// name, or two program folders) would take the same requests and search the
// same tasks twice: only the first works the database, a second one stops.
// A session this computer's earlier start left on the server (the network
// was cut without the server's knowing) is no second service: it is ended
// at once where it can be told for certain, else waited for until the
// server's keep-alives have dropped it.
bool frmMain::takeComputerLock() {
    const QString computer = LocalComputerName.toUpper();
    QString message;
    try {
        const QDeadlineTimer bound(kGhostSessionWaitMs);
        bool said = false;
        for (;;) {
            if (TaskDbConnection.tryLockSession(computerLockName(), kComputerLockWaitMs)) {
                if (TaskDbConnection.lockHolder() == platform::AdoConnection::LockHolder::Ended)
                    modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone,
                                            QStringLiteral("A session that an earlier start of this service left on "
                                                           "the task database server still held the lock of computer ") +
                                                computer + QStringLiteral("; the service ended it and goes on"));
                else if (said)
                    modGlobal_WriteEventLog(EventInfo, 0, kNone, kNone,
                                            QStringLiteral("The earlier session of computer ") + computer +
                                                QStringLiteral(" is gone; the service goes on"));
                return true;
            }
            if (TaskDbConnection.lockHolder() != platform::AdoConnection::LockHolder::Unknown || bound.hasExpired())
                break;
            if (!said)
                modGlobal_WriteEventLog(
                    EventWarning, 0, kNone, kNone,
                    QStringLiteral("A session of computer ") + computer +
                        QStringLiteral(" that this service cannot tell as its own or as live holds the task database "
                                       "(another computer of the same name, or this one before it started again); "
                                       "the service waits up to %1 minutes for the server to drop it")
                            .arg(kGhostSessionWaitMs / 60000));
            said = true;
            if (!pauseServingEvents(kGhostLookMs)) return false;
        }
        message = computerLockHeld(TaskDbConnection, computer) + QStringLiteral("; this one stops");
    } catch (const platform::Error& e) {
        message = QStringLiteral("Cannot make sure that no other Sorvex Tavrel Service works on this task database for "
                                 "computer ") +
                  computer + QStringLiteral("; this one stops: ") + e.description();
    }
    systemEvent(1, kErrorEventId, message);
    modGlobal_WriteEventLog(EventError, 0, kNone, kNone, message);
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return false;
}

// Any member may rename run/ (the program folder is the group's to write):
// its socket would then lie where no client looks. The folder goes back to
// its place at once, and a run of renames is said once.
void frmMain::keepRuntimeFolder() {
    if (!eventLogOpened_) return;  // the first poll looks
    try {
        QString said;
        if (runtimeHold_.look(&said) != platform::RuntimeFolderHold::Look::Same && !said.isEmpty())
            modGlobal_WriteEventLog(EventWarning, 0, kNone, kNone, said);
    } catch (...) {
        // The next change of the folder, or the next poll, looks again.
    }
}

// A change of the program folder's names (a member renamed run/, or put
// something in its place) is looked at when it happens, not at the next
// look at the task database.
void frmMain::watchRuntimeFolder() {
    runtimeWatch_ = std::make_unique<QFileSystemWatcher>(QStringList{ProgramFolder});
    QObject::connect(runtimeWatch_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { keepRuntimeFolder(); });
}

}  // namespace tavrelsvc
