// The product's string table, by number.
#pragma once

#include <span>
#include <string>

namespace gorvane {

// Where the product's texts come from. A program that shows other texts than the ones
// compiled in here (UTF-8) gives its own source while it starts: the Windows program
// reads its resources, in the ANSI code page.
struct TextSource {
  // String `id` of the product's table; false when it has none.
  bool (*product_string)(unsigned id, std::string* text);
  // The system's message text for a status code; false when it has none. May be null.
  bool (*system_message)(long code, std::string* text);
  // A file failure's words ("%1" for the name) for its cause and the system's own code,
  // where the source can say more than the cause's string; false to take that string.
  // May be null.
  bool (*file_failure)(int cause, long os_error, std::string* pattern);
};

// One text of the table compiled in (UTF-8), as errors/strings.inc lists it.
struct ProductString {
  unsigned id;
  const char* text;
};
std::span<const ProductString> CompiledInStrings();

// Takes the texts from `source` from now on, and answers the source it replaces.
// Called before any thread may fail.
TextSource SetTextSource(const TextSource& source);

// The text of string `id` in the encoding this build shows to users; "" when the
// table has none.
std::string LoadProductString(unsigned id);

// The text of a failure that must be told when no memory is left, from storage of
// its own filled ahead; "" for any other string.
const char* ReservedProductString(unsigned id);

// The words of a file failure of `cause` with the system's code `os_error`, "%1"
// standing for the name.
std::string FileFailurePattern(int cause, long os_error);

// The system's message text for a status code, or "" when it has none.
std::string SystemMessage(long code);

// Replaces every "%1" in `pattern` by `arg`.
std::string FormatMessage1(const std::string& pattern, const std::string& arg);

}  // namespace gorvane
