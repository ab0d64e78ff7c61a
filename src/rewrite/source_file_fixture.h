// Tests only: a scratch folder that can tell which of its files are the cleaner's
// temporaries.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scratch_folder.h"
#include "rewrite/temp_name.h"

namespace gorvane::testing {

// The cleaner's temporaries anywhere below `root`.
inline std::vector<std::filesystem::path> Temporaries(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (IsCleanerTempName(e.path().filename().string())) found.push_back(e.path());
  return found;
}

class RewriteFolder : public ScratchFolder {
 protected:
  // The names of the temporaries in the folder itself.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const std::string& name : FileNames())
      if (IsCleanerTempName(name)) found.push_back(name);
    return found;
  }
};

}  // namespace gorvane::testing
