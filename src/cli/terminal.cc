#include "cli/terminal.h"

#include <unistd.h>

namespace gorvane::cli {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace gorvane::cli
