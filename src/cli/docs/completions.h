// Shell completions for gorvane, written from the option table: options, the code pages
// --codepage accepts, and files and folders for the paths.
#pragma once

#include <string>

namespace gorvane::cli::docs {

std::string BashCompletion();
std::string ZshCompletion();  // the file _gorvane
std::string FishCompletion();

}  // namespace gorvane::cli::docs
