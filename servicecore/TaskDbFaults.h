#pragma once
// The task database failing the service for a while although its connection
// stands: locked by another program (a backup, a sqlite3 shell, a long query
// of a client), full, failing on its disk, or damaged. None of it is the
// fault of a task, so none of it may end one or be written as a request's
// answer: what met it is kept and tried again.
//
// A database that takes no writes (locked, full, failing on its disk) holds
// the jobs and the request poll still, as a lost connection does; after a
// pause that grows from a second to a quarter of a minute the poll sets them
// going again, and their writes try the database anew. The first write that
// goes through ends the pause; the refusal is over once writes have gone
// through for a while (a nearly full database takes some writes and refuses
// others), and until then it is one refusal, however it is worded. A damaged database holds nothing: what reads a
// damaged page fails (a job pauses), the rest goes on.
//
// Each state is said once when it begins (the database, the engine's reason
// and what to do), and once when it ends, however many ticks it lasts.
#include "servicecore/OutageLog.h"

#include <QString>

#include <exception>

namespace tavrelsvc {

// After a failure of the task database: true when it is a fault of the
// database (its connection is lost, or it is locked, full, failing on its
// disk or damaged), said once per change of state; false for any other
// failure, which its caller reports as before.
bool noteTaskDatabaseFault(const std::exception& failure);

// After a failure of a job's step: true when it is a fault of the task
// database that holds the jobs (the connection is lost, or the database took
// no writes a moment ago), said once. The step lets it go up to the job's
// tick, which holds the step and goes on once the database works: it is
// neither the step's error nor a reason to pause the task.
bool taskDatabaseHolds(const std::exception& failure);

// What the service knows of the task database's faults, read at one moment:
// the one query of them for the jobs and the searches.
struct TaskDbFaultState {
    bool lost = false;      // the connection is lost: the request poll connects again
    bool noTables = false;  // the tables are gone: the request poll looks for them
    bool held = false;      // lost, or the database took no writes a moment ago: hold still
    bool refuses = false;   // from a refusal until writes have gone through for a while, pause or not
    QString refusal;        // the reason in the engine's words, for the note of a task that waits on it ("" none)
    qint64 pauseLeftMs = 0; // until the pause after a refused write is over (0 when none)
};
TaskDbFaultState taskDatabaseState();

// True while the jobs and the poll hold still: the connection is lost, or
// the database took no writes a moment ago.
bool taskDatabaseHeld();
// True from a refusal until writes have gone through for a while, pause or not.
bool taskDatabaseRefuses();
// The reason in the engine's words, for the note of a task that waits on it;
// empty when the database takes writes.
QString taskDatabaseRefusal();

// A write went through: ends the pause; ends a refusal (said once) when
// writes have gone through for a while. Inside an open transaction of the
// task database it says nothing: the transaction's owner calls it again
// once its commit went through.
void noteTaskDatabaseWrote();

enum class RefusalTurn {
    None,      // the database takes writes
    Pausing,   // it did not a moment ago: hold still
    TryAgain,  // the pause is over: set the jobs going, they try the database again
};
// The poll's look at a refusal before it reads the requests.
RefusalTurn taskDatabaseRefusalTurn();
// Milliseconds until the pause after a refused write is over (0 when none).
qint64 taskDatabasePauseLeftMs();
// Milliseconds until writes have gone through long enough to end the
// refusal (0 when there is none, or it still pauses): the poll looks again then.
qint64 taskDatabaseSettleLeftMs();

// A statement met a missing table and the tables the service works are not
// all there (said once): everything holds still, as for a lost connection.
bool taskTablesMissing();
// The poll's look for them: true when they are all there (their return said
// once), false while some are still missing.
bool taskTablesBack();

// The damage said last is forgotten: the next one is said again (the poll
// read the tasks table whole).
void forgetTaskDatabaseDamage();

// The clock of the pauses and reminders (tests); forgets every fault.
// Answers the previous one.
OutageLog::Clock setTaskDbFaultClock(OutageLog::Clock clock);

}  // namespace tavrelsvc
