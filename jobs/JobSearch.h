#pragma once
// The search a job runs at its server: the server, the search's id and
// title, when it was submitted, and how the server has answered about it (a
// status poll without a status, results not whole), with the bookkeeping of
// the job's waits for that server. The job's search steps own it; the job
// reads it to word its notes and to time its ticks.
#include "servicecore/GrowingPause.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace tavrelsvc {

// How the requests of the job's ticks get on with the server, and what the
// task said of its waits for it.
struct ServerWaitBook {
    bool staleWaitNoteCleared = false;
    int requestsUnderWay = 0;            // requests of the tick under way
    int tickRequests = 0;                // requests the tick has sent
    bool serverFaultNamed = false;       // the task said it waits for its server
    bool waitedForPerson = false;        // ... for a refusal a person must answer
    bool resumeWhenServerAnswers = false;  // paused by the service for its server
    GrowingPause pausedTry;              // ... tried again at this pause
    GrowingPause ownPause;               // after an answer that was not the step's document
    bool connectedSaid = false;          // "Connected to" said since the last login that went through
    bool tickWaited = false;             // the tick's step waits for its server
    qint64 tickStartedMs = 0;            // server clock
    bool serverWaitNamed = false;        // the event log has named the waits that go on
    bool tickNamedAWait = false;         // a request of this tick waited long
    bool noteShowsWait = false;          // the note names the wait under way
    qint64 noteSeconds = 0;              // ... after so many seconds
};

class JobSearch {
public:
    // The task's search server ("" until the host gives it).
    const QString& serverUrl() const { return serverUrl_; }
    void setServerUrl(const QString& url) { serverUrl_ = url; }

    // The server's id of the search under way (or last submitted), "" when none.
    const QString& taskId() const { return taskId_; }
    void setTaskId(const QString& id) { taskId_ = id; }
    // The title the current file's search is sent under.
    const QVariant& title() const { return title_; }
    void setTitle(const QVariant& title) { title_ = title; }

    // The submission's time as its result row keeps it; the search's polls
    // are timed from the moment on the steady clock.
    void submitted(const QDateTime& when);
    QDateTime submittedAt() const { return submittedAt_; }
    qint64 msSinceSubmitted() const;

    // The server answered a status poll without a status: true the first
    // time for the search (it is said then).
    bool noStatusFirstTime() { return !std::exchange(noStatusSaid_, true); }
    // It named the search's state again: true when its lack was said.
    bool statusBack() { return std::exchange(noStatusSaid_, false); }

    // The results reply of the search that ended with `code` was not whole,
    // `nowMs` on the server clock; true the first time it is to be said in
    // the task's own words.
    void notWholeSince(qint16 code, qint64 nowMs);
    bool notWholeFirstSaid();
    // How long the results have not been whole, nothing while they were; and
    // the code of the search they are of.
    std::optional<qint64> resultsNotWholeMs(qint64 nowMs) const;
    std::optional<qint16> resultsAwaited() const;
    // The results are whole (or the search ended otherwise): true when they
    // were not.
    bool resultsWhole() { return std::exchange(notWhole_, std::nullopt).has_value(); }
    // The hour the results may stay not whole is counted from `nowMs` (a resume).
    void restartNotWholeClock(qint64 nowMs) {
        if (notWhole_) notWhole_->sinceMs = nowMs;
    }

    ServerWaitBook& waits() { return waits_; }
    const ServerWaitBook& waits() const { return waits_; }

private:
    struct NotWhole {
        qint64 sinceMs = 0;  // server clock
        qint16 code = 0;     // the search's completion code
        bool said = false;   // in the task's own words (a cut the server's wait says is not)
    };
    QString serverUrl_;
    QString taskId_;
    QVariant title_;
    QDateTime submittedAt_;
    qint64 submittedSteadyMs_ = 0;
    bool noStatusSaid_ = false;
    std::optional<NotWhole> notWhole_;
    ServerWaitBook waits_;
};

}  // namespace tavrelsvc
