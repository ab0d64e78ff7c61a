// What the command tells the user while and after it works: listings and the summary
// on the report stream, progress on stderr while it is a terminal, failures on stderr.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "walk/process_folder.h"

namespace gorvane::cli {

class DiffOutput;

class ConsoleReport : public WalkObserver {
 public:
  // `out` takes listings and the summary (stderr when stdout carries filtered text).
  ConsoleReport(const CommandLine& line, std::FILE* out, bool progress);

  void OnFolder(const std::string& folder) override;
  void OnFile(const std::string& path, const FileReport& report) override;
  void OnDeleted(const std::string& path) override;
  void OnCopied(const std::string& path) override;
  void OnFailure(const std::string& path, const std::string& text) override;
  void OnFolderFailure(const std::string& folder, const std::string& text) override;
  void OnTemporaryRemoved(const std::string& path) override;
  void OnLeft(const std::string& path, LeftReason reason, bool is_folder) override;

  // With --diff: each file that would change or be deleted is written there too.
  void WriteDiffsTo(DiffOutput* diff) { diff_ = diff; }
  // Whether any file would change or be deleted (or did).
  bool changes() const { return totals_.files_cleaned != 0 || totals_.archives_deleted != 0; }
  void OnProgress(std::uint64_t files_found) override;

  // Before each PATH of the command: the walk counts found files afresh.
  void BeginPath() { base_found_ = found_ > done_ ? found_ : done_; }
  // A failure that ended the run: shown at once, on stderr.
  void Fatal(const std::string& text, const std::string& path);
  // The failures that did not end the run, then the summary.
  void Finish(bool summary = true, bool interrupted = false);
  bool failed() const { return totals_.failures != 0 || totals_.folders_failed != 0; }

 private:
  void Line(const char* what, const std::string& path, const FileReport* sizes = nullptr);
  void ClearProgress();
  // Whether the listing tells this file: --check lists bare names, --diff only with --verbose.
  bool Lists(bool dry_listing) const;
  void Change(const char* what, const std::string& path, const FileReport* sizes);

  const CommandLine& line_;
  std::FILE* out_;
  DiffOutput* diff_ = nullptr;
  bool progress_;
  bool progress_shown_ = false;
  std::string arrow_;        // between the sizes before and after, in the character set shown
  std::size_t columns_ = 0;  // of the terminal; read again when it is resized
  WalkSummary totals_;
  std::uint64_t archives_left_out_ = 0;  // of a copy
  std::uint64_t done_ = 0;
  std::uint64_t base_found_ = 0;  // files found by earlier paths of this command
  std::uint64_t found_ = 0;
  std::string folder_;
  std::vector<std::string> failures_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace gorvane::cli
