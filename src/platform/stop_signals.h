// How a run is asked to stop from outside: SIGINT, SIGTERM, SIGHUP and SIGPIPE on
// POSIX; Ctrl-C, Ctrl-Break and closing the console on Windows, which count as SIGINT.
// The first request sets the stop flag (no new file starts, files in flight finish or
// are dropped, every temporary goes); a second one from a person ends the process at
// once with 128 + the signal's number: every file is still whole (files are only ever
// replaced whole), but the temporaries of files in flight may stay until the next run
// over the folder removes them.
#pragma once

#include <atomic>

namespace gorvane::platform {

// The number a stop by Ctrl-C is told by (the run exits with 128 + it).
extern const int kInterruptSignal;
// The number of a stop because the reader of standard output went away.
extern const int kBrokenPipeSignal;

// Installs the handlers, and ignores SIGXFSZ so that a file that outgrows the
// file-size limit fails alone. `stopped_at_once` is what a second request writes to stderr
// before the process ends; it is copied, so it may be translated beforehand.
void InstallStopHandlers(const char* stopped_at_once);
const std::atomic<bool>* StopFlag();
// The first signal that asked to stop; 0 while none has.
int StopSignal();
// Whether the terminal was resized since the last call.
bool TakeResized();

}  // namespace gorvane::platform
