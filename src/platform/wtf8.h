// Paths on Windows are sequences of 16-bit units that need not be valid UTF-16: NTFS
// takes a lone surrogate in a name. The core carries such paths as WTF-8, which is
// UTF-8 where the units are valid and writes a lone surrogate in the 3-byte form UTF-8
// would give its code point, so every name the system allows comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace gorvane::platform {

// Every unit sequence, valid UTF-16 or not, has exactly one form.
std::string Wtf8FromUtf16(std::u16string_view utf16);

// The units of a WTF-8 text. Bytes that are not WTF-8 (no UTF-8 form, an overlong or
// out-of-range one, or a surrogate pair written as two 3-byte forms, which would give
// one name two spellings) throw CInvalidArgException: a path is never guessed at.
std::u16string Utf16FromWtf8(std::string_view wtf8);

// Whether `text` is WTF-8, as Utf16FromWtf8 reads it.
bool IsWtf8(std::string_view text);

}  // namespace gorvane::platform
