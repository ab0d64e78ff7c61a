// The command with --output: a cleaned copy of one folder or file, its source left
// as it is.
#pragma once

#include "cli/command_line.h"

namespace gorvane::cli {

// Runs the copy and answers the exit code. A folder's copy carries a marker file while
// it is unfinished, naming the source and the options, so that the same command run
// again (after a kill, a failure or a stop) finishes it, and nothing else writes there.
int RunCleanCopy(const CommandLine& line);

}  // namespace gorvane::cli
