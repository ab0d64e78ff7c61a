// How many files this process may hold open at once, and how many it holds.
#pragma once

#include <cstddef>

namespace gorvane::platform {

// The current (soft) limit on open files, descriptors of every kind included.
std::size_t OpenFileLimit();

// The descriptors this process holds open now, of every kind: what is left of the
// limit is what a run may still open.
std::size_t OpenFilesInUse();

// Raises the limit as far as the system lets this process: a walk holds a few hundred
// files open at once (prepared, awaiting their batch's sync), plus one folder per level.
void RaiseOpenFileLimit();

}  // namespace gorvane::platform
