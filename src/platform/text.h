// Texts the system provides: the program's string table and its own message texts.
#pragma once

#include <string>

namespace gorvane::platform {

// Gives the failure texts the system's sources: on Windows the string table in the
// program's resources (in the ANSI code page) and the system's message table; on
// POSIX the texts compiled into errors/ already are the ones users read.
void InstallSystemTexts();

// Lower-cases a path in the multibyte sense of the ANSI code page `codepage`:
// double-byte characters are stepped over whole, single bytes A-Z become a-z.
// On Windows the system's own tables for `codepage` decide; elsewhere `lead_bytes`
// (256 entries, null for a single-byte code page) tells which bytes open a character.
std::string LowerCasePath(const std::string& path, unsigned codepage, const bool* lead_bytes);

// A UTF-8 text in the encoding users see (as the installed texts give it).
std::string UserTextFromUtf8(const std::string& utf8);

}  // namespace gorvane::platform
