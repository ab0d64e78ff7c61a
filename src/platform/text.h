// Texts the system provides: the program's string table and its own message texts.
#pragma once

#include <string>

namespace gorvane::platform {

// String `id` of the product's string table, in the encoding users see
// (UTF-8 on POSIX, the ANSI code page on Windows). False when there is none.
bool LoadResourceString(unsigned id, std::string* text);

// The system's message text for a status code, trimmed. False when it has none.
bool SystemMessageText(long code, std::string* text);

// Lower-cases a path in the multibyte sense of the ANSI code page `codepage`:
// double-byte characters are stepped over whole, single bytes A-Z become a-z
// (on Windows, by the system's own mapping).
std::string LowerCasePath(const std::string& path, unsigned codepage);

// A UTF-8 text in the encoding users see (as LoadResourceString gives it).
std::string UserTextFromUtf8(const std::string& utf8);

}  // namespace gorvane::platform
