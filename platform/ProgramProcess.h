#pragma once
// Whether a process id names a running program of an account: checked before
// a process id is named to a person ("kill PID"), since the note that gave it
// may be old, and the process behind the number another one.
#include <QString>

#include <sys/types.h>

namespace platform {

// True when the process lives (not a zombie), its real and effective user is
// `uid`, and its executable's file name is `program`: read from
// /proc/PID/exe where this account may, else its command name (which only a
// program of that account could have set).
bool isProgramProcess(qint64 pid, const QString& program, uid_t uid);

// True when the process lives but was stopped by a signal (SIGSTOP, a
// debugger): it holds its locks and sockets and does nothing until continued.
bool isProcessStopped(qint64 pid);

}  // namespace platform
