// The gorvane command from its arguments to its exit code.
#pragma once

#include <string>

namespace gorvane::cli {

// 0, 1 and 2; a run that a signal stopped exits with 128 + the signal's number
// (130 for Ctrl-C).
enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitSignalBase = 128 };

int RunCommand(int argc, char** argv);

// Tells the user why the command line cannot run, and where the usage is; answers kExitUsage.
int BadUsage(const std::string& why);

}  // namespace gorvane::cli
