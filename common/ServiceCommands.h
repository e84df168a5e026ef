#pragma once
// What the client tells a user who cannot start the service: the command an
// administrator runs, the same words as the README's, and why the service is
// not run on the user's desktop in a shared program folder. The program
// folder is the one platform::resolveProgramFolder() names.
#include <QByteArray>
#include <QString>

#include <optional>

namespace common {

// The name the service is registered by with the service manager.
inline const QString ServiceName = QStringLiteral("SorvexTavrelService");
// The key of the mark a running service holds on its program folder (see
// platform/FolderMark.h): what no member can move or hold away decides
// whether it runs.
QByteArray serviceMarkKey();

// The service's instance lock: held by the kernel for as long as its process
// lives, with the process id written in it. It lies in the service's own
// runtime folder, a file only the service's account may open (a member who
// could open it could hold it, or change the process id it names); others see
// whether it is held from the kernel's lock table.
QString serviceLockPath(const QString& programFolder);

// Whether the service of the program folder runs (its mark on the folder or
// its lock is held), and its process when that is known and is a
// TavrelService of the folder's owner (0 otherwise): the mark's holder or
// the lock's note for the owner, else the listener on its control socket,
// as the kernel gives it.
std::optional<qint64> runningService(const QString& programFolder);

// True when this account owns the program folder: the service's commands are
// its own to run, else root's.
bool ownsProgramFolder();

// A word a shell takes as it is written: quoted when it holds anything but
// the characters of plain paths and names.
QString shellWord(const QString& word);

// The service program beside the running one (the client's TavrelService).
QString serviceProgramBesideThis();

// The service started by hand where systemd does not run, in a session of
// its own so that it outlives the terminal (and the log-in) it was started
// from, as the README gives it:
// "runuser -u tavrel -- setsid -f sh -c 'umask 007; exec /usr/bin/TavrelService
// -service </dev/null >>/var/lib/tavrel/service.out 2>&1'", which root runs
// (no sudo: a computer may lack it, and the texts say "as root"); without
// runuser for a folder of one's own. A program folder named by TAVREL_HOME is
// handed on inside the line (runuser does not pass the caller's environment).
// In the demo (scripts/demo-env.sh names itself in TAVREL_DEMO_ENV) the line
// first takes the demo's environment, so that the service it starts loads the
// component plug-ins.
QString handStartCommand(const QString& serviceProgram);
// "Where systemd does not run, the service is started by hand as its user"
// (", as root" where the folder is not the reader's) and that command on a
// line of its own.
QString handStartText(const QString& serviceProgram);
// The same for a restart: a second service never starts beside the running
// one (it holds the program folder's lock), so the text first names the
// command that stops it (its process, runningService's), as root where the
// folder is not the reader's.
QString handRestartText(const QString& serviceProgram);

// The administrator's command, run as root, that starts the service:
// "systemctl start sorvex-tavrel-service" where systemd runs, else the hand start.
QString administratorStartCommand(const QString& serviceProgram);
// The tray program, started in a session of its own so that closing the
// terminal it was typed in does not end it.
QString trayStartCommand(const QString& serviceProgram);

// Empty when the service may run in the tray for this user (a program folder
// of the user's own, platform/OwnFolder.h), else why not with the command an
// administrator runs instead.
QString trayServiceRefusal(const QString& serviceProgram);

// The tray program on a desktop without a system tray, and the start that
// works there instead.
QString noSystemTrayText(const QString& serviceProgram);

// Empty when this account may run the service on the program folder: it owns
// the folder, and root only a folder of its own that no group shares. Else
// the one message the service ends with: the folder, its owner and the
// command that starts the service as that owner.
QString serviceOwnerRefusal(const QString& serviceProgram);

// The quantitation notice of the first wake-up in a folder that other
// accounts share: the lab's service runs under its own account, and the
// command an administrator runs when it does not run.
QString sharedServiceNotice(const QString& serviceProgram);

}  // namespace common
