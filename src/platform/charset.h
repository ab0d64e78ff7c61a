// Texts in the character set of a POSIX locale, for terminals that are not UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace gorvane::platform {

// A UTF-8 text in the character set `codeset` (as nl_langinfo names it: "GBK",
// "BIG5", …). False when the set is unknown or lacks a character of the text.
bool Utf8ToCharset(const std::string& codeset, std::string_view utf8, std::string* out);

}  // namespace gorvane::platform
