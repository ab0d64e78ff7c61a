// Texts the system provides: the program's string table and its own message texts.
#pragma once

#include <string>

namespace gorvane::platform {

// Gives the failure texts the system's sources: on Windows the string table in the
// program's resources (in the ANSI code page) and the system's message table; on
// POSIX the texts compiled into errors/ already are the ones users read.
void InstallSystemTexts();

// Lower-cases a path for comparing names. On POSIX, where a name is bytes in whatever
// code page, double-byte characters of `codepage` are stepped over whole (`lead_bytes`,
// 256 entries, null for a single-byte code page, tells which bytes open one) and single
// bytes A-Z become a-z. On Windows a path is WTF-8 and lower-cased by the system's
// own Unicode tables, whatever `codepage`.
std::string LowerCasePath(const std::string& path, unsigned codepage, const bool* lead_bytes);

// A UTF-8 text in the encoding users see (as the installed texts give it).
std::string UserTextFromUtf8(const std::string& utf8);

// A path in the encoding users see (the ANSI code page on Windows, where a character
// with no form there becomes '?', as the ANSI calls show it), and back: the Windows
// program keeps its paths in the ANSI code page and the core takes WTF-8. The same
// bytes on POSIX.
std::string UserTextFromPath(const std::string& path);
std::string PathFromUserText(const std::string& text);

}  // namespace gorvane::platform
