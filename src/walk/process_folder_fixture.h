// Tests only: trees for the walk, and an observer that records all it is told.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cleaner/clean_text.h"
#include "platform/scratch_folder.h"
#include "rewrite/source_file_fixture.h"
#include "walk/process_folder.h"

namespace gorvane {

using testing::Read;
using testing::Write;

inline const std::string kSource = "int a; // one\r\n\tint b; /* two */\r\n";

inline std::string Cleaned(const std::string& text) { return CleanText(text, CleanOptions{}); }

// "d3", "7.c": built by append, which GCC 12 does not misread as overlapping copies.
inline std::string Numbered(const char* before, int n, const char* after) {
  return std::string(before).append(std::to_string(n)).append(after);
}

// Every step the walk reports, in its order.
class Recorder : public WalkObserver {
 public:
  void OnFolder(const std::string& f) override { events.push_back("folder " + f); }
  void OnFile(const std::string& p, const FileReport& r) override {
    events.push_back("file " + p);
    files.push_back(p);
    if (r.result == FileResult::kSkipped) skipped[p] = r.skip;
  }
  void OnDeleted(const std::string& p) override { events.push_back("deleted " + p); }
  void OnFailure(const std::string& p, const std::string& text) override {
    events.push_back("failed " + p);
    failures[p] = text;
  }
  void OnFolderFailure(const std::string& f, const std::string& text) override {
    events.push_back("unlisted " + f);
    folder_failures[f] = text;
  }
  void OnTemporaryRemoved(const std::string& p) override { events.push_back("temporary " + p); }
  std::vector<std::string> events;
  std::vector<std::string> files;
  std::map<std::string, SkipReason> skipped;
  std::map<std::string, std::string> failures;
  std::map<std::string, std::string> folder_failures;
};

inline WalkSettings Settings(unsigned jobs, bool keep_going = false, bool dry_run = false) {
  WalkSettings s;
  s.jobs = jobs;
  s.keep_going = keep_going;
  s.clean.dry_run = dry_run;
  return s;
}

class ProcessFolderTest : public testing::ScratchFolder {
 protected:
  std::vector<std::filesystem::path> Temporaries() const { return testing::Temporaries(root_); }

  const std::filesystem::path& root_ = dir_;
};

}  // namespace gorvane
