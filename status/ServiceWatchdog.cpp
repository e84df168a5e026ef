/*
 * Wakes this computer's service after each refresh and offers, at most once per run, to start it.
 * Both go through zero-delay timers on an owned context object, so they run from the event loop.
 * run reports each wake-up through onWakeUp. offerStart asks, starts the service the way this
 * client meets it, then wakes it and reports the same way.
 */
#include "status/ServiceWatchdog.h"

#include "clientcore/ClientGlobals.h"
#include "clientcore/HandlerGuard.h"
#include "clientcore/ServiceWakeUp.h"
#include "common/CommandLineArgs.h"
#include "common/ProcessHelpers.h"
#include "common/ServiceCommands.h"
#include "platform/MessageBox.h"
#include "platform/ServiceManager.h"

#include <QTimer>

#include <unistd.h>

namespace tavrel {

namespace {

constexpr int kWaitAfterStartSeconds = 5;

bool foreground() {
    // Only a client without a tray and with -debug counts as foreground.
    return TrayMessageId == 0 && common::modGlobal_HasArgument(CommandLineArgs, QStringLiteral("-debug"));
}

}  // namespace

ServiceWatchdog::ServiceWatchdog()
    : wait([](int seconds) { common::modGlobal_WaitSeconds(seconds); }),
      trayProgram(common::serviceProgramBesideThis()) {}

bool ServiceWatchdog::mayStart() const {
    if (foreground()) return false;
    if (TrayMessageId != 0) return common::trayServiceRefusal(trayProgram).isEmpty();
    // Only root may start the system unit; without a service manager nothing
    // the client does starts it (the status line names the hand start).
    return ::geteuid() == 0 && platform::serviceManagerRuns();
}

void ServiceWatchdog::run() {
    // waking_ keeps a second wake-up from being queued while one is still pending.
    if (foreground() || silent_ || waking_) return;
    waking_ = true;
    QTimer::singleShot(0, &context_, guarded(QStringLiteral("ServiceWatchdog_WakeUp"), [this] {
        const bool delivered = modGlobal_NotifyService(true);
        waking_ = false;
        if (onWakeUp) onWakeUp(delivered);
    }));
}

void ServiceWatchdog::offerStart() {
    if (offered_ || foreground() || silent_) return;
    if (!(startAllowed ? startAllowed() : mayStart())) return;
    // Set before the question, so a No also ends the offers for this run.
    offered_ = true;
    QTimer::singleShot(0, &context_, guarded(QStringLiteral("ServiceWatchdog_OfferStart"), [this] {
        if (platform::MsgBox(QStringLiteral("Sorvex Tavrel Service is not running. Try to start it?"),
                             platform::vbYesNo, QStringLiteral("Sorvex Tavrel")) != platform::vbYes)
            return;
        const bool started = TrayMessageId != 0 ? startTrayProgram() : modGlobal_StartService(false);
        if (!started) return;
        if (TrayMessageId != 0) wait(kWaitAfterStartSeconds);  // the tray program opens its window first
        const bool delivered = modGlobal_NotifyService(true);
        if (onWakeUp) onWakeUp(delivered);
    }));
}

bool ServiceWatchdog::startTrayProgram() { return modGlobal_StartTrayProgram(trayProgram); }

}  // namespace tavrel
