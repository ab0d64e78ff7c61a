// Whether the command talks to a person, and the terminal's size: the one place
// that asks the system.
#pragma once

#include <cstddef>

namespace gorvane::cli {

bool StdinIsTerminal();
bool StderrIsTerminal();
// The width of the terminal on stderr; 80 when it cannot be told.
std::size_t StderrColumns();

}  // namespace gorvane::cli
