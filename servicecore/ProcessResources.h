#pragma once
// The service's own process out of a resource: descriptors (its open-file
// limit, or the system's table), memory, or threads. Whatever step met it
// (a parameter file, a peak list, a data file, a program to start) failed
// for no fault of its task: the task waits, and takes the same step again
// once the process has the resource back. The fault is said once for the
// service when it starts and once when it clears, whatever the number of
// tasks that meet it.
#include <QString>

#include <optional>

namespace tavrelsvc {

enum class ProcessShortage { OpenFiles, Memory, Threads };

// What the process lacks right now, looked at by trying it: a descriptor
// opened, a few megabytes mapped, a thread started. Nothing when all three
// work. A change is said in the event log (a Warning when one starts, an
// Event when it clears).
std::optional<ProcessShortage> processShortageNow();

// The words of the wait: what is out and what to do.
QString processShortageWords(ProcessShortage shortage);

// A shortage was said and nothing has seen it clear yet.
bool processShortageSaid();

}  // namespace tavrelsvc
