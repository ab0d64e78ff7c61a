// How many files this process may hold open at once.
#pragma once

#include <cstddef>

namespace gorvane::platform {

// The current (soft) limit on open files, descriptors of every kind included.
std::size_t OpenFileLimit();

}  // namespace gorvane::platform
