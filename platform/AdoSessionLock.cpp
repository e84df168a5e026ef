// A lock held for the life of a connection, so that only one program of a
// kind (one service per computer name, say) works a database at a time. The
// file engine's lock is a kernel lock on a file in the shared program folder
// (see KernelLockFile); the server's an advisory lock of the session, which
// the server keeps as long as it believes the session alive.
#include "platform/AdoConnection.h"

#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "platform/FolderMark.h"
#include "platform/ProcessIdentity.h"
#include "platform/ProgramFolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

namespace platform {

namespace {

// The first key of every advisory lock these programs take, so that they
// never meet another application's locks on a shared database server.
constexpr qint32 kAdvisoryLockClass = 0x54565253;
// What the server keeps of a session's name.
constexpr int kSessionNameBytes = 63;
// How long an ended ghost session may take to let go of its locks.
constexpr int kGhostEndMs = 5000;

// "<database file>.<name>.lock", the name made safe for a file name; a
// private one is "<database file name>-<hash of its path>.<name>.lock" in
// the database folder's run/ when only this account writes that, else
// beside the database.
QString lockFilePath(const QString& databaseFile, const QString& name, bool privateLock) {
    const QString lock = QLatin1Char('.') + QString::fromLatin1(QUrl::toPercentEncoding(name, " ")) +
                         QStringLiteral(".lock");
    if (!privateLock) return databaseFile + lock;
    const QFileInfo file(databaseFile);
    QString folder = file.absolutePath();
    if (runtimeFolderProblem(folder).isEmpty() && QFileInfo(runtimeFolder(folder)).isDir()) folder = runtimeFolder(folder);
    const QString path = file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex().left(12);
    return folder + QLatin1Char('/') + file.fileName() + QLatin1Char('-') + QString::fromLatin1(hash) + lock;
}

// The mark of a private lock on the database's folder (see FolderMark.h):
// one per lock name and database file, which no member moves away with the
// folder's run/.
struct SessionMark {
    QString folder;
    QByteArray key;
};
SessionMark sessionMark(const QString& databaseFile, const QString& name) {
    const QFileInfo file(databaseFile);
    struct stat st {};
    const QByteArray inode = ::stat(QFile::encodeName(file.absoluteFilePath()).constData(), &st) == 0
                                 ? QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino))
                                 : QFile::encodeName(file.absoluteFilePath());
    return {file.absolutePath(), "session " + name.toUtf8() + ' ' + inode};
}

}  // namespace

bool AdoConnection::tryLockSession(const QString& name, int waitMs) {
    if (!isOpen()) throw Error(adoerr::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    if (name.isEmpty()) throw Error(adoerr::InvalidArgument, QStringLiteral("A session lock needs a name"));
    if (sessionLockName_ == name) return true;
    if (!sessionLockName_.isEmpty())
        throw Error(adoerr::InvalidArgument,
                    QStringLiteral("The connection holds the lock \"%1\" already").arg(sessionLockName_));
    lockHolder_ = LockHolder::None;
    lockHolderText_.clear();
    if (engine_ == Engine::Postgres) nameSession(name);
    // A holder that was killed a moment ago may still be going away (its
    // server connection ends a little after the process).
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (takeSessionLock(name)) {
            sessionLockName_ = name;
            reopenLockName_ = name;
            return true;
        }
        if (engine_ != Engine::Postgres) {
            lockHolder_ = LockHolder::Live;  // the system lets go of a kernel lock as its process ends
        } else if (lockHolder_ != LockHolder::Ended) {
            lockHolder_ = endGhostHolder(name);
            if (lockHolder_ == LockHolder::Ended && deadline.remainingTime() < kGhostEndMs)
                deadline.setRemainingTime(kGhostEndMs);
        }
        if (deadline.hasExpired()) {
            if (lockHolder_ == LockHolder::Ended) lockHolder_ = LockHolder::Unknown;  // it did not go
            describeLockHolder(name);
            return false;
        }
        QThread::msleep(100);
    }
}

void AdoConnection::describeLockHolder(const QString& name) {
    if (engine_ != Engine::Postgres) {
        if (privateSessionLocks_) {
            const SessionMark mark = sessionMark(sqliteFile_, name);
            if (const QList<qint64> holders = FolderMark::holders(mark.folder, mark.key); !holders.isEmpty()) {
                lockHolderText_ = describeProcess(holders.first());
                return;
            }
        }
        lockHolderText_ = KernelLockFile::holderOf(lockFilePath(sqliteFile_, name, privateSessionLocks_));
        return;
    }
    try {
        QSqlQuery q = query(QStringLiteral("SELECT l.pid, COALESCE(a.usename, ''), COALESCE(host(a.client_addr), ''), "
                                           "COALESCE(a.application_name, '') FROM pg_locks l "
                                           "LEFT JOIN pg_stat_activity a ON a.pid = l.pid "
                                           "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
                                           "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                                           "AND l.classid = ?::int::oid AND l.objid = hashtext(?)::oid"),
                            {kAdvisoryLockClass, name}, kStatementTimeoutSeconds);
        if (!q.next()) return;
        // A session named by a live process of this computer is that
        // process's, which the system names.
        const QString identity = q.value(3).toString().section(QLatin1Char(' '), -1);
        const ProcessFate fate = fateOfProcess(identity);
        if (fate == ProcessFate::Alive || fate == ProcessFate::ThisProcess) {
            lockHolderText_ = describeProcess(processOfIdentity(identity));
            if (!lockHolderText_.isEmpty()) return;
        }
        // Else what the session says of itself is its own word, never proof.
        lockHolderText_ = QStringLiteral("the database session of server process %1, role %2%3%4")
                              .arg(q.value(0).toLongLong())
                              .arg(q.value(1).toString().isEmpty() ? QStringLiteral("unknown") : q.value(1).toString())
                              .arg(q.value(2).toString().isEmpty() ? QString() : QStringLiteral(", from ") + q.value(2).toString())
                              .arg(q.value(3).toString().isEmpty()
                                       ? QString()
                                       : QStringLiteral(", which names itself \"%1\"").arg(q.value(3).toString()));
    } catch (const Error&) {
        // Who holds it stays unsaid; that it is held is said all the same.
    }
}

void AdoConnection::nameSession(const QString& lockName) {
    const QString identity = thisProcessIdentity();
    // The server keeps 63 bytes of the name: the identity comes whole.
    const QString name = QString::fromUtf8(lockName.toUtf8().left(kSessionNameBytes - 1 - int(identity.size()))) +
                         QLatin1Char(' ') + identity;
    query(QStringLiteral("SELECT set_config('application_name', ?, false)"), {name}, kStatementTimeoutSeconds).finish();
}

AdoConnection::LockHolder AdoConnection::endGhostHolder(const QString& name) {
    QSqlQuery q = query(QStringLiteral("SELECT l.pid, COALESCE(a.application_name, '') FROM pg_locks l "
                                       "LEFT JOIN pg_stat_activity a ON a.pid = l.pid "
                                       "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
                                       "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                                       "AND l.classid = ?::int::oid AND l.objid = hashtext(?)::oid"),
                        {kAdvisoryLockClass, name}, kStatementTimeoutSeconds);
    if (!q.next()) return LockHolder::None;  // let go meanwhile
    const qint64 pid = q.value(0).toLongLong();
    const QString identity = q.value(1).toString().section(QLatin1Char(' '), -1);
    q.finish();
    // A session no program of ours named is nobody's ghost to wait for.
    if (!isProcessIdentity(identity)) return LockHolder::Live;
    switch (fateOfProcess(identity)) {
        case ProcessFate::ThisProcess:
            // Another connection of this process is alive; only this
            // connection's own earlier session is a ghost.
            if (pid != lockSessionPid_) return LockHolder::Live;
            break;
        case ProcessFate::Alive: return LockHolder::Live;
        case ProcessFate::Gone: break;
        case ProcessFate::Unknown: return LockHolder::Unknown;
    }
    try {
        QSqlQuery end = query(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}, kStatementTimeoutSeconds);
        if (end.next() && end.value(0).toBool()) return LockHolder::Ended;
    } catch (const Error&) {
        // Not permitted (another role's session): the server's keep-alives drop it in time.
    }
    return LockHolder::Unknown;
}

bool AdoConnection::takeSessionLock(const QString& name) {
    if (engine_ == Engine::Postgres) {
        QSqlQuery q = query(QStringLiteral("SELECT pg_try_advisory_lock(?, hashtext(?)), pg_backend_pid()"),
                            {kAdvisoryLockClass, name}, kStatementTimeoutSeconds);
        const bool taken = q.next() && q.value(0).toBool();
        if (taken) lockSessionPid_ = q.value(1).toLongLong();
        q.finish();
        return taken;
    }
    // A private lock is this account's alone: no other account can open it,
    // and so none can hold it; one of another account's at its name is
    // replaced. Its file lies in the runtime folder, which a member may
    // rename: what decides is the holder's mark on the database's folder,
    // and the file settles two takers at one moment.
    const SessionMark mark = sessionMark(sqliteFile_, name);
    if (privateSessionLocks_ && !FolderMark::holders(mark.folder, mark.key).isEmpty()) return false;
    const FileReaders readers = privateSessionLocks_ ? FileReaders::Owner : FileReaders::Folder;
    switch (sessionLockFile_.tryLock(lockFilePath(sqliteFile_, name, privateSessionLocks_), readers)) {
        case KernelLockFile::Outcome::Taken: break;
        case KernelLockFile::Outcome::Held: return false;
        case KernelLockFile::Outcome::Refused: throw Error(adoerr::ConnectFailed, sessionLockFile_.problem());
    }
    if (!privateSessionLocks_) return true;
    // Two takers that each found a lock file of their own see each other's
    // mark: both let go rather than both hold it.
    if (!sessionMark_.take(mark.folder, mark.key)) return true;  // a folder it cannot read: the file alone decides
    if (FolderMark::holders(mark.folder, mark.key).isEmpty()) return true;
    sessionMark_.release();
    sessionLockFile_.unlock();
    return false;
}

void AdoConnection::releaseSessionLock() {
    if (sessionLockName_.isEmpty()) return;
    sessionMark_.release();
    if (sessionLockFile_.isLocked()) {
        sessionLockFile_.unlock();
    } else if (engine_ == Engine::Postgres) {
        try {
            query(QStringLiteral("SELECT pg_advisory_unlock(?, hashtext(?))"), {kAdvisoryLockClass, sessionLockName_},
                  kStatementTimeoutSeconds)
                .finish();
        } catch (const Error&) {
            // The connection is gone, and the server has dropped the lock with it.
        }
    }
    sessionLockName_.clear();
}

}  // namespace platform
