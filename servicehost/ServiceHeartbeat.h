#pragma once
// The service's heartbeat: its computer's row in the task database's
// heartbeat table, written at start-up and then every period for as long as
// it runs and reaches its database. A client that finds the row old knows the
// service is not working the database (killed, stopped, or cut off from it),
// however the service was started. While the database keeps it waiting, a
// thread of its own says so in the runtime folder's note (common/Heartbeat.h),
// which it takes back once the wait is over.
#include "common/Heartbeat.h"

#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tavrelsvc {

class ServiceHeartbeat : public QObject {
public:
    explicit ServiceHeartbeat(QObject* parent = nullptr);
    ~ServiceHeartbeat() override;

    // Makes the table when the database lacks it, beats at once and then
    // every common::heartbeatPeriodMs().
    void start();
    void stop();
    // One beat. Passed over (and tried again soon) inside another step's
    // transaction or wait, and while the database is lost.
    void beat();

private:
    void watch();
    void setLost(bool lost);

    QTimer timer_;
    QTimer retry_;
    bool warned_ = false;  // a beat that fails is logged once until one succeeds

    QString folder_;  // the program folder whose runtime folder holds the note
    std::thread watch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::optional<QDateTime> lostSince_;  // the connection is lost and not made again yet
    QDateTime lastBeat_;                  // the last beat written
};

}  // namespace tavrelsvc
