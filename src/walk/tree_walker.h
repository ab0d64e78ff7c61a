// The listing half of the walk: visits a tree depth-first, in the platform's order,
// and hands on each step in walk order. It never touches a file itself.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "cleaner/clean_options.h"
#include "rewrite/source_file.h"
#include "walk/process_folder.h"

namespace gorvane {

// Folders a walk holds open at once unless told fewer. Below that depth the shallowest
// open folder has the rest of its entries read ahead and is closed, so that the open
// files a walk needs do not grow with the depth of the tree.
constexpr std::size_t kMaxOpenFolders = 8;

struct WalkStep {
  enum Kind {
    kFolder,         // a folder is entered
    kClean,          // `path` is to be cleaned (into `target` with output)
    kCopy,           // output only: `path` is copied to `target` as it is
    kCopyLink,       // output only: the symbolic link `path` is copied to `target` as a link
    kFolderDone,     // output only: the folder `path` is walked; its copy `target` gets its mode
    kDelete,         // `path` is to be deleted
    kSkip,           // `path` is left untouched, for `skip`
    kTemporaries,    // `paths`: stale cleaner temporaries of one folder, whose listing just ended
    kLeft,           // `path` is left by choice, for `left` (only with tell_left)
    kFolderFailure,  // the folder `path` could not be listed, or not wholly; `text` says why
    kError,          // the walk itself failed; `error` holds the failure
  };
  Kind kind = kFolder;
  std::string path;
  std::string target;  // output only: where the copy of `path` goes
  std::vector<std::string> paths;
  SkipReason skip = SkipReason::kNone;
  LeftReason left = LeftReason::kExcluded;
  bool is_folder = false;  // kLeft: the entry is a folder
  std::string text;
  std::exception_ptr error;
};

// Calls `emit` for each step; stops early when `emit` gives false or `stop` is set.
// Of `settings` it reads the code page and follow_links. A folder that cannot be
// listed is a kFolderFailure step; the walk goes on with the rest. No folder is
// entered twice, and links inside the tree are followed only with follow_links.
// With output, each folder's copy is made (through the settings' file system) before
// the folder is entered; one that cannot be made is a kFolderFailure, not entered.
// Each folder below the top that was entered ends with a kFolderDone step.
// At most `open_folders` folders are held open at once (at least one).
void WalkTree(const std::string& top, const CleanOptions& options, const WalkSettings& settings,
              const std::atomic<bool>& stop, const std::function<bool(WalkStep&&)>& emit,
              std::size_t open_folders = kMaxOpenFolders);

}  // namespace gorvane
