#include "status/ServiceWatchdog.h"

#include "clientcore/ClientGlobals.h"
#include "common/CommandLineArgs.h"
#include "common/ProcessHelpers.h"
#include "common/ServiceCommands.h"
#include "clientcore/ServiceWakeUp.h"
#include "platform/MessageBox.h"


namespace tavrel {

namespace {

constexpr int kWaitAfterStartSeconds = 5;
const QString kTitle = QStringLiteral("Sorvex Tavrel");

bool askYes(const QString& question) {
    return platform::MsgBox(question, platform::vbYesNo, kTitle) == platform::vbYes;
}

}  // namespace

ServiceWatchdog::ServiceWatchdog()
    : wait([](int seconds) { common::modGlobal_WaitSeconds(seconds); }),
      trayProgram(common::serviceProgramBesideThis()) {}

void ServiceWatchdog::goOnWithoutService(std::function<void(bool running)> report) {
    report_ = report ? std::move(report) : [](bool) {};
}

void ServiceWatchdog::run() {
    // A foreground service ("-debug") is neither woken nor started by the
    // client: the status line and the tasks' marks say when it has stopped.
    if (TrayMessageId == 0 && common::modGlobal_HasArgument(CommandLineArgs, QStringLiteral("-debug"))) return;
    if (report_) {
        report_(modGlobal_NotifyService(true));
        return;
    }
    while (!modGlobal_NotifyService(false)) {
        if (!askYes(QStringLiteral("Sorvex Tavrel Service is not running. Try to start it?"))) return;
        const bool started = TrayMessageId != 0 ? startTrayProgram() : startWindowsService();
        if (!started) return;
        wait(kWaitAfterStartSeconds);
    }
}

bool ServiceWatchdog::startTrayProgram() { return modGlobal_StartTrayProgram(trayProgram); }

bool ServiceWatchdog::startWindowsService() {
    while (!modGlobal_StartService(false))
        if (!askYes(QStringLiteral("Unable to start Sorvex Tavrel Service. Try again?"))) return false;
    return true;
}

}  // namespace tavrel
