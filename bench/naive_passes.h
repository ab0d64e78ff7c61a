// The straightforward way to clean a chunk: each pass searches from the start of the
// text again and erases in place, so the work grows with the square of the size.
// Kept only as a baseline for the benchmarks.
#pragma once

#include <string>

#include "cleaner/clean_options.h"

namespace gorvane::bench {

std::string NaivePasses(std::string text, const CleanOptions& options);

}  // namespace gorvane::bench
