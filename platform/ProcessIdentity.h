#pragma once
// Who started a session, in a form another process can check later: the
// machine it ran on (its boot and its process namespace), its process id and
// the moment that process started, so that a process id used again by
// another program never passes for the one that wrote it.
#include <QString>

namespace platform {

// "MACHINE.PID.START" of this process; the same for its whole life.
QString thisProcessIdentity();

enum class ProcessFate {
    ThisProcess,  // the identity is this very process's
    Alive,        // another process of this machine, still running
    Gone,         // a process of this machine that has ended
    Unknown,      // another machine's (or this one's before it started again), or no identity at all
};
ProcessFate fateOfProcess(const QString& identity);
// Whether the text has the form of an identity (of any machine).
bool isProcessIdentity(const QString& text);
// The process id an identity of this machine names; 0 when it names none.
qint64 processOfIdentity(const QString& identity);

// "ACCOUNT (process PID, PROGRAM)", as the system names them, for a message;
// empty when there is no such process.
QString describeProcess(qint64 pid);

}  // namespace platform
