// The gorvane command from its arguments to its exit code.
#pragma once

#include <string>

namespace gorvane::cli {

// 0, 1 and 2; a run that a signal stopped exits with 128 + the signal's number
// (130 for Ctrl-C).
enum ExitCode {
  kExitOk = 0,
  kExitFailed = 1,
  kExitWouldChange = 1,  // --check
  kExitUsage = 2,
  kExitTrouble = 2,  // --check: a file or folder failed
  kExitSignalBase = 128
};

int RunCommand(int argc, char** argv);

// Tells the user why the command line cannot run, and where the usage is; answers kExitUsage.
int BadUsage(const std::string& why);

}  // namespace gorvane::cli
