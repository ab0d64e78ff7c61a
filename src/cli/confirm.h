// The confirmation before folders are walked, as the program's dialog asks it.
#pragma once

#include <string>
#include <vector>

namespace gorvane::cli {

// Asks on stderr and reads one answer from stdin; Enter confirms, like the dialog's
// default button. False when the user declines or stdin ends.
bool ConfirmFolders(const std::vector<std::string>& folders);

}  // namespace gorvane::cli
