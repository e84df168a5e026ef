/*
 * Checks through /proc whether a process id still names a given program run by a given account,
 * and whether that process is stopped. Every file is read up to kStatusLimit bytes, and one that
 * cannot be read counts as empty, so an ended process answers false.
 */
#include "platform/ProgramProcess.h"

#include "platform/BoundedRead.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace platform {

namespace {

constexpr qint64 kStatusLimit = 16384;

QByteArray procFile(qint64 pid, const char* name) {
    QByteArray text;
    if (readBoundedFile(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)), kStatusLimit, text,
                        nullptr) != ReadOutcome::Read)
        return {};
    return text;
}

}  // namespace

bool isProgramProcess(qint64 pid, const QString& program, uid_t uid) {
    // Ids outside the positive int range are refused before any /proc path is built.
    if (pid <= 0 || pid > INT_MAX || program.isEmpty()) return false;
    bool uidSeen = false;
    for (const QByteArray& line : procFile(pid, "status").split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A zombie (Z) or dead (X) process has ended without being reaped and no longer counts as
        // the program.
        if (fields.value(0) == "State:" && (fields.value(1) == "Z" || fields.value(1) == "X")) return false;
        if (fields.value(0) != "Uid:") continue;
        bool realOk = false, effectiveOk = false;
        // The Uid line lists real, effective, saved and file-system ids; the real and the
        // effective id must both equal uid.
        if (fields.size() < 3 || fields[1].toUInt(&realOk) != uid || fields[2].toUInt(&effectiveOk) != uid ||
            !realOk || !effectiveOk)
            return false;
        uidSeen = true;
    }
    // No Uid line means the status could not be read, so nothing is proven.
    if (!uidSeen) return false;
    char target[PATH_MAX];
    const QByteArray exe = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid));
    // readlink writes no terminating zero; n gives the length.
    const ssize_t n = ::readlink(exe.constData(), target, sizeof target - 1);
    if (n > 0) {
        QString path = QFile::decodeName(QByteArray(target, n));
        // A program replaced by an upgrade while it runs.
        if (path.endsWith(QLatin1String(" (deleted)"))) path.chop(10);
        return QFileInfo(path).fileName() == program;
    }
    // Another account's process: its executable is not ours to read.
    return QString::fromLocal8Bit(procFile(pid, "comm").trimmed()) == program.left(15);
}

bool isProcessStopped(qint64 pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
    for (const QByteArray& line : procFile(pid, "status").split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "T" is stopped by a signal and "t" stopped under tracing; both count as stopped.
        if (fields.value(0) == "State:") return fields.value(1) == "T" || fields.value(1) == "t";
    }
    return false;
}

}  // namespace platform
