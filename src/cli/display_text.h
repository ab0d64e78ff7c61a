// Names and texts as a terminal shows them: escaped where raw bytes would steer the
// terminal or could not be shown, and measured in columns (a Chinese character
// takes two). Output is in the locale's character set: UTF-8 unless ShowIn says else.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace gorvane::cli {

// Shows texts in the character set that the locale's LC_CTYPE names (nl_langinfo's
// CODESET: "UTF-8", "GBK", "BIG5", "ISO-8859-1", …) from now on. An unknown or ASCII
// set keeps UTF-8. Answers the set kept. Call before any thread starts.
std::string ShowIn(const std::string& codeset);

// A text of the program's own (UTF-8) in the character set shown: `fallback` where
// that set lacks a character of it.
std::string Shown(std::string_view utf8, std::string_view fallback);

// A name as it is when it is printable UTF-8. Otherwise quoted the way GNU ls
// quotes for the shell: printable runs in '…', every other byte as $'\ooo' (or $'\n'
// and the like), so that the result pasted into a shell names the same file.
std::string QuoteName(std::string_view name);
// The same, and the column at which it shows the byte `mark` of `name`, to put a
// caret under it.
std::string QuoteName(std::string_view name, std::size_t mark, std::size_t* column);

// A message holding `name`: the name quoted as above; any other control or invalid
// byte left in the text escaped as \ooo.
std::string EscapeText(std::string_view text, std::string_view name = {});

// Terminal columns of UTF-8 text.
std::size_t Columns(std::string_view text);

// `text` in at most `columns` columns: whole when it fits, else its start and its end
// with "…" between (the end gets the larger share, as it names the deepest folder).
std::string FitMiddle(std::string_view text, std::size_t columns);

// printf into `stream`, written as the terminal shows text (platform::WriteText).
// False when the stream refused the text.
bool Print(std::FILE* stream, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));

}  // namespace gorvane::cli
