#include "status/ServiceAdvice.h"

#include "clientcore/ClientGlobals.h"
#include "common/CommandLineArgs.h"
#include "common/ServiceCommands.h"

#include <unistd.h>

namespace tavrel {

namespace {

// The start the way this client meets the service: the tray program, or the
// unit (root's), or the lasting hand start.
QString startCommand(const QString& serviceProgram) {
    if (TrayMessageId != 0) return common::trayStartCommand(serviceProgram);
    if (common::modGlobal_HasArgument(CommandLineArgs, QStringLiteral("-debug")))
        return common::handStartCommand(serviceProgram);
    return common::administratorStartCommand(serviceProgram);
}

// A service may be busy for a while: the advice to end it counts from a
// time it states, some minutes after its last sign of work.
constexpr int kHangAfterSeconds = 300;

QString hangTime(const ServiceStateVerdict& v, const QDateTime& now) {
    const QDateTime at = (v.since.isValid() ? v.since : now).addSecs(kHangAfterSeconds);
    return at.toString(at.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

ServiceLine serviceLine(const ServiceStateVerdict& v, const QDateTime& now, const QString& serviceProgram) {
    if (v.working()) return {};
    const QString since = v.sinceText(now);
    QString text = QStringLiteral("Sorvex Tavrel Service is ") + v.words() +
                   (since.isEmpty() ? QString() : QLatin1Char(' ') + since);
    // Root and the folder's owner act themselves; a member asks an administrator.
    const bool ownHands = ::geteuid() == 0 || common::ownsProgramFolder();
    const QString asRoot = ownHands ? QString() : QStringLiteral(", as root,");
    const QString act = ownHands ? QString() : QStringLiteral("ask an administrator to ");
    if (v.condition == ServiceCondition::WaitingForDatabase) {
        // Its database keeps it waiting: ending it would lose its place and mend nothing.
        text += QStringLiteral(": tasks wait for it. The task database%1 does not answer it; the service goes on by "
                               "itself once the database answers. Nothing needs doing to the service: see to the "
                               "database server.")
                    .arg(v.database.isEmpty() ? QString() : QStringLiteral(" server at ") + v.database);
        return {text, text + QStringLiteral("\nThis line goes by itself once the service works again.")};
    }
    if (v.condition == ServiceCondition::NotRunning) {
        text += QStringLiteral(": tasks wait for it. ") +
                (ownHands ? QStringLiteral("Start it with: ")
                          : QStringLiteral("Ask an administrator to start it, as root, with: ")) +
                startCommand(serviceProgram);
    } else {
        const QString pid = v.process > 0 ? QString::number(v.process) : QStringLiteral("PID");
        text += QStringLiteral(" (process %1): tasks wait for it. ").arg(pid);
        // Starting another would not help: the one that lives holds the program folder.
        if (v.stopped)
            text += QStringLiteral("It was stopped; %1let it go on%2 with: kill -CONT %3").arg(act, asRoot, pid);
        else
            text += QStringLiteral("It runs but does not work the task database, and does not say it waits for "
                                   "it; if it still does not answer at %5, %1end it%2 with: kill %3, then start it "
                                   "with: %4")
                        .arg(act, asRoot, pid, startCommand(serviceProgram), hangTime(v, now));
    }
    return {text, text + QStringLiteral("\nThe tasks of this computer say the same; this line goes by itself once "
                                        "the service works again.")};
}

}  // namespace tavrel
