// Cleaning a whole text in memory.
#pragma once

#include <string>
#include <string_view>

#include "cleaner/clean_options.h"

namespace gorvane {

// How a text's bytes are read.
enum class TextEncoding { kUtf8, kAnsi };

// UTF-8 when the text starts with a byte-order mark or is valid UTF-8 as a whole;
// otherwise the ANSI code page.
TextEncoding DetectEncoding(std::string_view text);

// The cleaned text. Text that is not UTF-8 is stepped in `ansi_codepage`.
std::string CleanText(std::string_view text, const CleanOptions& options, unsigned ansi_codepage = 936);

}  // namespace gorvane
