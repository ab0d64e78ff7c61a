// Names of the cleaner's temporary files.
#pragma once

#include <string>
#include <string_view>

namespace gorvane {

// A fresh temporary path in the same folder as `path`. Its name never ends in a
// suffix that the walk selects, and only the cleaner makes names of its pattern.
std::string TempPathFor(const std::string& path);

// Whether a file name (no folder) is one of the cleaner's temporaries.
bool IsCleanerTempName(std::string_view file_name);

// Whether a file name (no folder) is a temporary that TempPathFor makes for a file
// named `target_name` in the same folder.
bool IsTempNameOf(std::string_view file_name, std::string_view target_name);

}  // namespace gorvane
