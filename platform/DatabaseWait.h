#pragma once
// How a thread waits for its database. A step of a server connection (an
// open, a statement) runs beside the thread that asked for it, which waits
// for its answer within a bound. Without a policy the thread just waits; a
// windowed program installs one for its window's thread, and the wait then
// serves the window, names the server it waits for and can be cancelled.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

struct DatabaseWaitPolicy {
    // A step has not answered at once: it waits for `address` ("HOST:PORT").
    // Empty: the thread waits without serving anything.
    std::function<void(const QString& address)> begin;
    std::function<void()> end;
    // Serves one slice of the thread's events.
    std::function<void()> serve;
    // True once the user gave up on the wait.
    std::function<bool()> cancelled;
};

// For the calling thread; the previous policy is returned.
DatabaseWaitPolicy setDatabaseWaitPolicy(DatabaseWaitPolicy policy);

// A short wait of the calling thread for something that is no step of a
// server (a lock another program holds): a window's thread that serves its
// events while it waits (its policy says so) serves them now, without
// showing anything; any other thread just sleeps for `ms`.
void serveWhileWaiting(int ms);

// The server steps under way on this program's threads, for any thread
// to ask about: a service that cannot answer while its database keeps it
// waiting says so from another thread. Marked by each step of a server
// connection (an open, a statement) for as long as it runs.
struct ServerStepUnderWay {
    QDateTime since;  // when the oldest step under way began
    qint64 ms = 0;    // how long it has run, by the steady clock
    QString address;  // "HOST:PORT" of the server it waits for
};
std::optional<ServerStepUnderWay> oldestServerStep();

class ServerStepMark {
public:
    explicit ServerStepMark(const QString& address);
    ~ServerStepMark();
    ServerStepMark(const ServerStepMark&) = delete;
    ServerStepMark& operator=(const ServerStepMark&) = delete;

private:
    quint64 id_;
};

}  // namespace platform
