// TavrelService: "-install [-silent]", "-uninstall", "-debug" (foreground, the
// event log echoed on standard error), "-systray" (tray icon), service mode
// (what the service manager starts), "--help" and "--version". Switches are
// compared without regard to case, anywhere on the command line; any other
// argument is refused with the usage (exit status 2).
#include "common/ServiceCommands.h"
#include "platform/Fiber.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/StackAwareApplication.h"
#include "platform/SysLog.h"
#include "servicecore/EventLog.h"
#include "servicehost/FatalEnd.h"
#include "servicehost/ServiceInstall.h"
#include "servicehost/ServiceSwitches.h"
#include "servicehost/StopSignals.h"
#include "servicehost/frmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace tavrelsvc;

namespace {

// Service mode must never wait on a dialog: a message goes to the logs instead.
class LoggingMessageBoxes : public platform::MessageBoxHandler {
public:
    int show(const QString& text, int style, const QString& title) override {
        platform::writeSystemEvent(1, 109, title + QStringLiteral(": ") + text);
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        const int buttons = style & 7;
        return buttons == platform::vbYesNo || buttons == platform::vbYesNoCancel ? platform::vbYes : platform::vbOK;
    }
};

class WidgetMessageBoxes : public platform::MessageBoxHandler {
public:
    int show(const QString& text, int, const QString& title) override {
        QMessageBox::information(nullptr, title, text);
        return platform::vbOK;
    }
};

bool hasDisplay() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// What the command line asks besides running the service (help, version,
// install, uninstall, a switch refused): its exit status, nothing to run on.
std::optional<int> answerWithoutRunning(const ServiceSwitches& switches, int& argc, char* argv[]) {
    if (!switches.unknown.isEmpty()) {
        std::fprintf(stderr, "TavrelService: unknown switch \"%s\"\n\n%s", qPrintable(switches.unknown.first()),
                     qPrintable(serviceUsage()));
        return 2;
    }
    if (switches.help) {
        std::fputs(qPrintable(serviceUsage()), stdout);
        return 0;
    }
    if (switches.version) {
        std::printf("%s\n", qPrintable(serviceVersionText()));
        return 0;
    }
    if (switches.install || switches.uninstall) {
        QCoreApplication app(argc, argv);
        return switches.install ? frmMain_InstallService(switches.silent) : frmMain_UninstallService(switches.silent);
    }
    return std::nullopt;
}

// The service without a window runs Qt's own event loop, not GLib's: its
// requests' sockets join and leave the loop a few times a request, and GLib
// wakes its loop with a write at each of them, thousands a minute under a
// full load of searches. The programs it starts are told nothing of this.
std::unique_ptr<QCoreApplication> makeWindowlessApplication(int& argc, char* argv[]) {
    static const char kNoGlib[] = "QT_NO_GLIB";
    const std::optional<QByteArray> before =
        qEnvironmentVariableIsSet(kNoGlib) ? std::optional(qgetenv(kNoGlib)) : std::nullopt;
    qputenv(kNoGlib, "1");
    auto app = std::make_unique<platform::StackAwareApplication<QCoreApplication>>(argc, argv);
    if (before)
        qputenv(kNoGlib, *before);
    else
        qunsetenv(kNoGlib);
    return app;
}

// The application the mode runs in; nothing (said why) when it may not run.
// The tray service is one user's, on that user's desktop: it runs every task
// of the computer as that user, so never in a folder that other accounts
// write (their tasks would run as this user). Without a tray it ends rather
// than run tasks where no client can wake or stop it.
std::unique_ptr<QCoreApplication> makeApplication(RunMode mode, const QString& self, int& argc, char* argv[]) {
    if (mode != RunMode::SysTray) {
        // The jobs' requests wait beside each other (platform/InetWait.h).
        return makeWindowlessApplication(argc, argv);
    }
    if (const QString refused = common::trayServiceRefusal(self); !refused.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(refused));
        return nullptr;
    }
    if (!hasDisplay()) {
        std::fprintf(stderr, "%s\n", qPrintable(common::noSystemTrayText(self)));
        return nullptr;
    }
    auto app = std::make_unique<platform::StackAwareApplication<QApplication>>(argc, argv);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fprintf(stderr, "%s\n", qPrintable(common::noSystemTrayText(self)));
        return nullptr;
    }
    return app;
}

}  // namespace

int main(int argc, char* argv[]) {
    ignoreBrokenPipes();
    if (!platform::anchorProgramFolder()) return 1;
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const ServiceSwitches switches = parseServiceSwitches(args);
    if (const auto status = answerWithoutRunning(switches, argc, argv)) return *status;

    // Task rows carry commands that the service runs, and every member of the
    // program folder's group writes them: only the folder's owner (the
    // service's own account) works the folder, never root in a shared one.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (const QString refused = common::serviceOwnerRefusal(self); !refused.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(refused));
        platform::writeSystemEvent(1, 109, refused);
        return 1;
    }

    // What the service makes (database, event log, cache folders) the program
    // folder's group shares, nobody else; its task commands inherit that.
    ::umask(S_IRWXO);

    frmMain::Options options;
    if (switches.debug) options.mode = RunMode::Debug;
    if (switches.systray) options.mode = RunMode::SysTray;
    options.silent = switches.silent;
    const std::unique_ptr<QCoreApplication> app = makeApplication(options.mode, self, argc, argv);
    if (!app) return 1;

    LoggingMessageBoxes loggingBoxes;
    WidgetMessageBoxes widgetBoxes;
    // Until the window is unloaded; what is said after goes to standard error.
    std::optional<platform::MessageBoxHandlerGuard> boxesInstalled(
        std::in_place, options.mode == RunMode::Service   ? static_cast<platform::MessageBoxHandler*>(&loggingBoxes)
                       : options.mode == RunMode::SysTray ? static_cast<platform::MessageBoxHandler*>(&widgetBoxes)
                                                          : nullptr);
    EventLogStream::setEcho(options.mode == RunMode::Debug);

    reportFatalEnds();
    // Without a stack of their own, the jobs' requests wait one after another
    // on the service's stack: slower, not ended.
    platform::setFiberStackProblemHandler([](const QString& problem) {
        modGlobal_WriteEventLog(EventError, 0, QStringLiteral(" "), QStringLiteral(" "),
                                QStringLiteral("The service cannot give a request's wait a stack of its own (") +
                                    problem +
                                    QStringLiteral("): its requests wait one after another until its address space "
                                                   "is raised (LimitAS / ulimit -v)"));
    });
    frmMain window(options);
    StopSignals stopSignals([&window] { window.requestStop(); });
    if (!stopSignals.install()) std::fprintf(stderr, "The stop signals cannot be caught; SIGTERM ends the program at once\n");
    // The core application: a widget application exists in tray mode only.
    window.setOnUnloaded([&stopSignals] {
        stopSignals.stopped();
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    });

    // A stop asked for during the start-up is no failure.
    if (!window.Form_Load()) return window.stopRequested() ? 0 : 1;
    const int status = app->exec();
    window.Form_Unload();
    boxesInstalled.reset();
    return status;
}
