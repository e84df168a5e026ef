#pragma once
// The client's side of the service program: wake it after a request was
// written, start it and stop it. The service runs as the service
// "SorvexTavrelService" or in the tray (TrayMessageId not 0, clientcore/ClientGlobals.h).
// With quiet set nothing is shown; the Boolean result tells the outcome.
#include "common/ServiceCommands.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace tavrel {

// The name the service is registered by, shared with the administrator's
// commands of common/ServiceCommands.h.
using common::ServiceName;
inline const QString ServiceWindowTitle = QStringLiteral("Sorvex Tavrel Service");
inline const QString ServiceWindowClass = QStringLiteral("ThunderRT6Main");
inline const QString ServicePrivateMessageName = QStringLiteral("Sorvex Tavrel private message");
inline constexpr quint32 ServiceControlCheckNow = 128;

// True when the service is registered with the service control manager
// (installed), whether it runs or not.
bool serviceRegistered();

// True when the wake-up was delivered. With "-debug" nothing is sent: true
// unless this computer's service has let its heartbeat go stale (then,
// unless quiet, the user is told since when and the command that starts it).
bool modGlobal_NotifyService(bool quiet);
// "The service is not running since HH:MM" (with the date when it is not
// today's) for a service whose last heartbeat was at lastBeat.
QString serviceStoppedText(const QDateTime& lastBeat);
// The process of the service that holds this program folder's instance lock
// (0 when its note does not say which), or nothing when none lives.
std::optional<qint64> serviceProcess();
// What a stale heartbeat means, by whether the service's process lives: "The
// service is not answering since HH:MM (process N)" and what to do with it,
// else "The service is not running since HH:MM" and `startCommand`.
QString serviceSilenceText(const QDateTime& lastBeat, const QString& startCommand);
// True when the service has reached running (4) / stopped (1).
bool modGlobal_StartService(bool quiet);
bool modGlobal_StopService(bool quiet);
// One restart job of the service manager ("systemctl restart"), then the
// wait until the service runs: a user who may not restart it is told the one
// command that does, and the service is never left stopped by a stop that
// went through without its start.
bool modGlobal_RestartService(bool quiet);
// Why the last start, stop or restart of this program's failed: the
// service manager's error (0 when the service did not reach its state in
// time, or could not be asked) and the reason in words, its number last
// ("no service manager (systemd) runs on this computer (50)").
struct ServiceFailure {
    long error = 0;
    QString reason;
};
const ServiceFailure& lastServiceFailure();

// What a person does about a start or restart ("start", "restart") that
// failed with `error`: the one line that does it, and whether this account
// runs it itself (root; the program folder's owner where the service is
// started by hand) or passes it on to an administrator. No line when none
// would help (the service started and ended again: its event log says why).
struct ServiceCommandAdvice {
    QString command;
    bool ownHands = false;
};
// `program` is the service program the line names (default: the one beside this).
ServiceCommandAdvice serviceCommandAdvice(const QString& verb, long error, const QString& program = QString());
// That advice in words, the line on a line of its own: "Start it with this
// line:" for whoever may, "This account may not start it: ask an
// administrator to run this line, as root:" for a lab member. Empty without a line.
QString serviceAdviceText(const QString& verb, const ServiceCommandAdvice& advice);

// Starts the service program in the tray ("-systray"), not waited for. In a
// program folder that is not the user's own it is refused with the
// administrator's command (common/ServiceCommands.h). When it cannot be
// started: "Unable to start Sorvex Tavrel Service as system tray
// application". False in both cases.
bool modGlobal_StartTrayProgram(const QString& program);

// " is Stopped", " is being Started", ... for states 1 to 7; "" otherwise.
QString ServiceStateWord(quint32 state);

// The waits of start and stop: poll every pollMs until limitMs have passed
// since the call, on a monotonic clock; the program's events are served
// while waiting. Tests shorten them.
struct ServiceWaitTiming {
    int pollMs = 1000;
    int limitMs = 60000;
    std::function<qint64()> clockMs;  // empty: the steady clock
};
ServiceWaitTiming& serviceWaitTiming();

}  // namespace tavrel
