#include "common/LabPrograms.h"

#include "platform/ProgramFolder.h"
#include "platform/RegistryApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>

namespace common {

namespace {

const QString kServiceProgramName = QStringLiteral("TavrelService");
const QString kPackageProgram = QStringLiteral("/usr/bin/TavrelService");

QString accountName(uid_t uid) {
    if (const passwd* user = ::getpwuid(uid)) return QString::fromLocal8Bit(user->pw_name);
    return QString::number(uid);
}

// Whether `st` can be changed only by root and `runAs` (a group that may
// write it is root's group or none).
bool trustedEntry(const struct stat& st, uid_t runAs) {
    return (st.st_uid == 0 || st.st_uid == runAs) && ((st.st_mode & S_IWGRP) == 0 || st.st_gid == 0) &&
           (st.st_mode & S_IWOTH) == 0;
}

// Empty when the program, after its links, and every folder above it can be
// changed by no account but root and `runAs`; else who else can.
QString untrustedBecause(const QString& path, uid_t runAs) {
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) return QStringLiteral("%1 does not exist").arg(path);
    struct stat st {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("%1 is no program file").arg(real);
    if (!trustedEntry(st, runAs)) return QStringLiteral("%1 can be changed by %2").arg(real, accountName(st.st_uid));
    uid_t below = st.st_uid;
    for (QString folder = QFileInfo(real).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        struct stat dir {};
        if (::stat(QFile::encodeName(folder).constData(), &dir) != 0)
            return QStringLiteral("%1 cannot be looked at").arg(folder);
        // A folder that others may write, with the sticky bit, lets none of
        // them replace an entry they do not own.
        const bool sticky = (dir.st_mode & S_ISVTX) != 0 && (below == 0 || below == runAs);
        if (!trustedEntry(dir, runAs) && !(sticky && (dir.st_uid == 0 || dir.st_uid == runAs)))
            return QStringLiteral("the folder %1 can be changed by %2").arg(folder, accountName(dir.st_uid));
        if (folder == QLatin1String("/")) return QString();
        below = dir.st_uid;
    }
}

// The program the registration of the program folder's service names (its
// ImagePath, "-install" wrote it), "" when none.
QString registeredProgram() {
    platform::RegKeyHandle key;
    if (platform::RegOpenKeyEx(platform::HKEY_LOCAL_MACHINE,
                               QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\SorvexTavrelService"), 0,
                               platform::KEY_READ, key.out()) != 0)
        return QString();
    quint32 type = 0, size = 4096;
    QByteArray data;
    if (platform::RegQueryValueEx(key.get(), QStringLiteral("ImagePath"), &type, &data, &size) != 0) return QString();
    QString image = QString::fromUtf8(data).section(QChar(0), 0, 0).trimmed();
    if (!image.startsWith(QLatin1Char('"'))) return image.section(QLatin1Char(' '), 0, 0);
    QString program;
    for (qsizetype i = 1; i < image.size() && image[i] != QLatin1Char('"'); ++i) {
        if (image[i] == QLatin1Char('\\') && i + 1 < image.size() && image[i + 1] == QLatin1Char('"')) ++i;
        program += image[i];
    }
    return program;
}

}  // namespace

LabProgram labServiceProgram(const QString& candidate, uid_t runAs) {
    QString first;
    for (const QString& path : {candidate, registeredProgram(), kPackageProgram}) {
        if (path.isEmpty() || QFileInfo(path).fileName() != kServiceProgramName) continue;
        const QString why = untrustedBecause(path, runAs);
        if (why.isEmpty()) return {QFileInfo(path).absoluteFilePath(), QString()};
        if (first.isEmpty()) first = why;
    }
    return {QString(),
            QStringLiteral("(no line is given: %1 is not one of the lab's installed programs, as %2, so it is never "
                           "named to run as %3; start the service with the TavrelService the program folder was set up "
                           "with, such as the package's %4)")
                .arg(QDir::cleanPath(candidate), first.isEmpty() ? QStringLiteral("no installed TavrelService was found") : first,
                     accountName(runAs), kPackageProgram)};
}

}  // namespace common
