// Tests only: a scratch folder that can tell which of its files are the cleaner's
// temporaries.
#pragma once

#include <string>
#include <vector>

#include "platform/scratch_folder.h"
#include "rewrite/temp_name.h"

namespace gorvane::testing {

class RewriteFolder : public ScratchFolder {
 protected:
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const std::string& name : FileNames())
      if (IsCleanerTempName(name)) found.push_back(name);
    return found;
  }
};

}  // namespace gorvane::testing
