#pragma once
// Ways the service ends that its shut-down never sees: a broken pipe, a
// fatal signal (a crash, an abort), an exception nobody caught. A broken
// pipe is no reason to end at all: writes to an output nobody reads fail
// and are dropped. The others still end the process as they would, after
// one Error line in the event log that names them.

namespace tavrelsvc {

// Installed first thing in main, before any output is written.
void ignoreBrokenPipes();
// Installed once the program runs as the service (the event log may be open
// later; a line before that goes to standard error only).
void reportFatalEnds();

}  // namespace tavrelsvc
