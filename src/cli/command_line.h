// The command's arguments, read by the option table (option_table.h).
#pragma once

#include <string>
#include <vector>

#include "cleaner/clean_options.h"
#include "walk/process_folder.h"

namespace gorvane::cli {

enum class Verbosity { kQuiet, kNormal, kVerbose };

struct CommandLine {
  CleanOptions options;
  WalkSettings settings;
  bool yes = false;
  bool help = false;
  bool version = false;
  bool check = false;  // change nothing; list what would change, exit 1 if anything would, 2 on a failure
  bool diff = false;   // change nothing; write what would change as a unified diff
  std::string output;  // non-empty: leave the one path as it is and write its cleaned copy here
  Verbosity verbosity = Verbosity::kNormal;
  std::vector<std::string> paths;  // "-" is standard input
};

enum class ParseOutcome { kRun, kHelp, kVersion, kBadUsage };

// On kBadUsage, `error` holds the user's words for what was wrong.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);

}  // namespace gorvane::cli
