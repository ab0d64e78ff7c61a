#include "walk/tree_walker.h"

#include <algorithm>
#include <memory>

#include "errors/failure_text.h"
#include "platform/file.h"
#include "platform/path_separator.h"
#include "walk/file_decision.h"
#include "walk/visited_folders.h"

namespace gorvane {
namespace {

// One folder being listed: its reader stays open while its subfolders are walked,
// so memory grows with the depth of the tree, not with the size of a folder.
struct Level {
  std::string folder;  // as it was found
  std::string path;    // ends in a separator
  platform::DirReader reader;
  bool open = false;
  std::vector<platform::DirEntry> ahead;  // read ahead, last entry first
  std::vector<std::string> temporaries;
};

std::string LevelPath(const std::string& folder) {
  if (platform::EndsInSeparator(folder)) return folder;
  return folder + platform::PathSeparator();
}

bool IsVersionControlFolder(std::string_view name) { return name == ".git" || name == ".hg" || name == ".svn"; }

bool Selected(FileAction action) { return action == FileAction::kClean || action == FileAction::kDelete; }

class Walker {
 public:
  Walker(const CleanOptions& options, const WalkSettings& settings, const std::atomic<bool>& stop,
         const std::function<bool(WalkStep&&)>& emit, std::size_t open_folders)
      : options_(options),
        settings_(settings),
        stop_(stop),
        emit_(emit),
        max_open_(std::max<std::size_t>(1, open_folders)) {}

  void Run(const std::string& top);

 private:
  bool Stopped() const { return stopped_ || stop_.load(std::memory_order_relaxed); }
  void Emit(WalkStep&& step) {
    if (!Stopped() && !emit_(std::move(step))) stopped_ = true;
  }
  void Emit(WalkStep::Kind kind, std::string path) {
    WalkStep step;
    step.kind = kind;
    step.path = std::move(path);
    Emit(std::move(step));
  }
  void Skip(std::string path, SkipReason reason) {
    WalkStep step;
    step.kind = WalkStep::kSkip;
    step.path = std::move(path);
    step.skip = reason;
    Emit(std::move(step));
  }
  // The failure's words are taken here, so that the failure itself stays on this thread.
  void Fail(const std::string& folder, const std::exception_ptr& error) {
    WalkStep step;
    step.kind = WalkStep::kFolderFailure;
    step.path = folder;
    step.text = FailureText(error, folder);
    Emit(std::move(step));
  }
  void Leave(std::string path, LeftReason reason, bool is_folder) {
    if (!settings_.tell_left && reason != LeftReason::kArchive) return;
    WalkStep step;
    step.kind = WalkStep::kLeft;
    step.path = std::move(path);
    step.left = reason;
    step.is_folder = is_folder;
    Emit(std::move(step));
  }
  // Whether the entry is left by choice (and told so) before anything else is done with it.
  bool LeftByChoice(const std::string& path, const platform::DirEntry& entry);
  void Enter(const std::string& folder, bool follow_link);
  std::string Target(const std::string& path) const { return output_ + path.substr(top_length_); }
  void Copy(WalkStep::Kind kind, std::string path) {
    WalkStep step;
    step.kind = kind;
    step.target = Target(path);
    step.path = std::move(path);
    Emit(std::move(step));
  }
  void VisitForCopy(const std::string& path, platform::DirEntry::Kind kind, FileAction action);
  bool NextEntry(Level& level, platform::DirEntry* entry);
  void Close(Level& level, const std::exception_ptr& failure);
  void ReadAhead();
  void Visit(Level& level, const platform::DirEntry& entry);

  const CleanOptions& options_;
  const WalkSettings& settings_;
  const std::atomic<bool>& stop_;
  const std::function<bool(WalkStep&&)>& emit_;
  const std::size_t max_open_;
  bool stopped_ = false;
  VisitedFolders folders_;
  VisitedFolders files_;  // only while links are followed
  std::vector<std::unique_ptr<Level>> stack_;
  std::size_t open_levels_ = 0;
  std::size_t top_length_ = 0;  // of the walked folder's path with its separator
  std::string output_;          // with output: the copy's folder, ending in a separator
};

void Walker::Run(const std::string& top) {
  top_length_ = LevelPath(top).size();
  if (!settings_.output.empty()) output_ = LevelPath(settings_.output);
  // The folder the user named is followed, whatever it is.
  Enter(top, true);
  platform::DirEntry entry;
  while (!stack_.empty() && !Stopped()) {
    Level& level = *stack_.back();
    if (NextEntry(level, &entry)) {
      Visit(level, entry);
      continue;
    }
    if (!level.temporaries.empty()) {
      WalkStep step;
      step.kind = WalkStep::kTemporaries;
      step.paths = std::move(level.temporaries);
      Emit(std::move(step));
    }
    if (!output_.empty() && stack_.size() > 1) Copy(WalkStep::kFolderDone, level.folder);
    stack_.pop_back();
  }
}

void Walker::Enter(const std::string& folder, bool follow_link) {
  platform::DirEntry::Kind kind;
  platform::FileId id;
  if (platform::GetFileInfo(folder, &kind, &id) && !folders_.Insert(id)) return;
  if (open_levels_ >= max_open_) ReadAhead();
  if (!output_.empty() && stack_.size() > 0) {
    // Nothing of the folder is written before its copy is there, never through a link.
    try {
      settings_.clean.files->MakeFolder(Target(folder));
    } catch (...) {
      Fail(folder, std::current_exception());
      return;
    }
  }
  auto level = std::make_unique<Level>();
  level->folder = folder;
  level->path = LevelPath(folder);
  try {
    level->reader.Open(folder, follow_link);
  } catch (...) {
    Fail(folder, std::current_exception());
    return;
  }
  level->open = true;
  ++open_levels_;
  stack_.push_back(std::move(level));
  Emit(WalkStep::kFolder, folder);
}

bool Walker::NextEntry(Level& level, platform::DirEntry* entry) {
  if (!level.open) {
    if (level.ahead.empty()) return false;
    *entry = std::move(level.ahead.back());
    level.ahead.pop_back();
    return true;
  }
  try {
    if (level.reader.Next(entry)) return true;
    Close(level, nullptr);
  } catch (...) {
    Close(level, std::current_exception());
  }
  return false;
}

// Ends a level's listing; a failure is told, and what was listed before it is still walked.
void Walker::Close(Level& level, const std::exception_ptr& failure) {
  level.reader.Close();
  level.open = false;
  --open_levels_;
  if (failure) Fail(level.folder, failure);
}

void Walker::ReadAhead() {
  auto open = std::find_if(stack_.begin(), stack_.end(), [](const auto& l) { return l->open; });
  if (open == stack_.end()) return;
  Level& level = **open;
  std::exception_ptr failure;
  try {
    for (platform::DirEntry entry; level.reader.Next(&entry);) level.ahead.push_back(std::move(entry));
  } catch (...) {
    failure = std::current_exception();
  }
  std::reverse(level.ahead.begin(), level.ahead.end());
  Close(level, failure);
}

bool Walker::LeftByChoice(const std::string& path, const platform::DirEntry& entry) {
  const bool maybe_folder = entry.kind == platform::DirEntry::kFolder || entry.kind == platform::DirEntry::kLink;
  if (settings_.skip_vcs_folders && maybe_folder && IsVersionControlFolder(entry.name)) {
    platform::DirEntry::Kind target = entry.kind;
    platform::FileId id;
    if (target == platform::DirEntry::kFolder ||
        (platform::GetFileInfo(path, &target, &id) && target == platform::DirEntry::kFolder)) {
      Leave(path, LeftReason::kVersionControl, true);
      return true;
    }
  }
  if (settings_.excludes.empty()) return false;
  bool is_folder = entry.kind == platform::DirEntry::kFolder;
  if (entry.kind == platform::DirEntry::kLink) {
    platform::DirEntry::Kind target;
    platform::FileId id;
    is_folder = platform::GetFileInfo(path, &target, &id) && target == platform::DirEntry::kFolder;
  }
  // On POSIX the separator is '/', as in the patterns; the Windows program has none.
  if (!Excluded(settings_.excludes, std::string_view(path).substr(top_length_), is_folder)) return false;
  Leave(path, LeftReason::kExcluded, is_folder);
  return true;
}

void Walker::Visit(Level& level, const platform::DirEntry& entry) {
  std::string path = level.path + entry.name;
  if (LeftByChoice(path, entry)) return;
  platform::DirEntry::Kind kind = entry.kind;
  platform::FileId id;
  bool known_id = false;
  if (kind == platform::DirEntry::kFolder) {
    Enter(path, settings_.follow_links);
    return;
  }
  const FileAction action = DecideFile(entry.name, options_, settings_.clean.ansi_codepage, settings_.extra_suffixes);
  if (!output_.empty()) {
    VisitForCopy(path, kind, action);
    return;
  }
  if (kind == platform::DirEntry::kLink) {
    platform::DirEntry::Kind target;
    const bool leads = platform::GetFileInfo(path, &target, &id);
    if (!settings_.follow_links || !leads) {
      // Neither followed nor cleaned nor deleted; told wherever it stands for
      // something the walk would have visited.
      if ((leads && target == platform::DirEntry::kFolder) || Selected(action)) {
        Skip(std::move(path), SkipReason::kLink);
      }
      return;
    }
    if (target == platform::DirEntry::kFolder) {
      // What is below it is reached through the link from now on.
      platform::ConfinedTree::FollowFolder(path);
      Enter(path, true);
      return;
    }
    kind = target;
    known_id = true;
  }
  switch (action) {
    case FileAction::kLeave: Leave(std::move(path), LeftReason::kNotSelected, false); return;
    case FileAction::kStaleTemporary:
      // Removed only once every file of this folder is finished, because a
      // temporary listed here may belong to a cleaning still in flight. Only a
      // file the cleaner could have made is one.
      if (entry.kind == platform::DirEntry::kFile) level.temporaries.push_back(std::move(path));
      return;
    case FileAction::kClean:
    case FileAction::kDelete: break;
  }
  if (kind != platform::DirEntry::kFile) {
    Skip(std::move(path), SkipReason::kNotRegular);
    return;
  }
  if (settings_.follow_links && action == FileAction::kClean) {
    // Two paths, one file: cleaned under the first.
    platform::DirEntry::Kind target;
    if ((known_id || platform::GetFileInfo(path, &target, &id)) && !files_.Insert(id)) return;
  }
  Emit(action == FileAction::kClean ? WalkStep::kClean : WalkStep::kDelete, std::move(path));
}

// A copy leaves the tree alone: a stale temporary there is no business of the copy,
// and an archive is simply not copied.
void Walker::VisitForCopy(const std::string& path, platform::DirEntry::Kind kind, FileAction action) {
  switch (kind) {
    case platform::DirEntry::kLink: Copy(WalkStep::kCopyLink, path); return;
    case platform::DirEntry::kOther: Skip(path, SkipReason::kNotRegular); return;
    case platform::DirEntry::kFile:
    case platform::DirEntry::kFolder: break;
  }
  switch (action) {
    case FileAction::kLeave: Copy(WalkStep::kCopy, path); return;
    case FileAction::kClean: Copy(WalkStep::kClean, path); return;
    case FileAction::kDelete: Leave(path, LeftReason::kArchive, false); return;
    case FileAction::kStaleTemporary: return;
  }
}

}  // namespace

void WalkTree(const std::string& top, const CleanOptions& options, const WalkSettings& settings,
              const std::atomic<bool>& stop, const std::function<bool(WalkStep&&)>& emit, std::size_t open_folders) {
  Walker(options, settings, stop, emit, open_folders).Run(top);
}

}  // namespace gorvane
