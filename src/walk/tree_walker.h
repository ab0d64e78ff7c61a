// The listing half of the walk: visits a tree depth-first, in the platform's order,
// and hands on each step in walk order. It never touches a file itself.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "cleaner/clean_options.h"

namespace gorvane {

struct WalkStep {
  enum Kind {
    kFolder,       // a folder is entered
    kClean,        // `path` is to be cleaned
    kDelete,       // `path` is to be deleted
    kTemporaries,  // `paths`: stale cleaner temporaries of one folder, whose listing just ended
    kError,        // the walk itself failed; `error` holds the failure
  };
  Kind kind = kFolder;
  std::string path;
  std::vector<std::string> paths;
  std::exception_ptr error;
};

// Calls `emit` for each step; stops early when `emit` gives false. Folders that
// cannot be listed are skipped, and no folder is entered twice (links).
void WalkTree(const std::string& top, const CleanOptions& options, unsigned ansi_codepage,
              const std::function<bool(WalkStep&&)>& emit);

}  // namespace gorvane
