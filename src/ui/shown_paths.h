// The program keeps its paths in the ANSI code page, as it shows them; the walk takes
// and tells WTF-8. Paths cross between the two here.
#pragma once

#include <string>

#include "walk/process_folder.h"

namespace gorvane {

// Tells `shown` of every step of a walk with its paths, and the names in its texts, in
// the ANSI code page.
class ShownPathsObserver : public WalkObserver {
 public:
  explicit ShownPathsObserver(WalkObserver* shown) : shown_(shown) {}
  void OnFolder(const std::string& folder) override;
  void OnFile(const std::string& path, const FileReport& report) override;
  void OnDeleted(const std::string& path) override;
  void OnFailure(const std::string& path, const std::string& text) override;
  void OnFolderFailure(const std::string& folder, const std::string& text) override;
  void OnLeft(const std::string& path, LeftReason reason, bool is_folder) override;
  void OnCopied(const std::string& path) override;
  void OnTemporaryRemoved(const std::string& path) override;
  void OnProgress(std::uint64_t files_found) override;

 private:
  WalkObserver* shown_;
};

// Walks the folder the user chose (ANSI) as ProcessFolder does; a file failure names
// its file in the ANSI code page, as the program shows it.
WalkSummary ProcessShownFolder(const std::string& folder, const CleanOptions& options, const WalkSettings& settings,
                               WalkObserver* observer);

}  // namespace gorvane
