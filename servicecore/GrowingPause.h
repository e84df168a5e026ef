#pragma once
// The pause after a try that the search server turned away: the first
// (5 s), doubled at each try turned away again, up to the longest (a few
// minutes), and never shorter than a Retry-After the server named (up to an
// hour). Tries that were under way together when the first of them was
// turned away are one try. One pause, on one clock: the server's faults,
// a search without a status and a task paused for its server all use it.
#include "servicecore/OutageLog.h"

#include <optional>

namespace tavrelsvc {

// Milliseconds of the steady clock the server's pauses and the search's
// hour run on; tests set it with setServerOutageClock (ServerFaults.h).
qint64 serverClockMs();
// The clock itself (ServerFaults.h's setServerOutageClock sets it).
OutageLog::Clock& serverClock();

class GrowingPause {
public:
    // A try was turned away now; `askedMs` is the pause the server asked for.
    void turnedAway(std::optional<qint64> askedMs = std::nullopt);
    // How long the next try still waits: 0 when it may go.
    qint64 leftMs() const;
    qint64 pauseMs() const { return pauseMs_; }
    // A try went through: the next refusal starts from the first pause.
    void reset() { pauseMs_ = nextTryMs_ = 0; }

private:
    qint64 pauseMs_ = 0;
    qint64 nextTryMs_ = 0;
};

}  // namespace tavrelsvc
