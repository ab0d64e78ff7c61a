// Whether the command talks to a person: the one place that asks the system.
#pragma once

namespace gorvane::cli {

bool StdinIsTerminal();
bool StderrIsTerminal();

}  // namespace gorvane::cli
