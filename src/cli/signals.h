// How the command answers signals. SIGINT, SIGTERM, SIGHUP and SIGPIPE ask the run to
// stop: no new file starts, files in flight finish or are dropped, every temporary
// goes, and the command exits with 128 + the signal's number. A second SIGINT,
// SIGTERM or SIGHUP ends the process at once: every file is still whole (files are
// only ever replaced by a rename), but the temporaries of files in flight may stay
// until the next run over the folder removes them.
#pragma once

#include <atomic>

namespace gorvane::cli {

// Installs the handlers (without SA_RESTART, so that a read waiting on a terminal
// or a pipe returns and sees the stop).
void InstallSignalHandlers();
const std::atomic<bool>* StopFlag();
// The first signal that asked to stop; 0 while none has.
int StopSignal();
// Whether the terminal was resized since the last call.
bool TakeResized();

}  // namespace gorvane::cli
