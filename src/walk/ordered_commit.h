// The back end of the walk: takes its results in walk order and holds each back until
// every file cleaned before it is in place, so that cleaned files are committed in
// batches (one file-system sync per batch) and the observer still hears walk order.
// A batch is committed on a thread of its own while the next one fills (on the
// caller's when no thread can be started); everything else, the observer's calls
// included, happens on the caller's thread. A batch is sent as soon as the one before
// it is in place, so that a batch grows as large as the time a sync takes lets it: a
// sync costs about as much for one file as for hundreds.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "rewrite/source_file.h"
#include "walk/process_folder.h"

namespace gorvane {

class OrderedCommit {
 public:
  static constexpr std::size_t kMaxBatchFiles = 1024;
  static constexpr std::uint64_t kMaxBatchBytes = 64ull << 20;

  // `max_batch_files` bounds the files a batch holds open (two each).
  OrderedCommit(const WalkSettings& settings, WalkObserver* observer, WalkSummary* summary,
                std::size_t max_batch_files = kMaxBatchFiles);

  void Folder(const std::string& path);
  void File(const std::string& path, PreparedRewrite rewrite);
  // A file of a copy, cleaned and in place already.
  void Written(const std::string& path, const FileReport& report);
  // A file or link of a copy, copied as it is and in place already.
  void Copied(const std::string& path);
  void Delete(const std::string& path);
  // A file the walk leaves untouched.
  void Skipped(const std::string& path, SkipReason reason);
  void Temporaries(std::vector<std::string> paths);
  // An entry the walk left by choice.
  void Left(const std::string& path, LeftReason reason, bool is_folder);
  // A failure that does not end the walk (keep_going).
  void Failure(const std::string& path, const std::string& text);
  // A folder that could not be listed (or not wholly); never ends the walk.
  void FolderFailure(const std::string& path, const std::string& text);

  // Whether the batch should be committed now: it is full, or no commit is under way
  // on a thread of its own, which leaves the disk idle until one is.
  bool due() const { return full() || (!batch_.empty() && flies_on_thread_ && (!in_flight_ || flying_done_.load())); }
  bool idle() const { return steps_.empty() && !in_flight_; }
  // Files held open (two descriptors each) until their batch is landed.
  std::size_t held_files() const { return batch_.size() + flying_batch_.size(); }
  // Lands the batch in flight, if any, and starts committing this one. Without
  // keep_going, a failing commit is thrown after everything before it was done. Once
  // the run is stopped, no new batch starts: what is held stays for Abandon.
  void Flush();
  // Commits and lands everything held (but what a stop leaves); throws as Flush.
  void Finish();
  // Lands the batch in flight (throws as Flush) and drops everything else held,
  // leaving those originals as they were and removing their temporaries.
  void Abandon();

 private:
  struct Step {
    enum Kind { kFolder, kFile, kCopied, kDelete, kTemporaries, kFailure, kFolderFailure, kLeft } kind = kFolder;
    std::string path{};
    std::vector<std::string> paths{};
    std::size_t rewrite = 0;  // kFile with a rewrite: its index in the batch
    bool in_batch = false;
    FileReport report{};
    std::string text{};
    LeftReason left = LeftReason::kExcluded;
    bool is_folder = false;
  };
  bool full() const { return batch_.size() >= max_batch_files_ || batch_bytes_ >= kMaxBatchBytes; }
  bool Stopped() const { return settings_.stop && settings_.stop->load(std::memory_order_relaxed); }
  void Add(Step step);
  void Carry(Step& step);
  // Waits for the batch in flight, then carries out and reports its steps.
  void Land();

  const WalkSettings& settings_;
  WalkObserver* observer_;
  WalkSummary* summary_;
  const std::size_t max_batch_files_;
  std::vector<Step> steps_;
  std::vector<PreparedRewrite> batch_;
  std::uint64_t batch_bytes_ = 0;
  // The batch being committed, with the steps that wait for it.
  std::vector<Step> flying_steps_;
  std::vector<PreparedRewrite> flying_batch_;
  bool flying_ok_ = true;
  bool in_flight_ = false;                // a batch waits to be landed, on flying_ or already committed
  std::atomic<bool> flying_done_{false};  // flying_ has committed its batch
  bool flies_on_thread_ = true;           // the last batch found a thread to commit it
  std::jthread flying_;                   // last: joined before the batch it works on goes
};

}  // namespace gorvane
