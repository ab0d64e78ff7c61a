#include "walk/ordered_commit.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <system_error>
#include <thread>

#include "errors/failure.h"
#include "errors/failure_text.h"
#include "platform/file_system.h"

namespace gorvane {

namespace {

// Replacing a file frees the original's blocks, which on some file systems waits on
// the disk (ext4 mounted with discard: milliseconds a file). Parts of a batch
// replaced by threads of their own overlap those waits.
constexpr std::size_t kCommitThreads = 4;
constexpr std::size_t kMinFilesPerThread = 16;

// False when the flush or some part failed; its rewrites that were not replaced still
// need a commit. The batch is put on disk once, before it is split. A part for which
// no thread can be started is committed on this one.
bool CommitInParts(std::span<PreparedRewrite> batch, ThreadStarter& starter) {
  std::atomic<bool> ok{true};
  auto commit = [&ok](std::span<PreparedRewrite> part) {
    try {
      CommitRewrites(part);
    } catch (...) {
      ok = false;
    }
  };
  std::vector<std::jthread> threads;  // joined before `ok` goes
  try {
    FlushRewrites(batch);
    const std::size_t parts = std::clamp<std::size_t>(batch.size() / kMinFilesPerThread, 1, kCommitThreads);
    const std::size_t per = (batch.size() + parts - 1) / parts;
    threads.reserve(parts);
    for (std::size_t at = per; at < batch.size(); at += per) {
      std::span<PreparedRewrite> part = batch.subspan(at, std::min(per, batch.size() - at));
      try {
        threads.push_back(starter.Start([&commit, part] { commit(part); }));
      } catch (const std::system_error&) {
        commit(part);
      }
    }
    commit(batch.first(std::min(per, batch.size())));
  } catch (...) {
    return false;
  }
  threads.clear();
  return ok;
}

}  // namespace

OrderedCommit::OrderedCommit(const WalkSettings& settings, WalkObserver* observer, WalkSummary* summary,
                             std::size_t max_batch_files)
    : settings_(settings), observer_(observer), summary_(summary), max_batch_files_(max_batch_files) {}

void OrderedCommit::Folder(const std::string& path) { Add(Step{.kind = Step::kFolder, .path = path}); }

void OrderedCommit::File(const std::string& path, PreparedRewrite rewrite) {
  Step step{.kind = Step::kFile, .path = path, .report = rewrite.report()};
  if (rewrite.needs_commit()) {
    step.in_batch = true;
    step.rewrite = batch_.size();
    batch_bytes_ += step.report.bytes_after;
    batch_.push_back(std::move(rewrite));
  }
  Add(std::move(step));
}

void OrderedCommit::Written(const std::string& path, const FileReport& report) {
  Add(Step{.kind = Step::kFile, .path = path, .report = report});
}

void OrderedCommit::Copied(const std::string& path) { Add(Step{.kind = Step::kCopied, .path = path}); }

void OrderedCommit::Delete(const std::string& path) { Add(Step{.kind = Step::kDelete, .path = path}); }

void OrderedCommit::Skipped(const std::string& path, SkipReason reason) {
  Add(Step{.kind = Step::kFile, .path = path, .report = {.result = FileResult::kSkipped, .skip = reason}});
}

void OrderedCommit::Temporaries(std::vector<std::string> paths) {
  Add(Step{.kind = Step::kTemporaries, .paths = std::move(paths)});
}

void OrderedCommit::Left(const std::string& path, LeftReason reason, bool is_folder) {
  Add(Step{.kind = Step::kLeft, .path = path, .left = reason, .is_folder = is_folder});
}

void OrderedCommit::Failure(const std::string& path, const std::string& text) {
  Add(Step{.kind = Step::kFailure, .path = path, .text = text});
}

void OrderedCommit::FolderFailure(const std::string& path, const std::string& text) {
  Add(Step{.kind = Step::kFolderFailure, .path = path, .text = text});
}

void OrderedCommit::Add(Step step) {
  if (batch_.empty() && !in_flight_) {
    Carry(step);
  } else {
    steps_.push_back(std::move(step));
  }
}

void OrderedCommit::Carry(Step& step) {
  switch (step.kind) {
    case Step::kFolder:
      if (observer_) observer_->OnFolder(step.path);
      break;
    case Step::kFile:
      switch (step.report.result) {
        case FileResult::kCleaned: ++summary_->files_cleaned; break;
        case FileResult::kUnchanged: ++summary_->files_unchanged; break;
        case FileResult::kSkipped: ++summary_->files_skipped; break;
      }
      summary_->bytes_before += step.report.bytes_before;
      summary_->bytes_after += step.report.bytes_after;
      if (observer_) observer_->OnFile(step.path, step.report);
      break;
    case Step::kCopied:
      ++summary_->files_copied;
      if (observer_) observer_->OnCopied(step.path);
      break;
    case Step::kDelete:
      if (!settings_.clean.dry_run) {
        try {
          settings_.clean.files->Remove(step.path);
        } catch (const CFileException& e) {
          // Gone already is as good as deleted, though not by this run. Any other
          // failure leaves the file and is told, but ends nothing: no file is half done.
          if (e.m_cause == CFileException::fileNotFound) break;
          ++summary_->failures;
          if (observer_) observer_->OnFailure(step.path, e.Text());
          break;
        }
      }
      ++summary_->archives_deleted;
      if (observer_) observer_->OnDeleted(step.path);
      break;
    case Step::kTemporaries:
      // One that a live cleaning (of another run) holds is not stale and stays.
      for (const std::string& path : step.paths) {
        if (settings_.clean.dry_run || settings_.clean.files->RemoveStaleTemporary(path)) {
          ++summary_->temporaries_removed;
          if (observer_) observer_->OnTemporaryRemoved(path);
        }
      }
      break;
    case Step::kLeft:
      if (observer_) observer_->OnLeft(step.path, step.left, step.is_folder);
      break;
    case Step::kFailure:
      ++summary_->failures;
      if (observer_) observer_->OnFailure(step.path, step.text);
      break;
    case Step::kFolderFailure:
      ++summary_->folders_failed;
      if (observer_) observer_->OnFolderFailure(step.path, step.text);
      break;
  }
}

void OrderedCommit::Flush() {
  Land();
  if (Stopped()) return;
  if (batch_.empty()) {
    for (Step& step : steps_) Carry(step);
    steps_.clear();
    return;
  }
  flying_steps_ = std::move(steps_);
  flying_batch_ = std::move(batch_);
  steps_.clear();
  batch_.clear();
  batch_bytes_ = 0;
  in_flight_ = true;
  flying_done_ = false;
  ThreadStarter& starter = *settings_.thread_starter;
  try {
    flying_ = starter.Start([this, &starter] {
      flying_ok_ = CommitInParts(flying_batch_, starter);
      flying_done_ = true;
    });
    flies_on_thread_ = true;
  } catch (const std::system_error&) {
    // No thread to spare: at once, on this one, and in full batches from now on, since
    // each waits for its sync.
    flies_on_thread_ = false;
    flying_ok_ = CommitInParts(flying_batch_, starter);
  }
}

void OrderedCommit::Finish() {
  Flush();
  Land();
}

void OrderedCommit::Abandon() {
  Land();
  steps_.clear();
  batch_.clear();
  batch_bytes_ = 0;
}

void OrderedCommit::Land() {
  if (!in_flight_) return;
  if (flying_.joinable()) flying_.join();
  flying_ = std::jthread();
  in_flight_ = false;
  std::vector<PreparedRewrite>& batch = flying_batch_;
  // After a failing batch, files not yet in place are tried one by one, so that the
  // failure is pinned on its own file and, with keep_going, the others still land.
  std::vector<std::exception_ptr> failed(batch.size());
  if (!flying_ok_) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (!batch[i].needs_commit()) continue;
      try {
        CommitRewrites(std::span<PreparedRewrite>(&batch[i], 1));
      } catch (...) {
        failed[i] = std::current_exception();
        if (!settings_.keep_going) break;
      }
    }
  }
  std::exception_ptr first;
  for (Step& step : flying_steps_) {
    const bool batched = step.kind == Step::kFile && step.in_batch;
    if (first) {
      // Behind the first failure only files that another part put in place are told;
      // nothing else is done.
      if (batched && !batch[step.rewrite].needs_commit()) Carry(step);
      continue;
    }
    if (batched) {
      if (std::exception_ptr& f = failed[step.rewrite]) {
        if (!settings_.keep_going) {
          first = f;
          continue;
        }
        step.kind = Step::kFailure;
        step.text = FailureText(f, step.path);
      }
    }
    Carry(step);
  }
  flying_steps_.clear();
  batch.clear();  // drops any rewrite left behind a failure, removing its temporary
  flying_ok_ = true;
  if (first) std::rethrow_exception(first);
}

}  // namespace gorvane
