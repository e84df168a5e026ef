#pragma once
// The end of every refresh: the service is woken so that it reads the task
// table at once, and what the wake-up found goes to the window's one verdict
// on the service (ServiceState), which says it in the status bar and the
// rows. Nothing here shows a box on a timer: the wake-up runs beside the
// refresh (a service that was stopped takes a while to not answer), and the
// question "Try to start it?" is asked at most once in a client's run, from
// the event loop, and only of an account that may start the service.
#include <QObject>
#include <QString>

#include <functional>

namespace tavrel {

class ServiceWatchdog {
public:
    ServiceWatchdog();

    // Wakes the service, beside the refresh; onWakeUp gets the outcome.
    // A foreground service ("-debug") is neither woken nor started: its
    // heartbeat and its process say how it is.
    void run();
    // The service was found not running: asks once in this run, beside the
    // refresh, when this account may start it, and starts it on Yes.
    void offerStart();
    // Start-up asked already (its Abort, Retry, Ignore): no question more.
    void goOnWithoutService() { offered_ = true; }
    // True while nothing reaches the service (start-up found its channel
    // untrusted): no wake-up is sent.
    void stopWaking() { silent_ = true; }

    // Whether this account may start the service: root through the service
    // manager, or the tray program in a folder of the user's own.
    bool mayStart() const;

    std::function<void(bool delivered)> onWakeUp;
    // Seams for tests: the pause after a start (default: 5 seconds, serving
    // events), the service program the client starts in the tray and names
    // in its advice (default: TavrelService beside this program)
    // and who may start the service (default: mayStart()).
    std::function<void(int seconds)> wait;
    QString trayProgram;
    std::function<bool()> startAllowed;

private:
    bool startTrayProgram();
    QObject context_;  // runs the wake-up and the question from the event loop
    bool waking_ = false;
    bool offered_ = false;
    bool silent_ = false;
};

}  // namespace tavrel
