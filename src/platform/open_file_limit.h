// How many files this process may hold open at once, and how many it holds.
#pragma once

#include <cstddef>

namespace gorvane::platform {

// The current (soft) limit on open files, descriptors of every kind included.
std::size_t OpenFileLimit();

// The descriptors this process holds open now, of every kind: what is left of the
// limit is what a run may still open.
std::size_t OpenFilesInUse();

}  // namespace gorvane::platform
