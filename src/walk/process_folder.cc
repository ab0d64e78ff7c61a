#include "walk/process_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "errors/failure.h"
#include "walk/failure_text.h"
#include "walk/ordered_commit.h"
#include "walk/tree_walker.h"

namespace gorvane {
namespace {

// Three parties share one window of steps in walk order: the walker (its own thread)
// appends, the workers prepare the files in it in order, and the caller's thread
// takes finished steps from the front and commits them. The window is bounded, so
// memory and open files stay bounded whatever the size of the tree.
class Pipeline {
 public:
  Pipeline(const std::string& top, const CleanOptions& options, const WalkSettings& settings,
           WalkObserver* observer)
      : top_(top),
        options_(options),
        settings_(settings),
        observer_(observer),
        jobs_(std::max(1u, settings.jobs)),
        window_limit_(64 + 8 * jobs_) {}

  WalkSummary Run();

 private:
  struct Slot {
    WalkStep step;
    bool ready = false;
    std::optional<PreparedRewrite> rewrite{};
  };

  void Walk();
  bool Emit(WalkStep&& step);
  void Work();
  void StopAll();

  const std::string& top_;
  const CleanOptions& options_;
  const WalkSettings& settings_;
  WalkObserver* observer_;
  const unsigned jobs_;
  const std::size_t window_limit_;

  std::mutex mu_;
  std::condition_variable room_;      // the walker waits for room in the window
  std::condition_variable work_;      // workers wait for a file to prepare
  std::condition_variable finished_;  // the caller waits for the front step
  std::deque<Slot> window_;           // references stay valid while appending at the back
  std::uint64_t head_ = 0;            // walk index of window_.front()
  std::uint64_t next_ = 0;            // walk index of the next step appended
  std::uint64_t claimed_ = 0;         // steps before it are taken by a worker
  bool walk_done_ = false;
  bool stop_ = false;                 // no new file may start
  // Who sleeps: a wake-up is a system call, so nobody is woken who is not waiting.
  unsigned idle_workers_ = 0;
  bool walker_waits_ = false;
  bool caller_waits_ = false;
  std::atomic<std::uint64_t> found_{0};
};

void Pipeline::Walk() {
  try {
    WalkTree(top_, options_, settings_.clean.ansi_codepage,
             [this](WalkStep&& step) { return Emit(std::move(step)); });
  } catch (...) {
    WalkStep step;
    step.kind = WalkStep::kError;
    step.error = std::current_exception();
    Emit(std::move(step));
  }
  std::lock_guard lock(mu_);
  walk_done_ = true;
  work_.notify_all();
  finished_.notify_one();
}

bool Pipeline::Emit(WalkStep&& step) {
  if (step.kind == WalkStep::kClean || step.kind == WalkStep::kDelete) ++found_;
  std::unique_lock lock(mu_);
  if (!stop_ && next_ - head_ >= window_limit_) {
    // Once full, the walker sleeps until half the window is free, not for every step.
    walker_waits_ = true;
    room_.wait(lock, [&] { return stop_ || next_ - head_ < window_limit_ / 2; });
    walker_waits_ = false;
  }
  if (stop_) return false;
  const bool is_file = step.kind == WalkStep::kClean;
  window_.push_back(Slot{.step = std::move(step), .ready = !is_file});
  ++next_;
  if (is_file && idle_workers_ > 0) {
    work_.notify_one();
  } else if (!is_file && caller_waits_ && next_ - head_ == 1) {
    finished_.notify_one();
  }
  return true;
}

void Pipeline::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    // Steps that need no worker may have been taken from the front already.
    claimed_ = std::max(claimed_, head_);
    ++idle_workers_;
    work_.wait(lock, [&] { return stop_ || claimed_ < next_ || walk_done_; });
    --idle_workers_;
    claimed_ = std::max(claimed_, head_);
    if (stop_ || claimed_ == next_) return;
    Slot& slot = window_[claimed_++ - head_];
    if (slot.step.kind != WalkStep::kClean) continue;
    lock.unlock();
    std::optional<PreparedRewrite> rewrite;
    std::exception_ptr failure;
    try {
      rewrite.emplace(PrepareCleanFile(options_, slot.step.path, settings_.clean));
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    slot.rewrite = std::move(rewrite);
    slot.step.error = failure;
    slot.ready = true;
    if (failure && !settings_.keep_going) {
      stop_ = true;
      work_.notify_all();
      room_.notify_all();
    }
    // The caller only ever waits for the front step.
    if (caller_waits_ && &slot == &window_.front()) finished_.notify_one();
  }
}

void Pipeline::StopAll() {
  std::lock_guard lock(mu_);
  stop_ = true;
  work_.notify_all();
  room_.notify_all();
}

WalkSummary Pipeline::Run() {
  WalkSummary summary;
  OrderedCommit commit(settings_, observer_, &summary);
  std::vector<std::jthread> threads;
  // Joined before anything is thrown: files in flight finish, and the prepared ones
  // behind the failure are dropped with their slots, leaving their originals as they were.
  struct Joiner {
    Pipeline* pipeline;
    std::vector<std::jthread>* threads;
    ~Joiner() {
      pipeline->StopAll();
      threads->clear();
    }
  } joiner{this, &threads};
  threads.reserve(jobs_ + 1);  // so that no started thread is lost to a failing push_back
  try {
    threads.push_back(settings_.thread_starter->Start([this] { Walk(); }));
    for (unsigned i = 0; i < jobs_; ++i) threads.push_back(settings_.thread_starter->Start([this] { Work(); }));
  } catch (const std::system_error&) {
    // Fewer workers than asked for only take longer; without the walker or any worker
    // there is no run.
    if (threads.size() < 2) AfxThrowResourceException();
  }

  constexpr auto kTick = std::chrono::milliseconds(100);
  for (;;) {
    std::unique_lock lock(mu_);
    caller_waits_ = true;
    const bool got = finished_.wait_for(lock, kTick, [&] {
      return (!window_.empty() && window_.front().ready) || (walk_done_ && window_.empty()) ||
             (stop_ && !window_.empty() && head_ >= claimed_);
    });
    caller_waits_ = false;
    if (!got) {
      lock.unlock();
      // Nothing new for a while: put what is prepared in place rather than hold it.
      if (!commit.idle()) commit.Finish();
      if (observer_) observer_->OnProgress(found_);
      continue;
    }
    if (window_.empty() || !window_.front().ready) break;  // the end, or stopped before this step
    Slot slot = std::move(window_.front());
    window_.pop_front();
    ++head_;
    if (walker_waits_ && next_ - head_ < window_limit_ / 2) room_.notify_one();
    lock.unlock();

    WalkStep& step = slot.step;
    switch (step.kind) {
      case WalkStep::kFolder:
        commit.Folder(step.path);
        break;
      case WalkStep::kDelete:
        commit.Delete(step.path);
        break;
      case WalkStep::kTemporaries:
        commit.Temporaries(std::move(step.paths));
        break;
      case WalkStep::kError:
        commit.Finish();
        std::rethrow_exception(step.error);
      case WalkStep::kClean:
        if (!step.error) {
          commit.File(step.path, std::move(*slot.rewrite));
        } else if (settings_.keep_going) {
          commit.Failure(step.path, FailureText(step.error, step.path));
        } else {
          // Everything before the first failure counts; nothing after it starts.
          StopAll();
          commit.Finish();
          std::rethrow_exception(step.error);
        }
        break;
    }
    if (commit.full()) commit.Flush();
    if (observer_) observer_->OnProgress(found_);
  }
  commit.Finish();
  if (observer_) observer_->OnProgress(found_);
  return summary;
}

}  // namespace

WalkSummary ProcessFolder(const std::string& folder, const CleanOptions& options,
                          const WalkSettings& settings, WalkObserver* observer) {
  if (folder.empty()) AfxThrowInvalidArgException();
  Pipeline pipeline(folder, options, settings, observer);
  return pipeline.Run();
}

}  // namespace gorvane
