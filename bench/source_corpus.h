// A realistic C++ source text for benchmarks, made up from a fixed seed.
#pragma once

#include <cstddef>
#include <string>

namespace gorvane::bench {

// About `size` bytes of C++ with comments, literals, indentation and CR LF line ends.
std::string MakeSourceText(std::size_t size);

}  // namespace gorvane::bench
