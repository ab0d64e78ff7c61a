#include "walk/ordered_commit.h"

#include <span>

#include "platform/file.h"
#include "walk/failure_text.h"

namespace gorvane {

OrderedCommit::OrderedCommit(const WalkSettings& settings, WalkObserver* observer, WalkSummary* summary)
    : settings_(settings), observer_(observer), summary_(summary) {}

void OrderedCommit::Folder(const std::string& path) {
  Add(Step{.kind = Step::kFolder, .path = path});
}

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

void OrderedCommit::Delete(const std::string& path) {
  Add(Step{.kind = Step::kDelete, .path = path});
}

void OrderedCommit::Temporaries(std::vector<std::string> paths) {
  Add(Step{.kind = Step::kTemporaries, .paths = std::move(paths)});
}

void OrderedCommit::Failure(const std::string& path, const std::string& text) {
  Add(Step{.kind = Step::kFailure, .path = path, .text = text});
}

void OrderedCommit::Add(Step step) {
  if (batch_.empty()) {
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
    case Step::kDelete:
      // A deletion that fails leaves the file and is not reported.
      if (settings_.clean.dry_run || platform::RemoveFile(step.path)) {
        ++summary_->archives_deleted;
        if (observer_) observer_->OnDeleted(step.path);
      }
      break;
    case Step::kTemporaries:
      for (const std::string& path : step.paths) {
        if (settings_.clean.dry_run || platform::RemoveFile(path)) {
          ++summary_->temporaries_removed;
          if (observer_) observer_->OnTemporaryRemoved(path);
        }
      }
      break;
    case Step::kFailure:
      ++summary_->failures;
      if (observer_) observer_->OnFailure(step.path, step.text);
      break;
  }
}

void OrderedCommit::Flush() {
  std::exception_ptr failure;
  if (!batch_.empty()) {
    try {
      CommitRewrites(std::span<PreparedRewrite>(batch_));
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // After a failing batch, files not yet in place are tried one by one, so that the
  // failure is pinned on its own file and, with keep_going, the others still land.
  std::vector<std::exception_ptr> failed(batch_.size());
  if (failure) {
    for (std::size_t i = 0; i < batch_.size(); ++i) {
      if (!batch_[i].needs_commit()) continue;
      try {
        CommitRewrites(std::span<PreparedRewrite>(&batch_[i], 1));
      } catch (...) {
        failed[i] = std::current_exception();
        if (!settings_.keep_going) break;
      }
    }
  }
  std::exception_ptr first;
  for (Step& step : steps_) {
    if (step.kind == Step::kFile && step.in_batch) {
      if (std::exception_ptr& f = failed[step.rewrite]) {
        if (!settings_.keep_going) {
          first = f;
          break;
        }
        step.kind = Step::kFailure;
        step.text = FailureText(f, step.path);
      } else if (batch_[step.rewrite].needs_commit()) {
        // Behind the first failure: left as it was.
        break;
      }
    }
    Carry(step);
  }
  steps_.clear();
  batch_.clear();  // drops any rewrite left behind a failure, removing its temporary
  batch_bytes_ = 0;
  if (first) std::rethrow_exception(first);
}

}  // namespace gorvane
