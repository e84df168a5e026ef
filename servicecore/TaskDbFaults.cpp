#include "servicecore/TaskDbFaults.h"

#include "common/Preferences.h"
#include "common/TaskDbConnection.h"
#include "common/TaskDbTables.h"
#include "platform/AdoErrors.h"
#include "platform/Error.h"
#include "servicecore/EventLog.h"
#include "servicecore/OutageLog.h"
#include "servicecore/ServiceTaskDbReconnect.h"
#include "servicecore/TaskDb.h"

#include <QStringList>

#include <algorithm>
#include <optional>

using namespace common::preferencevalues;

namespace tavrelsvc {

namespace {

// The first pause after a refused write: a lock held for a moment is tried
// again soon (each try of a locked file waits the engine's own busy time-out
// besides).
constexpr qint64 kFirstPauseMs = 1000;

struct RefusalWaits {
    // The longest pause: a full disk is tried a few times a minute.
    qint64 longestPauseMs = 15000;
    // A database that is nearly full, or a lock that comes and goes, takes
    // one write and refuses the next: the refusal is over only once writes
    // have gone through this long without another one refused (longer than
    // the longest pause, so that what was refused has been tried again
    // meanwhile).
    qint64 settledMs = 20000;
};

// The tests of a refusal's end shorten both through the environment value
// TAVREL_TEST_TASKDB_WAITS, "LONGEST_PAUSE_MS,SETTLED_MS"; a settling time
// not longer than the longest pause is not taken.
const RefusalWaits& refusalWaits() {
    static const RefusalWaits waits = [] {
        RefusalWaits w;
        const QStringList given = qEnvironmentVariable("TAVREL_TEST_TASKDB_WAITS").split(QLatin1Char(','));
        bool longestOk = false, settledOk = false;
        const qint64 longest = given.value(0).toLongLong(&longestOk);
        const qint64 settled = given.value(1).toLongLong(&settledOk);
        if (longestOk && settledOk && longest >= kFirstPauseMs && settled > longest) w = RefusalWaits{longest, settled};
        return w;
    }();
    return waits;
}

OutageLog::Clock& faultClock() {
    static OutageLog::Clock clock = OutageLog::steadyClock();
    return clock;
}

// What the service knows of the database's faults: one per program, as its
// one connection is.
struct FaultState {
    OutageLog refusal{[] { return faultClock()(); }};
    QString refusalReason;
    bool pausing = false;  // refused since the last write that went through
    qint64 pauseMs = 0;
    qint64 nextTryMs = 0;
    std::optional<qint64> writingSinceMs;  // the first write that went through since the last refusal
    QString damageSaid;
    bool tablesMissing = false;  // said; the poll looks for them until they are back
};

FaultState& state() {
    static FaultState s;
    return s;
}

void log(short type, const QString& message) {
    modGlobal_WriteEventLog(type, 0, QStringLiteral(" "), QStringLiteral(" "), message);
}

QString database() { return common::describeTaskDatabase(ADOConnect); }

// The server engine answers a time-out only where a write waited behind a
// lock another session holds (a row a client keeps open, a table a backup
// locks): the database takes other writes meanwhile. The file engine's
// refusal is the whole file's.
QString refusalHead(long number) {
    if (number == platform::adoerr::Timeout &&
        TaskDbConnection.engine() == platform::AdoConnection::Engine::Postgres)
        return QStringLiteral("A write to the task database waited past its time-out behind a lock another session "
                              "holds (");
    return QStringLiteral("The task database takes no writes (");
}

void noteRefusal(const QString& reason, long number) {
    FaultState& s = state();
    const OutageLog::Say say = s.refusal.failed();
    // The engine words one refusal many ways (the statement, the file it
    // could not extend): the note shows the latest, the log the first.
    s.refusalReason = reason;
    // The pauses grow through the whole refusal, also past writes that
    // went through between its refused ones.
    s.pauseMs = say == OutageLog::Say::Start ? kFirstPauseMs : std::min(s.pauseMs * 2, refusalWaits().longestPauseMs);
    s.pausing = true;
    s.writingSinceMs.reset();
    s.nextTryMs = faultClock()() + s.pauseMs;
    if (say == OutageLog::Say::Start)
        log(EventWarning, refusalHead(number) + reason +
                              QStringLiteral("); the tasks and requests that must write wait for it and go on by "
                                             "themselves once it does (") +
                              database() + QLatin1Char(')'));
    else if (say == OutageLog::Say::Reminder)
        log(EventWarning, QStringLiteral("The task database still takes no writes after %1 (%2); the tasks "
                                         "and requests that must write wait for it (%3)")
                              .arg(OutageLog::span(s.refusal.minutesLost() * 60000), reason, database()));
}

// Writes went through long enough: the refusal is over, said once.
void settleRefusal() {
    FaultState& s = state();
    if (!s.refusal.active() || s.pausing || !s.writingSinceMs ||
        faultClock()() - *s.writingSinceMs < refusalWaits().settledMs)
        return;
    s.refusal.ended(*s.writingSinceMs);
    s.refusalReason.clear();
    s.writingSinceMs.reset();
    s.pauseMs = 0;
    log(EventInfo, QStringLiteral("The task database takes writes again; the tasks and requests that waited for it "
                                  "go on (they waited %1)")
                       .arg(s.refusal.lasted()));
}

void noteDamage(const QString& reason) {
    FaultState& s = state();
    if (s.damageSaid == reason) return;
    s.damageSaid = reason;
    log(EventError, QStringLiteral("The task database is damaged (") + reason +
                        QStringLiteral("); what cannot be read waits, or is paused, and the rest goes on. Stop the "
                                       "service and the clients and mend the database from its backup, or with "
                                       "sqlite3 as the README says (") +
                        database() + QLatin1Char(')'));
}

// The tables the service works, those of them the database lacks now.
QStringList missingTables() {
    QStringList missing;
    for (const QString& table : {common::kTasksTable, common::kFilesTable, common::kResultsTable})
        if (!TaskDbConnection.tableExists(table)) missing << table;
    return missing;
}

// A statement met a table that is not there: the database was emptied or
// replaced under the service (a new database, a restore that has not run
// yet). Nothing can be read or written until they are back, and nothing the
// jobs did meanwhile could be kept: they hold still, as for a lost
// connection, and the poll looks for the tables.
bool noteTablesMissing(const QString& reason) {
    FaultState& s = state();
    if (s.tablesMissing) return true;
    QString missing;
    try {
        const QStringList tables = missingTables();
        if (tables.isEmpty()) return false;
        missing = QStringLiteral("; missing: ") + tables.join(QStringLiteral(", "));
    } catch (const platform::Error&) {
        // Inside the transaction the statement failed in, nothing more can
        // be asked: the poll looks again outside it.
    }
    s.tablesMissing = true;
    log(EventError, QStringLiteral("the task database holds no tables: %1%2; the service holds its tasks and "
                                   "requests and goes on by itself once they are back (%3)")
                        .arg(reason, missing, database()));
    return true;
}

}  // namespace

bool taskTablesMissing() { return state().tablesMissing; }

bool taskTablesBack() {
    FaultState& s = state();
    if (!s.tablesMissing) return true;
    try {
        if (!missingTables().isEmpty()) return false;
    } catch (const platform::Error&) {
        return false;  // a fault of its own, said where it is met
    }
    s.tablesMissing = false;
    log(EventInfo, QStringLiteral("The task database holds its tables again; the service goes on (") + database() +
                       QLatin1Char(')'));
    return true;
}

bool noteTaskDatabaseFault(const std::exception& failure) {
    const auto* error = dynamic_cast<const platform::Error*>(&failure);
    const QString text = error ? error->description() : QString::fromUtf8(failure.what());
    if (state().tablesMissing) return true;
    // Before the connection's check: a statement that failed inside a
    // transaction leaves it unable to answer until it is rolled back.
    if (error && error->number() == platform::adoerr::TableNotFound && !taskDatabaseLost() &&
        noteTablesMissing(text))
        return true;
    // A time-out is the engine's answer: its connection stands (a statement
    // that failed in a transaction leaves no other to ask it by).
    if (error && error->number() == platform::adoerr::Timeout) {
        noteRefusal(text, error->number());
        return true;
    }
    if (noteTaskDatabaseFailure(text)) return true;  // the connection is gone
    if (!error || !platform::adoerr::isDatabaseFault(error->number())) return false;
    if (error->number() == platform::adoerr::DatabaseDamaged) noteDamage(text);
    else noteRefusal(text, error->number());
    return true;
}

bool taskDatabaseHolds(const std::exception& failure) { return noteTaskDatabaseFault(failure) && taskDatabaseHeld(); }

bool taskDatabaseHeld() { return taskDatabaseState().held; }

TaskDbFaultState taskDatabaseState() {
    const FaultState& s = state();
    TaskDbFaultState now;
    now.lost = taskDatabaseLost();
    now.noTables = s.tablesMissing;
    const qint64 clock = faultClock()();
    now.held = now.lost || now.noTables || (s.pausing && clock < s.nextTryMs);
    now.refuses = s.refusal.active();
    if (now.refuses) {
        now.refusal = s.refusalReason;
        now.pauseLeftMs = std::max<qint64>(0, s.nextTryMs - clock);
    }
    return now;
}

bool taskDatabaseRefuses() { return taskDatabaseState().refuses; }

QString taskDatabaseRefusal() { return taskDatabaseState().refusal; }

void noteTaskDatabaseWrote() {
    // A row stored inside an open change is not written until the change
    // commits, and a commit the database refuses writes none of it: the
    // change's owner says it after its commit.
    if (TaskDbConnection.inTransaction()) return;
    FaultState& s = state();
    if (!s.refusal.active()) return;
    // Nothing holds still any more; the refusal is said to be over once
    // writes have gone through for a while.
    s.pausing = false;
    if (!s.writingSinceMs) s.writingSinceMs = faultClock()();
    settleRefusal();
}

RefusalTurn taskDatabaseRefusalTurn() {
    settleRefusal();
    const FaultState& s = state();
    if (!s.pausing) return RefusalTurn::None;
    return faultClock()() < s.nextTryMs ? RefusalTurn::Pausing : RefusalTurn::TryAgain;
}

qint64 taskDatabasePauseLeftMs() { return taskDatabaseState().pauseLeftMs; }

qint64 taskDatabaseSettleLeftMs() {
    const FaultState& s = state();
    if (!s.refusal.active() || s.pausing || !s.writingSinceMs) return 0;
    return std::max<qint64>(0, *s.writingSinceMs + refusalWaits().settledMs - faultClock()());
}

void forgetTaskDatabaseDamage() { state().damageSaid.clear(); }

OutageLog::Clock setTaskDbFaultClock(OutageLog::Clock clock) {
    OutageLog::Clock previous = std::move(faultClock());
    faultClock() = std::move(clock);
    state() = FaultState{};
    return previous;
}

}  // namespace tavrelsvc
