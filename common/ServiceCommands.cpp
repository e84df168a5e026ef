#include "common/ServiceCommands.h"

#include "common/LabPrograms.h"
#include "platform/FolderMark.h"
#include "platform/KernelLockFile.h"
#include "platform/OwnFolder.h"
#include "platform/LocalChannel.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramProcess.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceManager.h"
#include "platform/SystemNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// The login name of the folder's owner; its number when it has none.
QString ownerOf(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return QString();
    if (const passwd* user = ::getpwuid(st.st_uid)) return QString::fromLocal8Bit(user->pw_name);
    return QString::number(st.st_uid);
}

}  // namespace

QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    if (plain.match(word).hasMatch()) return word;
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

namespace {

QString groupOf(gid_t gid) {
    if (const group* entry = ::getgrgid(gid)) return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(gid);
}

}  // namespace

QByteArray serviceMarkKey() { return ServiceName.toUtf8(); }

QString serviceLockPath(const QString& programFolder) {
    return platform::runtimeFolder(programFolder) + QStringLiteral("/TavrelService.lock");
}

std::optional<qint64> runningService(const QString& programFolder) {
    const QString program = QStringLiteral("TavrelService");
    struct stat st {};
    const bool folderKnown = ::stat(QFile::encodeName(programFolder).constData(), &st) == 0;
    // The mark a running service holds on the program folder itself, which
    // stays where it is whatever a member renames (run/ with its lock and
    // socket included). Whose it is, the kernel tells only the service's
    // own account.
    const bool marked = platform::FolderMark::isHeld(programFolder, serviceMarkKey());
    if (marked && folderKnown)
        for (const qint64 pid : platform::FolderMark::holders(programFolder, serviceMarkKey()))
            if (platform::isProgramProcess(pid, program, st.st_uid)) return pid;
    const std::optional<qint64> none = marked ? std::optional<qint64>(0) : std::nullopt;
    // An untrusted runtime folder holds nothing that says the service runs.
    if (!platform::runtimeFolderProblem(programFolder).isEmpty()) return none;
    const QString lock = serviceLockPath(programFolder);
    if (!platform::KernelLockFile::isHeld(lock)) return none;
    if (!folderKnown) return 0;
    bool ok = false;
    // Only the owner may read the note.
    qint64 pid = platform::KernelLockFile::readNote(lock).trimmed().toLongLong(&ok);
    if (ok && platform::isProgramProcess(pid, program, st.st_uid)) return pid;
    const platform::ChannelPeer listener =
        platform::localChannelListener(platform::serviceChannelName(ServiceName, programFolder));
    pid = listener.known && listener.uid == st.st_uid ? listener.pid : 0;
    return platform::isProgramProcess(pid, program, st.st_uid) ? pid : 0;
}

bool ownsProgramFolder() {
    struct stat st {};
    return ::stat(QFile::encodeName(platform::resolveProgramFolder()).constData(), &st) == 0 &&
           st.st_uid == ::geteuid();
}

QString serviceProgramBesideThis() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("TavrelService"));
}

namespace {

// The lasting hand start, as ACCOUNT (root runs it; `runAs` its number) or,
// with no account, as the one who types it. Run as another account, it names
// only one of the lab's programs (LabPrograms.h), and else none.
QString detachedStart(const QString& account, uid_t runAs, const QString& program) {
    QString serviceProgram = program;
    if (!account.isEmpty()) {
        const LabProgram lab = labServiceProgram(program, runAs);
        if (lab.path.isEmpty()) return lab.refusal;
        serviceProgram = lab.path;
    }
    const QString programFolder = platform::resolveProgramFolder();
    const QString output = shellWord(programFolder + QStringLiteral("/service.out"));
    QString script;
    const QString demoEnv = qEnvironmentVariable("TAVREL_DEMO_ENV");
    if (!demoEnv.isEmpty()) {
        // The demo's own environment first: the component plug-ins and the Jet
        // programs of the stand-ins, found beside the service program.
        script = QStringLiteral("export ") + shellWord(QStringLiteral("TAVREL_HOME=") + programFolder) +
                 QLatin1Char(' ') + shellWord(QStringLiteral("TAVREL_DEMO_ENV=") + demoEnv) +
                 QStringLiteral("; set -- ") + shellWord(QFileInfo(serviceProgram).absolutePath()) +
                 QStringLiteral("; . ") + shellWord(demoEnv) + QStringLiteral("; umask 007; exec ") +
                 shellWord(serviceProgram);
    } else {
        // The folder named when the caller names one: an installed program
        // finds its own, but runuser does not hand on the caller's TAVREL_HOME.
        script = QStringLiteral("umask 007; exec ") +
                 (qEnvironmentVariableIsEmpty("TAVREL_HOME")
                      ? QString()
                      : QStringLiteral("env ") + shellWord(QStringLiteral("TAVREL_HOME=") + programFolder) +
                            QLatin1Char(' ')) +
                 shellWord(serviceProgram);
    }
    script += QStringLiteral(" -service </dev/null >>") + output + QStringLiteral(" 2>&1");
    // A session of its own: closing the terminal or logging out does not end it.
    const QString detached = QStringLiteral("setsid -f sh -c ") + shellWord(script);
    if (account.isEmpty()) return detached;
    return QStringLiteral("runuser -u %1 -- ").arg(shellWord(account)) + detached;
}

}  // namespace

QString handStartCommand(const QString& serviceProgram) {
    const QString programFolder = platform::resolveProgramFolder();
    const QString owner = ownerOf(programFolder);
    struct stat st {};
    const bool known = ::stat(QFile::encodeName(programFolder).constData(), &st) == 0;
    const bool ours = known && st.st_uid == ::geteuid();
    return detachedStart(ours ? QString() : owner, known ? st.st_uid : 0, serviceProgram);
}

QString trayStartCommand(const QString& serviceProgram) {
    return QStringLiteral("setsid -f ") + shellWord(serviceProgram) + QStringLiteral(" -systray");
}

QString handStartText(const QString& serviceProgram) {
    return QStringLiteral("Where systemd does not run, the service is started by hand as its user%1:\r\n")
               .arg(ownsProgramFolder() ? QString() : QStringLiteral(", as root")) +
           handStartCommand(serviceProgram);
}

QString handRestartText(const QString& serviceProgram) {
    const qint64 pid = runningService(platform::resolveProgramFolder()).value_or(0);
    const QString stop = pid > 0 ? QStringLiteral("kill %1").arg(pid)
                                 : QStringLiteral("stop the running service (Ctrl+C where it runs)");
    return QStringLiteral("Where systemd does not run, the service started by hand is restarted as its user%1: first "
                          "stop the running one, which holds the program folder's lock:\r\n")
               .arg(ownsProgramFolder() ? QString() : QStringLiteral(", as root")) +
           stop + QStringLiteral("\r\nthen, once it has ended, start it again:\r\n") + handStartCommand(serviceProgram);
}

QString administratorStartCommand(const QString& serviceProgram) {
    if (platform::serviceManagerRuns())
        return QStringLiteral("systemctl start ") + platform::serviceUnitName(ServiceName);
    return handStartCommand(serviceProgram);
}

QString trayServiceRefusal(const QString& serviceProgram) {
    if (platform::isOwnProgramFolder()) return QString();
    return QStringLiteral("The program folder %1 is shared with other accounts, so the Sorvex Tavrel service is not "
                          "run on your desktop: it would run the tasks of every account as you.\r\nAn administrator "
                          "starts the service, as root, with:\r\n%2")
        .arg(platform::resolveProgramFolder(), administratorStartCommand(serviceProgram));
}

QString serviceOwnerRefusal(const QString& serviceProgram) {
    const QString folder = platform::resolveProgramFolder();
    struct stat st {};
    // A folder that is not there is the start-up's to report.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return QString();
    const uid_t self = ::geteuid();
    if (st.st_uid == self && (self != 0 || platform::isOwnFolder(folder))) return QString();
    const QString owner = ownerOf(folder);
    if (st.st_uid == self) {
        // Root's own folder that a group shares: whatever a member writes in
        // a task row would run as root.
        return QStringLiteral("The program folder %1 is shared with other accounts (%2 may write it), and Sorvex Tavrel "
                              "Service never works a shared folder as root: a command that one of them writes into a "
                              "task would run as root. Give the folder to the service's own account (chown -R "
                              "ACCOUNT %3) and start the service as that account with:\n%4")
            .arg(folder,
                 (st.st_mode & S_IWOTH) ? QStringLiteral("every account")
                                        : QStringLiteral("the group %1").arg(groupOf(st.st_gid)),
                 shellWord(folder),
                 platform::serviceManagerRuns()
                     ? QStringLiteral("systemctl start ") + platform::serviceUnitName(ServiceName)
                     : detachedStart(QStringLiteral("ACCOUNT"), 0, serviceProgram));
    }
    return QStringLiteral("Sorvex Tavrel Service works the program folder %1 only as its owner, %2 (the tasks of "
                          "every account that shares it run as that account); it was started as %3 and ends. Start "
                          "it, as root, with:\n%4")
        .arg(folder, owner, platform::userName(), administratorStartCommand(serviceProgram));
}

QString sharedServiceNotice(const QString& serviceProgram) {
    const QString folder = platform::resolveProgramFolder();
    return QStringLiteral("If you ever use Tavrel to batch automate quantitation: in this shared program folder (%1) "
                          "the Sorvex Tavrel service runs under its own account, %2, for every user, never on your "
                          "desktop. If it is not running, ask your administrator to start it, as root, with:\r\n%3")
        .arg(folder, ownerOf(folder), administratorStartCommand(serviceProgram));
}

QString noSystemTrayText(const QString& serviceProgram) {
    return QStringLiteral("No system tray is available on this desktop, so the Sorvex Tavrel service cannot run in "
                          "it; start it without the tray instead with: ") +
           handStartCommand(serviceProgram);
}

}  // namespace common
