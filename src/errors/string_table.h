// The product's string table, by number.
#pragma once

#include <string>

namespace gorvane {

// The text of string `id` in the encoding this build shows to users
// (UTF-8 on POSIX, the ANSI code page on Windows); "" when the table has none.
std::string LoadProductString(unsigned id);

// Replaces every "%1" in `pattern` by `arg`.
std::string FormatMessage1(const std::string& pattern, const std::string& arg);

}  // namespace gorvane
