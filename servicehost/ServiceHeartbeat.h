#pragma once
// The service's heartbeat: its computer's row in the task database's
// heartbeat table, written at start-up and then every period for as long as
// it runs and reaches its database. A client that finds the row old knows the
// service is not working the database (killed, stopped, or cut off from it),
// however the service was started.
#include <QObject>
#include <QTimer>

namespace tavrelsvc {

class ServiceHeartbeat : public QObject {
public:
    explicit ServiceHeartbeat(QObject* parent = nullptr);

    // Makes the table when the database lacks it, beats at once and then
    // every common::heartbeatPeriodMs().
    void start();
    void stop();
    // One beat. Passed over (and tried again soon) inside another step's
    // transaction or wait, and while the database is lost.
    void beat();

private:
    QTimer timer_;
    QTimer retry_;
    bool warned_ = false;  // a beat that fails is logged once until one succeeds
};

}  // namespace tavrelsvc
