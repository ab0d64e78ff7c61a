// The gorvane command from its arguments to its exit code.
#pragma once

namespace gorvane::cli {

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

int RunCommand(int argc, char** argv);

}  // namespace gorvane::cli
