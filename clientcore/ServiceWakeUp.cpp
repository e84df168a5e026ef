/*
 * Wakes, starts, stops and restarts the service program from the client, and says what went wrong.
 * notifyService takes one of three paths: a message to the tray window when TrayMessageId is set,
 * a heartbeat check under "-debug", or else a check-now control sent through the service manager.
 * Start and stop both go through driveService, which polls the service's state on
 * serviceWaitTiming's clock and interval and asks for a start or stop whenever the state calls for
 * it, until the goal state is reached or the limit passes; restart runs one manager restart and
 * then the same wait as a start. Start, stop and restart failures are all stored in one shared
 * ServiceFailure, which is cleared when each attempt begins and read through lastServiceFailure.
 * Each exported entry point catches every exception and answers false.
 */
#include "clientcore/ServiceWakeUp.h"

#include "common/CommandLineArgs.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/TaskDatabase.h"
#include "common/Heartbeat.h"
#include "common/ServiceCommands.h"
#include "platform/Error.h"
#include "platform/MessageBox.h"
#include "platform/OwnFolder.h"
#include "platform/Process.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceManager.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>

#include <unistd.h>

namespace tavrel {

using namespace platform;

namespace {

// These are message prefixes. The three that end in a colon are followed by serviceErrorText of
// the failing call's code.
const QString kNotInTray = QStringLiteral("Sorvex Tavrel Service is not running in the system tray");
const QString kNoManager = QStringLiteral("Unable to connnect to Windows Service Manager: ");
const QString kCannotOpen = QStringLiteral("Cannot open connection to Sorvex Tavrel Service: ");
const QString kCannotTalk = QStringLiteral("Failed to communicate with Sorvex Tavrel Service: ");

// There is one ServiceFailure per process, created on first use. driveService and
// modGlobal_RestartService reset it before they try, and fail() fills it.
ServiceFailure& failureNow() {
    static ServiceFailure failure;
    return failure;
}

// Quiet only skips the box; the caller still learns the outcome from the Boolean it gets back.
void show(bool quiet, const QString& text) {
    if (!quiet) MsgBox(text, vbOKOnly);
}

// A failure of a start, stop or restart: kept for whoever says it in its own words.
void fail(bool quiet, const QString& text, long error, const QString& reason) {
    // The failure is recorded whether or not quiet suppresses the box, so lastServiceFailure can
    // still report it.
    failureNow() = {error, reason};
    show(quiet, text);
}

// What the service manager refused, and what an administrator does instead.
QString managerRefusal(long rc, const QString& verb) {
    const QString unit = serviceUnitName(ServiceName);
    // The text starts with ": " and the manager's error text, so it can follow a "Failed to ..."
    // line; only the four codes below add an advice paragraph. Example: rc ERROR_ACCESS_DENIED
    // with verb "stop" adds "an administrator stops it, as root, with: systemctl stop" and the
    // unit, because %2s appends an s to the verb.
    QString text = QStringLiteral(": ") + serviceErrorText(rc);
    if (rc == ERROR_ACCESS_DENIED || rc == ERROR_SERVICE_DISABLED)
        text += QStringLiteral("\r\nThe service runs as the system unit %1; an administrator %2s it, as root, with:\r\n"
                               "systemctl %2 %1")
                    .arg(unit, verb);
    else if (rc == ERROR_SERVICE_DOES_NOT_EXIST)
        text += QStringLiteral("\r\nThe system unit %1 is not installed; an administrator installs it, as root, "
                               "with:\r\nTavrelService -install")
                    .arg(unit);
    else if (rc == ERROR_NOT_SUPPORTED)
        text += QStringLiteral("\r\n") + (verb == QLatin1String("restart")
                                               ? common::handRestartText(common::serviceProgramBesideThis())
                                               : common::handStartText(common::serviceProgramBesideThis()));
    return text;
}

qint64 nowMs() {
    const ServiceWaitTiming& timing = serviceWaitTiming();
    // A clock set in serviceWaitTiming replaces the steady clock. Only differences of these values
    // are used, so the epoch does not matter.
    if (timing.clockMs) return timing.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One poll interval, keeping the window live.
void pollWait() {
    // A negative pollMs counts as 0.
    const int ms = std::max(0, serviceWaitTiming().pollMs);
    // Without a Qt application object there is no event loop to run, so the thread just sleeps.
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // A local event loop, quit by a single-shot timer, keeps the window's events served during the
    // wait. Other queued events are handled here as well.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

enum class Goal { Running, Stopped };

// Start and stop share every step but what each state leads to.
bool driveService(bool quiet, Goal goal) {
    // One start time and one limit bound both the open retries and the state polling, so the limit
    // covers the whole call, not each phase.
    const qint64 start = nowMs();
    const qint64 limit = serviceWaitTiming().limitMs;
    ScHandle manager;
    failureNow() = {};
    // A result of 0 means success, here and for every manager call below; any other value is the
    // error code.
    if (const long rc = OpenSCManager(SC_MANAGER_CONNECT, manager.out()); rc != 0) {
        fail(quiet, kNoManager + serviceErrorText(rc), rc, serviceErrorText(rc));
        return false;
    }
    ScHandle service;
    // A failing open is retried once per poll until the shared limit has passed. Only then is the
    // code of the last attempt reported.
    while (true) {
        const long rc = OpenService(manager.get(), ServiceName, GENERIC_READ | GENERIC_EXECUTE, service.out());
        if (rc == 0) break;
        if (nowMs() - start > limit) {
            fail(quiet, kCannotOpen + serviceErrorText(rc), rc, serviceErrorText(rc));
            return false;
        }
        pollWait();
    }

    QString stateWord;
    // Each pass reads the state and requests a start or stop only from a settled state; pending
    // states are just waited out. Example for Running: Stopped leads to StartService, the next
    // pass sees Start Pending and waits, and the pass after that sees Running and answers true.
    while (nowMs() - start < limit) {
        SERVICE_STATUS status;
        if (QueryServiceStatus(service.get(), &status) != 0) {
            fail(quiet, QStringLiteral("Unable to communicate with Sorvex Tavrel Service"), 0,
                 QStringLiteral("the service does not answer"));
            return false;
        }
        const quint32 state = status.dwCurrentState;
        // The state word is kept from the last pass so the timeout message can say where the
        // service stood. It is empty for a state outside 1 to 7.
        stateWord = ServiceStateWord(state);
        if (goal == Goal::Running) {
            if (state == SERVICE_RUNNING) return true;
            // A paused service is treated like a stopped one: a start is requested.
            if (state == SERVICE_STOPPED || state == SERVICE_PAUSED) {
                // A refused start is final; it is not retried within the wait.
                if (const long rc = StartService(service.get()); rc != 0) {
                    fail(quiet, QStringLiteral("Failed to start Sorvex Tavrel Service") +
                                    managerRefusal(rc, QStringLiteral("start")), rc, serviceErrorText(rc));
                    return false;
                }
            }
        } else {
            if (state == SERVICE_STOPPED) return true;
            // A paused service is also asked to stop, like a running one.
            if (state == SERVICE_RUNNING || state == SERVICE_PAUSED) {
                SERVICE_STATUS answered;
                if (const long rc = ControlService(service.get(), SERVICE_CONTROL_STOP, &answered); rc != 0) {
                    fail(quiet, QStringLiteral("Failed to stop Sorvex Tavrel Service") +
                                    managerRefusal(rc, QStringLiteral("stop")), rc, serviceErrorText(rc));
                    return false;
                }
            }
        }
        pollWait();
    }
    // This is reached only when the limit passed without the goal state, and it records error 0.
    // Example with limitMs 60000 and a last state of Start Pending: the reason reads "it did not
    // come to run within 60 seconds; it is being started".
    fail(quiet, QStringLiteral("Sorvex Tavrel Service") + stateWord, 0,
         QStringLiteral("it did not come to %1 within %2 seconds")
                 .arg(goal == Goal::Running ? QStringLiteral("run") : QStringLiteral("a stop"))
                 .arg(limit / 1000) +
             (stateWord.isEmpty() ? QString() : QStringLiteral("; it") + stateWord.toLower()));
    return false;
}

bool notifyInTray(bool quiet) {
    // The found handle goes into the global ServiceWindowHandle rather than a local, and 0 is
    // stored when no window is found.
    ServiceWindowHandle = FindWindow(ServiceWindowClass, ServiceWindowTitle);
    long error = 0;
    if (ServiceWindowHandle != 0) SendMessage(ServiceWindowHandle, TrayMessageId, 0, 0, &error);
    // A window that went away between finding and sending got no wake-up either.
    if (ServiceWindowHandle == 0 || error != 0) {
        show(quiet, kNotInTray);
        return false;
    }
    return true;
}

// "-debug": the service runs in the foreground, where the client neither
// starts nor signals it; whether it works is asked of its heartbeat, which
// this computer's service writes by this computer's clock. Unknown (no row,
// no table, the database out of reach) counts as working: the refresh says more.
bool foregroundServiceWorks(bool quiet) {
    QDateTime last;
    try {
        const auto beats = common::readHeartbeats(TaskDbConnection);
        // Heartbeats are keyed by the computer name in upper case.
        if (!beats || !beats->contains(LocalComputerName.toUpper())) return true;
        last = beats->value(LocalComputerName.toUpper());
    } catch (const platform::Error&) {
        return true;
    }
    // A beat at most heartbeatStaleAfterMs old counts as working. A beat stamped in the future
    // gives a negative age and counts as working too.
    if (last.msecsTo(QDateTime::currentDateTime()) <= common::heartbeatStaleAfterMs()) return true;
    const QString start = common::handStartCommand(common::serviceProgramBesideThis());
    // A living process with a stale beat is described as silent, with the signals to send to it.
    // No process is described as stopped, with the start command, and ", as root," is added when
    // this account does not own the program folder.
    if (serviceProcess())
        show(quiet, serviceSilenceText(last, start) + QStringLiteral("\r\nThe request waits until it answers again."));
    else
        show(quiet, serviceStoppedText(last) +
                        QStringLiteral("\r\nThe request waits until it runs again. Start it%1 with:\r\n")
                            .arg(common::ownsProgramFolder() ? QString() : QStringLiteral(", as root,")) +
                        start);
    return false;
}

bool notifyService(bool quiet) {
    // Tray mode takes precedence over "-debug": a non-zero TrayMessageId always takes the tray
    // path.
    if (TrayMessageId != 0) return notifyInTray(quiet);
    if (common::modGlobal_HasArgument(CommandLineArgs, QStringLiteral("-debug"))) return foregroundServiceWorks(quiet);
    // The notice appears on the first non-quiet call only, because the flag is cleared right after
    // the box.
    if (!quiet && QuellmarkQuantitationNotice) {
        // In a folder that other accounts share the service is the lab's,
        // run by its own account, and never on a member's desktop.
        MsgBox(platform::isOwnProgramFolder()
                   ? QStringLiteral("If you ever use Tavrel to batch automate quantitation, you should run the Tavrel "
                                    "'service' ") +
                         QStringLiteral("component on the desktop. Exit Tavrel, stop SorvexTavrelService and set its "
                                        "startup property to disabled.")
                   : common::sharedServiceNotice(common::serviceProgramBesideThis()),
               vbOKOnly);
        QuellmarkQuantitationNotice = false;
    }
    ScHandle manager;
    if (const long rc = OpenSCManager(SC_MANAGER_CONNECT, manager.out()); rc != 0) {
        show(quiet, kNoManager + serviceErrorText(rc));
        return false;
    }
    ScHandle service;
    if (const long rc = OpenService(manager.get(), ServiceName, SERVICE_USER_DEFINED_CONTROL, service.out());
        rc != 0) {
        show(quiet, kCannotOpen + serviceErrorText(rc));
        return false;
    }
    SERVICE_STATUS status;
    // The wake-up is the custom control ServiceControlCheckNow; the status it fills in is not
    // read.
    if (const long rc = ControlService(service.get(), ServiceControlCheckNow, &status); rc != 0) {
        show(quiet, kCannotTalk + serviceErrorText(rc));
        return false;
    }
    return true;
}

}  // namespace

// There is one timing per process, created on first use with the header's defaults and changed in
// place before start or stop is called.
ServiceWaitTiming& serviceWaitTiming() {
    static ServiceWaitTiming timing;
    return timing;
}

QString serviceStoppedText(const QDateTime& lastBeat) {
    const QDateTime now = QDateTime::currentDateTime();
    // A beat from today shows the time alone; an older beat shows both date and time.
    const QString format =
        lastBeat.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("The service is not running since ") + lastBeat.toString(format);
}

std::optional<qint64> serviceProcess() { return common::runningService(ProgramFolder); }

QString serviceSilenceText(const QDateTime& lastBeat, const QString& startCommand) {
    const std::optional<qint64> pid = serviceProcess();
    // A service that says its database keeps it waiting does not hang.
    if (pid)
        if (const auto wait = common::readDatabaseWaitNote(ProgramFolder)) {
            const QDateTime now = QDateTime::currentDateTime();
            return QStringLiteral("The service is waiting for the task database since %1: it goes on by itself once "
                                  "the database answers. Nothing needs doing to the service: see to the database "
                                  "server%2.")
                .arg(wait->since.toString(wait->since.date() == now.date() ? QStringLiteral("HH:mm:ss")
                                                                             : QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     wait->address.isEmpty() ? QString() : QStringLiteral(" at ") + wait->address);
        }
    // Another account's service is root's to signal and to start.
    const QString asRoot = common::ownsProgramFolder() ? QString() : QStringLiteral(", as root,");
    // With no living process, the text is the stopped text, then " Start it with: " and the
    // command.
    if (!pid) return serviceStoppedText(lastBeat) + QStringLiteral(". Start it%1 with: ").arg(asRoot) + startCommand;
    const QDateTime now = QDateTime::currentDateTime();
    const QString format =
        lastBeat.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // A living service whose note gives no pid (0) is shown with the word PID, so the kill
    // commands read as a template.
    const QString process = *pid > 0 ? QString::number(*pid) : QStringLiteral("PID");
    // %2 appears in all three kill commands, and %4 carries the ", as root," part, which is empty
    // for the folder's owner.
    return QStringLiteral("The service is not answering since %1 (process %2): it runs, but does not work the task "
                          "database. If it was stopped (kill -STOP), let it go on%4 with: kill -CONT %2. If it hangs, "
                          "end it%4 with: kill %2, then start it%4 with: %3")
        .arg(lastBeat.toString(format), process, startCommand, asRoot);
}

const ServiceFailure& lastServiceFailure() { return failureNow(); }

ServiceCommandAdvice serviceCommandAdvice(const QString& verb, long error, const QString& serviceProgram) {
    // An empty program falls back to the service program beside this one.
    const QString program = serviceProgram.isEmpty() ? common::serviceProgramBesideThis() : serviceProgram;
    const QString unit = serviceUnitName(ServiceName);
    // Root is judged by the effective user id.
    const bool root = ::geteuid() == 0;
    const bool restart = verb == QLatin1String("restart");
    const bool known = error == ERROR_NOT_SUPPORTED || error == ERROR_ACCESS_DENIED ||
                       error == ERROR_SERVICE_DISABLED || error == ERROR_SERVICE_DOES_NOT_EXIST;
    // Any code other than these four gives no advice: an empty command and ownHands false.
    if (!known) return {};
    // Where no service manager runs, a service not installed is started by hand too.
    const bool byHand = error == ERROR_SERVICE_DOES_NOT_EXIST && !platform::serviceManagerRuns();
    // Example: ERROR_SERVICE_DOES_NOT_EXIST where no service manager runs is handled as
    // ERROR_NOT_SUPPORTED, which gives the hand-start line instead of an install command.
    switch (byHand ? ERROR_NOT_SUPPORTED : error) {
        case ERROR_NOT_SUPPORTED: {
            // Started by hand: the folder's owner starts it as itself (the line says how).
            QString command = common::handStartCommand(program);
            if (restart) {
                // value_or(0) means that both no process and a process with an unknown pid skip
                // the kill prefix.
                const qint64 pid = serviceProcess().value_or(0);
                // A second service never starts beside the running one: the line waits for its end.
                if (pid > 0)
                    command = QStringLiteral("kill %1; while kill -0 %1 2>/dev/null; do sleep 1; done; ").arg(pid) +
                              command;
            }
            // The line is the account's own to run when it is root or owns the program folder.
            return {command, root || common::ownsProgramFolder()};
        }
        case ERROR_ACCESS_DENIED:
        // The verb is passed to systemctl as given, so "restart" advice restarts the unit.
        case ERROR_SERVICE_DISABLED: return {QStringLiteral("systemctl %1 %2").arg(verb, unit), root};
        case ERROR_SERVICE_DOES_NOT_EXIST:
            // The program is made one shell word, and the install and the verb are joined by && so
            // the verb runs only after a successful install.
            return {common::shellWord(program) + QStringLiteral(" -install && systemctl %1 %2").arg(verb, unit), root};
        default: return {};
    }
}

QString serviceAdviceText(const QString& verb, const ServiceCommandAdvice& advice) {
    if (advice.command.isEmpty()) return QString();
    // Example: "restart" becomes "Restart".
    const QString capital = verb.left(1).toUpper() + verb.mid(1);
    if (advice.ownHands) return QStringLiteral("%1 it with this line:\r\n").arg(capital) + advice.command;
    return QStringLiteral("This account may not %1 it: ask an administrator to run this line, as root:\r\n").arg(verb) +
           advice.command;
}

QString ServiceStateWord(quint32 state) {
    switch (state) {
        // Each word starts with a space so it can follow the service name directly.
        case SERVICE_STOPPED: return QStringLiteral(" is Stopped");
        case SERVICE_START_PENDING: return QStringLiteral(" is being Started");
        case SERVICE_STOP_PENDING: return QStringLiteral(" is in the process of being Stopped");
        case SERVICE_RUNNING: return QStringLiteral(" is Running");
        case SERVICE_CONTINUE_PENDING: return QStringLiteral(" is in the process of being Continued");
        case SERVICE_PAUSE_PENDING: return QStringLiteral(" is in the process of being Paused");
        case SERVICE_PAUSED: return QStringLiteral(" is Paused");
        default: return QString();
    }
}

bool serviceRegistered() {
    ScHandle manager;
    // Failing to reach the manager reads as not registered.
    if (OpenSCManager(SC_MANAGER_CONNECT, manager.out()) != 0) return false;
    ScHandle service;
    return OpenService(manager.get(), ServiceName, SERVICE_QUERY_STATUS, service.out()) == 0;
}

bool modGlobal_NotifyService(bool quiet) {
    try {
        return notifyService(quiet);
    } catch (...) {
        return false;  // nothing escapes; the handles are closed by now
    }
}

bool modGlobal_StartService(bool quiet) {
    try {
        return driveService(quiet, Goal::Running);
    } catch (...) {
        return false;
    }
}

bool modGlobal_StopService(bool quiet) {
    try {
        return driveService(quiet, Goal::Stopped);
    } catch (...) {
        return false;
    }
}

bool modGlobal_RestartService(bool quiet) {
    try {
        // The failure is cleared here because driveService, which would clear it, runs only after
        // the restart request.
        failureNow() = {};
        ScHandle manager;
        if (const long rc = OpenSCManager(SC_MANAGER_CONNECT, manager.out()); rc != 0) {
            fail(quiet, kNoManager + serviceErrorText(rc), rc, serviceErrorText(rc));
            return false;
        }
        ScHandle service;
        if (const long rc = OpenService(manager.get(), ServiceName, GENERIC_READ | GENERIC_EXECUTE, service.out());
            rc != 0) {
            fail(quiet, kCannotOpen + serviceErrorText(rc), rc, serviceErrorText(rc));
            return false;
        }
        // One job of the service manager: whoever may not run it is told the
        // one command that leaves the service running again.
        if (const long rc = RestartService(service.get()); rc != 0) {
            fail(quiet, QStringLiteral("Failed to restart Sorvex Tavrel Service") +
                            managerRefusal(rc, QStringLiteral("restart")), rc, serviceErrorText(rc));
            return false;
        }
    } catch (...) {
        return false;
    }
    // Once the restart request succeeds, the start wait clears the failure again and gets its own
    // full limit.
    return modGlobal_StartService(quiet);  // waits until the new service answers
}

bool modGlobal_StartTrayProgram(const QString& program) {
    // Never in a folder that other accounts write: the tray service would run
    // their tasks and commands as this user.
    if (const QString refused = common::trayServiceRefusal(program); !refused.isEmpty()) {
        platform::MsgBox(refused, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Sorvex Tavrel"));
        return false;
    }
    qint64 pid = 0;
    try {
        // The program is started detached with "-systray"; success is a non-zero pid.
        pid = platform::Process::startDetached(program, {QStringLiteral("-systray")});
    } catch (const platform::Error&) {
        // An Error from the start counts the same as pid 0 and leads to the box below.
        pid = 0;
    }
    if (pid != 0) return true;
    platform::MsgBox(QStringLiteral("Unable to start Sorvex Tavrel Service as system tray application"),
                     platform::vbOKOnly, QStringLiteral("Sorvex Tavrel"));
    return false;
}

}  // namespace tavrel
