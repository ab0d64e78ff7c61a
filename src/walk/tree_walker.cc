#include "walk/tree_walker.h"

#include <memory>

#include "platform/file.h"
#include "platform/path_separator.h"
#include "walk/file_decision.h"
#include "walk/visited_folders.h"

namespace gorvane {
namespace {

// One folder being listed: its reader stays open while its subfolders are walked,
// so memory grows with the depth of the tree, not with the size of a folder.
struct Level {
  std::string path;  // ends in a separator
  platform::DirReader reader;
  std::vector<std::string> temporaries;
};

std::string LevelPath(const std::string& folder) {
  if (platform::EndsInSeparator(folder)) return folder;
  return folder + platform::PathSeparator();
}

}  // namespace

void WalkTree(const std::string& top, const CleanOptions& options, unsigned ansi_codepage,
              const std::function<bool(WalkStep&&)>& emit) {
  VisitedFolders visited;
  std::vector<std::unique_ptr<Level>> stack;
  const std::size_t limit = platform::MaxPathLength();

  // Opens `folder` as a new level; false when it is skipped.
  auto enter = [&](const std::string& folder) {
    auto level = std::make_unique<Level>();
    level->path = LevelPath(folder);
    // Room for the search pattern's "*" and its terminator.
    if (limit != 0 && level->path.size() + 2 > limit) return true;
    platform::FolderId id;
    if (platform::GetFolderId(folder, &id) && !visited.Insert(id)) return true;
    if (!level->reader.Open(folder)) return true;
    WalkStep step;
    step.kind = WalkStep::kFolder;
    step.path = folder;
    if (!emit(std::move(step))) return false;
    stack.push_back(std::move(level));
    return true;
  };

  if (!enter(top)) return;
  platform::DirEntry entry;
  while (!stack.empty()) {
    Level& level = *stack.back();
    if (!level.reader.Next(&entry)) {
      level.reader.Close();
      if (!level.temporaries.empty()) {
        WalkStep step;
        step.kind = WalkStep::kTemporaries;
        step.paths = std::move(level.temporaries);
        if (!emit(std::move(step))) return;
      }
      stack.pop_back();
      continue;
    }
    std::string path = level.path + entry.name;
    if (entry.is_dir) {
      if (!enter(path)) return;
      continue;
    }
    WalkStep step;
    switch (DecideFile(entry.name, options, ansi_codepage)) {
      case FileAction::kLeave:
        continue;
      case FileAction::kStaleTemporary:
        // Removed only once every file of this folder is finished, because a
        // temporary listed here may belong to a cleaning still in flight.
        level.temporaries.push_back(std::move(path));
        continue;
      case FileAction::kClean:
        step.kind = WalkStep::kClean;
        break;
      case FileAction::kDelete:
        step.kind = WalkStep::kDelete;
        break;
    }
    step.path = std::move(path);
    if (!emit(std::move(step))) return;
  }
}

}  // namespace gorvane
