// Start-up's service start: wake the service, or start it, or on the user's
// word run the service program in the tray (only in a program folder of the
// user's own, on a desktop that has a tray), or else go on without it.
#include "client/ClientProgramGlobals.h"
#include "client/StartupSequence.h"
#include "clientcore/ClientGlobals.h"
#include "clientcore/HandlerGuard.h"
#include "common/CommandLineArgs.h"
#include "common/ServiceCommands.h"
#include "clientcore/ServiceWakeUp.h"
#include "client/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/OwnFolder.h"
#include "platform/ProgramFolder.h"
#include "platform/WindowMessages.h"
#include "status/forms/StatusPage.h"

#include <QTimer>

#include <cstdio>

namespace tavrel {

namespace {

const QString kTitle = QStringLiteral("Sorvex Tavrel");

// One question: why the service did not start and what to do about it in
// words above the Abort, Retry, Ignore lines. Retry shows the task database's
// preferences only where the service itself may have failed on them; where
// this account or computer cannot start it, Retry tries again (once someone
// started it). The last line offers what Ignore does: the service program on
// this desktop where that may be, else going on without it.
QString unableToStart(bool trayAllowed, const ServiceFailure& failure, const ServiceCommandAdvice& advice) {
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Unable to start the Sorvex Tavrel Service");
    if (!failure.reason.isEmpty()) text += QStringLiteral(": ") + failure.reason + QLatin1Char('.');
    if (const QString todo = serviceAdviceText(QStringLiteral("start"), advice); !todo.isEmpty()) text += crlf + todo;
    text += crlf + QStringLiteral("  Choose Abort to to exit Sorvex Tavrel") + crlf;
    text += advice.command.isEmpty()
                ? QStringLiteral("  Choose Retry to verify Task database connection string and try again")
                : QStringLiteral("  Choose Retry to try again once it is started");
    return text + crlf +
           (trayAllowed ? QStringLiteral("  Choose Ignore to run the Sorvex Tavrel service component on the desktop")
                        : QStringLiteral("  Choose Ignore to go on without the service: tasks can be edited, and "
                                         "they run once it is started"));
}

}  // namespace

QString StartupSequence::trayRefusal() const {
    if (QString refused = common::trayServiceRefusal(serviceProgram_); !refused.isEmpty()) return refused;
    if (systemTrayAvailable_ && !systemTrayAvailable_()) return common::noSystemTrayText(serviceProgram_);
    return QString();
}

bool StartupSequence::startService() {
    // What the window later starts or names for the service: the same program as here.
    window_.pageStatus->watchdog().trayProgram = serviceProgram_;
    TrayMessageId = 0;
    if (!serviceChannelTrusted()) return true;
    if (platform::FindWindow(QString(), ServiceWindowTitle) != 0)
        TrayMessageId = platform::RegisterWindowMessage(ServicePrivateMessageName);
    // A foreground service ("-debug") is the user's to start: the status line
    // says whether it works.
    if (TrayMessageId == 0 && common::modGlobal_HasArgument(CommandLineArgs, QStringLiteral("-debug"))) return true;
    // A service that started but does not take the wake-up is asked a few
    // times; the refresh wakes it again later.
    for (int started = 0; started < 3 && !modGlobal_NotifyService(true); ++started) {
        say(QStringLiteral("Starting Sorvex Tavrel service"));
        // Its failure is said in the question, not in a box of its own before it.
        while (!modGlobal_StartService(true)) {
            const bool trayAllowed = trayRefusal().isEmpty();
            const ServiceFailure failure = lastServiceFailure();
            const ServiceCommandAdvice advice = serviceCommandAdvice(QStringLiteral("start"), failure.error, serviceProgram_);
            // Enter never ends the client: the default is Ignore.
            const int answer = platform::MsgBox(unableToStart(trayAllowed, failure, advice),
                                                platform::vbAbortRetryIgnore | platform::vbDefaultButton3, kTitle);
            if (answer == platform::vbAbort) return false;
            if (answer == platform::vbRetry) {
                if (!advice.command.isEmpty()) continue;
                showPreferences(2);
                if (ExitRequested) return false;
                continue;
            }
            if (trayAllowed) {
                TrayMessageId = platform::RegisterWindowMessage(ServicePrivateMessageName);
                return modGlobal_StartTrayProgram(serviceProgram_);
            }
            goOnWithoutService();
            return true;
        }
    }
    return true;
}

// Asked once: the window opens, its status line says that the service is
// not running and what starts it (or whom to ask), and the refresh asks
// nothing more (the user may not start the lab's service anyway).
void StartupSequence::goOnWithoutService() {
    window_.pageStatus->watchdog().goOnWithoutService();
    window_.pageStatus->noteWakeUp(false);
}

// The service's sockets lie in its runtime folder, which only the service's
// account may write. One that another account made or may write could hold
// anybody's socket in the service's name: the client asks nothing there, says
// so once (on stderr at once, in a box once its window is up, and in the
// status line) and goes on; the service takes the tasks up at its next look
// at the task database. The service, which owns the program folder, puts such
// a folder aside when it starts: that is what an administrator does.
bool StartupSequence::serviceChannelTrusted() {
    const QString problem = platform::runtimeFolderProblem(ProgramFolder);
    if (problem.isEmpty()) return true;
    const QString text =
        QStringLiteral("Tavrel cannot reach Sorvex Tavrel Service: ") + problem +
        QStringLiteral(", so another account could answer in the service's name. Tavrel goes on without asking the "
                       "service anything: tasks can be edited and run, and the service takes them up at its next look "
                       "at the task database. Tell your administrator: the service puts that folder aside and makes "
                       "its own when it is started again.");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QTimer::singleShot(0, &window_, guarded(QStringLiteral("serviceChannelTrusted"), [text] {
        platform::MsgBox(text, platform::vbOKOnly | platform::vbExclamation, kTitle);
    }));
    window_.pageStatus->watchdog().goOnWithoutService();
    window_.pageStatus->watchdog().stopWaking();
    window_.setServiceNote(QStringLiteral("Sorvex Tavrel Service cannot be reached: ") + problem +
                           QStringLiteral(". Tell your administrator."));
    return false;
}

}  // namespace tavrel
