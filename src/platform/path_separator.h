// Separators in the system's paths. The second byte of a double-byte character may be
// 0x5C, which alone is a backslash (運 is DF 5C in code page 936, 許 is B3 5C in 950),
// so every search here steps over double-byte characters as the system reads them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace gorvane::platform {

// Which bytes open a double-byte character: such a byte and the byte after it are one
// character, whatever that byte is.
using LeadBytes = std::array<bool, 256>;

// The lead bytes of the code page the system's byte paths are in: the ANSI code page
// of the Windows program's paths; none on POSIX, which splits a path at every '/' byte
// (and no double-byte code page has '/' as a second byte).
const LeadBytes* PathLeadBytes();

// The position of the last byte of `text` that is a character of its own, not the
// second byte of a double-byte one, and for which `wanted` holds; npos if there is none.
// With no lead bytes every byte is a character.
std::size_t FindLastByte(std::string_view text, bool (*wanted)(char), const LeadBytes* lead);

// The last separator (IsPathSeparator) of a path of the core, or npos. The core's
// paths are WTF-8 on Windows, where no byte of a longer character is one of ASCII.
std::size_t FindLastSeparator(std::string_view path);
// Whether a path of this system ends in a separator, so that a name may follow at once.
bool EndsInSeparator(std::string_view path);

}  // namespace gorvane::platform
