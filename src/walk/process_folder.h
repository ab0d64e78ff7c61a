// The folder walk: visits a tree depth-first and cleans, deletes or leaves each file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cleaner/clean_options.h"
#include "rewrite/source_file.h"
#include "walk/exclude_glob.h"
#include "walk/thread_starter.h"

namespace gorvane {

struct WalkSettings {
  CleanSettings clean;                      // code page, chunk size, dry run
  unsigned jobs = 1;                        // files cleaned at once
  bool keep_going = false;                  // report every failure at the end instead of stopping
  bool follow_links = false;                // follow symbolic links found inside the tree
  std::vector<std::string> extra_suffixes;  // lower-case, with their dot; cleaned besides the built-in ones
  std::vector<ExcludeGlob> excludes;        // entries left out, by their path below the walked folder
  bool skip_vcs_folders = false;            // leave .git, .hg and .svn unentered
  bool tell_left = false;                   // tell the observer of each entry left by choice (OnLeft)
  // Non-empty: the tree is left as it is and copied into this folder, which exists
  // already: selected files cleaned, other files and symbolic links copied as they
  // are, archives left out with delete_archives. Links are never followed then.
  std::string output;
  // Set (from a signal handler, say) to end the run early: no new file starts, and
  // nothing that is not yet in place is put there; every temporary is removed.
  const std::atomic<bool>* stop = nullptr;
  ThreadStarter* thread_starter = &ThreadStarter::Real();  // tests give one that refuses
};

// Why the walk left an entry by choice.
enum class LeftReason {
  kExcluded,        // matched an exclude pattern
  kVersionControl,  // .git, .hg or .svn
  kNotSelected,     // a file whose suffix is not among the cleaned ones
  kArchive,         // an archive left out of a copy with delete_archives; told always
};

// What a walk did, for the summary.
struct WalkSummary {
  std::uint64_t files_cleaned = 0;
  std::uint64_t files_unchanged = 0;
  std::uint64_t files_skipped = 0;
  std::uint64_t archives_deleted = 0;
  std::uint64_t files_copied = 0;  // copied as they are (output only): other files and links
  std::uint64_t bytes_before = 0;
  std::uint64_t bytes_after = 0;
  std::uint64_t failures = 0;
  std::uint64_t temporaries_removed = 0;  // left behind by an interrupted earlier run
  std::uint64_t folders_failed = 0;       // folders that could not be listed
  bool interrupted = false;               // ended early by `stop`
};

// Told of every step, in walk order whatever the number of jobs.
class WalkObserver {
 public:
  virtual ~WalkObserver() = default;
  virtual void OnFolder(const std::string& /*folder*/) {}
  virtual void OnFile(const std::string& /*path*/, const FileReport& /*report*/) {}
  virtual void OnDeleted(const std::string& /*path*/) {}
  // A failure that did not end the walk: any with keep_going, and a failed deletion
  // always. The text is the failure's own.
  virtual void OnFailure(const std::string& /*path*/, const std::string& /*text*/) {}
  // A folder that could not be listed (or not wholly); the walk goes on with the rest.
  virtual void OnFolderFailure(const std::string& /*folder*/, const std::string& /*text*/) {}
  // An entry left by choice; told only with tell_left, but for archives that a copy
  // leaves out, which its summary counts. Counts as nothing in the walk's summary.
  virtual void OnLeft(const std::string& /*path*/, LeftReason /*reason*/, bool /*is_folder*/) {}
  // A file or symbolic link copied as it is (output only).
  virtual void OnCopied(const std::string& /*path*/) {}
  // A cleaner temporary of an interrupted earlier run, removed.
  virtual void OnTemporaryRemoved(const std::string& /*path*/) {}
  // Called often, at least about ten times a second while the walk runs: the number
  // of files the walk has selected (to clean or delete) so far.
  virtual void OnProgress(std::uint64_t /*files_found*/) {}
};

// Walks `folder` and everything below it. Without keep_going, the first failure is
// thrown (a CException kind) once files in flight have finished. A folder that cannot
// be listed is told to the observer and the walk goes on. Once `stop` is set, the walk
// returns early with `interrupted`. An empty folder path throws CInvalidArgException
// and walks nothing.
WalkSummary ProcessFolder(const std::string& folder, const CleanOptions& options, const WalkSettings& settings = {},
                          WalkObserver* observer = nullptr);

}  // namespace gorvane
