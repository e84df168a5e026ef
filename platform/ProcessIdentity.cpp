#include "platform/ProcessIdentity.h"

#include "platform/SystemNames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray smallFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(4096);
}

// The kernel's boot and the process namespace: a process id means the same
// process only where both are the same. Containers share the boot and each
// has its namespace.
QString machineKey() {
    static const QString key = [] {
    QByteArray seed = smallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
    struct stat ns {};
    if (::stat("/proc/self/ns/pid", &ns) == 0) seed += '/' + QByteArray::number(quint64(ns.st_ino));
    return QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().left(8));
    }();
    return key;
}

// The process's start in clock ticks after the boot (field 22 of its stat
// line); empty once it has ended.
QString startOf(qint64 pid) {
    const QByteArray stat = smallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name may hold spaces and parentheses: fields count from the last ")".
    const qsizetype end = stat.lastIndexOf(')');
    if (end < 0) return {};
    const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
    // After the name: state is field 3, start time field 22.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

}  // namespace

QString thisProcessIdentity() {
    static const QString identity =
        machineKey() + QLatin1Char('.') + QString::number(::getpid()) + QLatin1Char('.') + startOf(::getpid());
    return identity;
}

bool isProcessIdentity(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}\\.[0-9]+\\.[0-9]+$"));
    return form.match(text).hasMatch();
}

qint64 processOfIdentity(const QString& identity) {
    const QStringList parts = identity.split(QLatin1Char('.'));
    bool numeric = false;
    const qint64 pid = parts.value(1).toLongLong(&numeric);
    if (parts.size() != 3 || !numeric || pid <= 0 || parts.at(2).isEmpty() || parts.at(0) != machineKey()) return 0;
    return pid;
}

ProcessFate fateOfProcess(const QString& identity) {
    if (identity == thisProcessIdentity()) return ProcessFate::ThisProcess;
    const qint64 pid = processOfIdentity(identity);
    if (pid == 0) return ProcessFate::Unknown;
    return startOf(pid) == identity.section(QLatin1Char('.'), 2) ? ProcessFate::Alive : ProcessFate::Gone;
}

QString describeProcess(qint64 pid) {
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    struct stat st {};
    if (pid <= 0 || ::stat(folder.constData(), &st) != 0) return QString();
    QFile comm(QFile::decodeName(folder + "/comm"));
    const QByteArray program = comm.open(QIODevice::ReadOnly) ? comm.read(64).trimmed() : QByteArray();
    return accountName(st.st_uid) +
           QStringLiteral(" (process %1%2)")
               .arg(pid)
               .arg(program.isEmpty() ? QString() : QStringLiteral(", ") + QString::fromLocal8Bit(program));
}

}  // namespace platform
