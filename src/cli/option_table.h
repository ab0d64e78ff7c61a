// Every option of the command, declared once. The parser, --help and the generated
// manual page and shell completions all read this table.
#pragma once

#include <span>
#include <string>

#include "cli/command_line.h"

namespace gorvane::cli {

struct OptionSpec {
  const char* name;      // long name, without "--"
  char short_name;       // 0 when there is none
  const char* argument;  // the value's name in help ("N"); nullptr for a flag
  const char* help;      // one line in Chinese, for the Chinese manual page
  const char* help_en;   // the same line in English: the English manual page, and the
                         // words --help translates (po/ holds the Chinese as `help` has it)
  // Puts the option into `line`; `value` is empty for a flag. False (with the
  // user's words in `error`) when the value or the combination is not acceptable.
  bool (*apply)(CommandLine& line, const std::string& value, std::string* error);
  bool repeatable = false;  // may be given more than once; `apply` sees each value
};

std::span<const OptionSpec> OptionTable();

// The full --help text: usage, the table's options, the closing notes.
std::string HelpText();

// The code pages --codepage accepts, in ascending order, between `separator`s.
std::string CodePageList(const char* separator);

}  // namespace gorvane::cli
