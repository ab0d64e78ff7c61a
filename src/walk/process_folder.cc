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
#include "errors/failure_text.h"
#include "platform/file.h"
#include "platform/open_file_limit.h"
#include "rewrite/copy_file.h"
#include "rewrite/linked_copies.h"
#include "walk/ordered_commit.h"
#include "walk/tree_walker.h"

namespace gorvane {
namespace {

// Every wait below is written to be woken for no reason. Built with
// GORVANE_SPURIOUS_WAKEUPS, the tests make that happen all the time.
#ifdef GORVANE_SPURIOUS_WAKEUPS
void Wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock) {
  cv.wait_for(lock, std::chrono::microseconds(200));
}
constexpr auto kTick = std::chrono::milliseconds(1);
#else
void Wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock) { cv.wait(lock); }
constexpr auto kTick = std::chrono::milliseconds(100);
#endif

// How many finished files wake the caller at once.
constexpr unsigned kFilesPerWake = 16;

// How the open files that the limit leaves are shared: a prepared file holds three
// (the original, its temporary and the folder the temporary is in), in the window or in one of the two batches that the
// commit holds (one filling, one being committed); the walker holds a folder open for
// each level it lists; and a spare or two is left for what the caller's thread opens
// for a moment (a stale temporary, a file shown as a diff). Besides, each thread that
// reaches a file below the top opens the folder holding it for a moment: the walker,
// the caller and each worker.
struct FileBudget {
  std::size_t folders;  // held open by the walker
  std::size_t files;    // held open for cleaning, wherever they are
  std::size_t batch;    // files in a batch
  std::size_t window;   // files started and not yet handed to the commit
  std::size_t spare;    // for the caller's thread alone
  std::size_t jobs;     // workers

  static FileBudget For(std::size_t room, std::size_t jobs) {
    const std::size_t workers = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(1, room / 3));
    room = room > workers + 2 ? room - workers - 2 : 0;
    const std::size_t over = room > 4 ? room - 4 : 0;  // beyond one file and one folder
    const std::size_t folders = std::clamp<std::size_t>(over / 16, 1, kMaxOpenFolders);
    const std::size_t spare = std::min<std::size_t>(2, over / 2);
    const std::size_t files = room > folders + spare + 3 ? (room - folders - spare) / 3 : 1;
    const std::size_t batch = std::clamp<std::size_t>(files / 4, 1, OrderedCommit::kMaxBatchFiles);
    // Under a limit so low that the batches take every file, the window holds one,
    // and the commit lands its batch for it whenever it must (see Run).
    const std::size_t window = files > 2 * batch ? files - 2 * batch : 1;
    return {folders, files, batch, window, spare, std::min(workers, window)};
  }
};

std::size_t OpenFileRoom() {
  const std::size_t limit = platform::OpenFileLimit(), in_use = platform::OpenFilesInUse();
  return limit > in_use ? limit - in_use : 0;
}

// Three parties share one window of steps in walk order: the walker (its own thread)
// appends, the workers take the files in it from a queue of jobs and prepare them,
// and the caller's thread takes finished steps from the front and commits them. The
// window is bounded in steps and in files held open, so memory and open files stay
// bounded whatever the size of the tree and the number of jobs. Where no thread can
// be started, the caller's thread does the work of those missing.
class Pipeline {
 public:
  Pipeline(const std::string& top, const CleanOptions& options, const WalkSettings& settings, WalkObserver* observer)
      : top_(top),
        options_(options),
        settings_(settings),
        observer_(observer),
        budget_(FileBudget::For(OpenFileRoom(), settings.jobs)),
        jobs_(static_cast<unsigned>(budget_.jobs)),
        window_limit_(64 + 8 * jobs_) {}

  WalkSummary Run();

 private:
  struct Slot {
    WalkStep step;
    bool started = false;  // a worker has taken it
    bool ready = false;    // it may be committed
    std::optional<PreparedRewrite> rewrite{};
    FileReport written{};  // output: what the copy of the file was
  };

  static bool IsFile(const WalkStep& step) {
    return step.kind == WalkStep::kClean || step.kind == WalkStep::kCopy || step.kind == WalkStep::kCopyLink;
  }
  bool Interrupted() const { return settings_.stop && settings_.stop->load(std::memory_order_relaxed); }
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed) || Interrupted(); }
  // With mu_ held: whether a worker may take another file.
  bool Room() const { return held_ < budget_.window && held_ + committing_ < budget_.files; }
  void Walk();
  bool Emit(WalkStep&& step);
  void Work();
  void Prepare(Slot& slot);
  // A step that failed: told with keep_going, else thrown once what is before it counts.
  void Failed(const WalkStep& step, OrderedCommit& commit);
  // Cleans or copies the slot's file, keeping its failure in the slot.
  void Do(Slot& slot);
  void StopLocked();  // with mu_ held
  void StopAll();
  // Carries out one finished step in walk order; throws the failure that ends the run.
  void Take(Slot& slot, OrderedCommit& commit);
  // The whole run on the caller's thread: each step is carried out as it is found.
  void RunHere(OrderedCommit& commit, WalkSummary& summary);
  // Gives a copied folder the original's mode and times; a failure is the step's.
  void FinishFolder(WalkStep& step, OrderedCommit& commit);
  // The folders whose mode had to wait for the walk's end (Take), now that the walker
  // and the workers hold nothing open.
  void FinishLateFolders(OrderedCommit& commit);
  // The caller's side of an interruption: what is being put in place is finished,
  // nothing else is.
  void EndInterrupted(OrderedCommit& commit, WalkSummary& summary);

  const std::string& top_;
  const CleanOptions& options_;
  const WalkSettings& settings_;
  WalkObserver* observer_;
  const FileBudget budget_;
  const unsigned jobs_;
  const std::size_t window_limit_;

  std::mutex mu_;
  std::condition_variable room_;             // the walker waits for room in the window
  std::condition_variable work_;             // workers wait for a job, or for room to hold its files
  std::condition_variable finished_;         // the caller waits for the front step
  std::deque<Slot> window_;                  // references stay valid while appending at the back
  std::deque<Slot*> queue_;                  // files no worker has taken yet, in walk order
  std::vector<WalkStep> folders_done_late_;  // the caller's own (FinishLateFolders)
  std::size_t held_ = 0;                     // files taken by workers and still in the window
  std::size_t committing_ = 0;               // files the commit holds open, as the caller last saw
  bool walk_done_ = false;
  // No new file may start: a failure ends the run, or the caller was stopped.
  // Written under mu_, read anywhere.
  std::atomic<bool> stopping_{false};
  // Who sleeps: a wake-up is a system call, so nobody is woken who is not waiting.
  unsigned idle_workers_ = 0;
  bool walker_waits_ = false;
  bool caller_waits_ = false;
  unsigned unseen_ = 0;               // files finished while the caller sleeps, not yet woken for
  std::atomic<unsigned> workers_{0};  // started; none, and the caller prepares each file itself
  std::atomic<std::uint64_t> found_{0};
};

void Pipeline::Walk() {
  try {
    WalkTree(
        top_, options_, settings_, stopping_, [this](WalkStep&& step) { return Emit(std::move(step)); },
        budget_.folders);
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
  if (window_.size() >= window_limit_) {
    // Once full, the walker sleeps until half the window is free, not for every step.
    walker_waits_ = true;
    while (!Stopping() && window_.size() >= window_limit_ / 2) Wait(room_, lock);
    walker_waits_ = false;
  }
  if (Stopping()) return false;
  const bool is_file = IsFile(step);
  window_.push_back(Slot{.step = std::move(step), .ready = !is_file});
  if (is_file) {
    queue_.push_back(&window_.back());
    if (idle_workers_ > 0 && Room()) work_.notify_one();
  }
  // A file is the workers' business, unless there are none.
  if (caller_waits_ && window_.size() == 1 && (!is_file || workers_ == 0)) finished_.notify_one();
  return true;
}

// A worker ends only when the run is stopping, or when the walk is over and no
// job is left.
void Pipeline::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    if (Stopping()) return;
    if (!queue_.empty() && Room()) {
      Slot& slot = *queue_.front();
      queue_.pop_front();
      slot.started = true;
      ++held_;
      lock.unlock();
      Prepare(slot);
      lock.lock();
      continue;
    }
    if (walk_done_ && queue_.empty()) return;
    ++idle_workers_;
    Wait(work_, lock);
    --idle_workers_;
  }
}

void Pipeline::Do(Slot& slot) {
  try {
    // A copy needs no batch: nothing is replaced that the user could lose, so each
    // file is put in place as soon as it is whole.
    const WalkStep& step = slot.step;
    if (step.kind == WalkStep::kCopy) {
      CopyFileInto(step.path, step.target, settings_.clean);
    } else if (step.kind == WalkStep::kCopyLink) {
      CopyLinkInto(step.path, step.target, settings_.clean);
    } else if (!step.target.empty()) {
      slot.written = CleanFileInto(options_, step.path, step.target, settings_.clean);
    } else {
      slot.rewrite.emplace(PrepareCleanFile(options_, step.path, settings_.clean));
    }
  } catch (...) {
    slot.step.error = std::current_exception();
  }
}

// Called without the lock on a slot that only this thread touches until it is ready;
// takes the lock to hand the result over.
void Pipeline::Prepare(Slot& slot) {
  Do(slot);
  std::lock_guard lock(mu_);
  const bool failed = slot.step.error != nullptr;
  slot.ready = true;
  if (failed && !settings_.keep_going) StopLocked();
  // The caller only ever waits for the front step. It is woken for a run of finished
  // files rather than for each, since a wake-up is two system calls and the commit
  // takes its files in batches anyway: when enough have gathered, when no more are
  // coming soon, or when no worker can start another until the caller makes room (a
  // low limit of open files keeps the window small).
  if (!caller_waits_ || !window_.front().ready) return;
  if (failed || queue_.empty() || !Room() || ++unseen_ >= kFilesPerWake) {
    unseen_ = 0;
    finished_.notify_one();
  }
}

void Pipeline::Failed(const WalkStep& step, OrderedCommit& commit) {
  if (settings_.keep_going) {
    commit.Failure(step.path, FailureText(step.error, step.path));
    return;
  }
  // Everything before the first failure counts; nothing after it starts.
  StopAll();
  commit.Finish();
  std::rethrow_exception(step.error);
}

void Pipeline::FinishFolder(WalkStep& step, OrderedCommit& commit) {
  try {
    CopyFolderModeAndTime(step.path, step.target, *settings_.clean.files);
  } catch (...) {
    step.error = std::current_exception();
    Failed(step, commit);
  }
}

void Pipeline::FinishLateFolders(OrderedCommit& commit) {
  for (WalkStep& step : folders_done_late_) FinishFolder(step, commit);
  folders_done_late_.clear();
}

void Pipeline::StopLocked() {
  stopping_ = true;
  work_.notify_all();
  room_.notify_all();
}

void Pipeline::StopAll() {
  std::lock_guard lock(mu_);
  StopLocked();
}

void Pipeline::Take(Slot& slot, OrderedCommit& commit) {
  WalkStep& step = slot.step;
  switch (step.kind) {
    case WalkStep::kFolder: commit.Folder(step.path); break;
    case WalkStep::kDelete: commit.Delete(step.path); break;
    case WalkStep::kSkip: commit.Skipped(step.path, step.skip); break;
    case WalkStep::kTemporaries: commit.Temporaries(std::move(step.paths)); break;
    case WalkStep::kLeft: commit.Left(step.path, step.left, step.is_folder); break;
    case WalkStep::kFolderFailure: commit.FolderFailure(step.path, step.text); break;
    case WalkStep::kError:
      StopAll();
      commit.Finish();
      std::rethrow_exception(step.error);
    case WalkStep::kFolderDone:
      // Everything before it in the window is in place, so the folder's copy is whole.
      if (budget_.spare == 0) {
        // The limit leaves this thread no file of its own: the walker's folder and a
        // worker's file take all there is. Nothing is written into the copy again, so
        // it gets its mode at the walk's end, when they are closed.
        folders_done_late_.push_back(std::move(step));
        break;
      }
      FinishFolder(step, commit);
      break;
    case WalkStep::kClean:
    case WalkStep::kCopy:
    case WalkStep::kCopyLink:
      if (step.error) {
        Failed(step, commit);
      } else if (step.kind != WalkStep::kClean) {
        commit.Copied(step.path);
      } else if (slot.rewrite) {
        commit.File(step.path, std::move(*slot.rewrite));
      } else {
        commit.Written(step.path, slot.written);
      }
      break;
  }
  if (commit.due()) commit.Flush();
  if (observer_) observer_->OnProgress(found_);
}

void Pipeline::EndInterrupted(OrderedCommit& commit, WalkSummary& summary) {
  StopAll();
  commit.Abandon();
  summary.interrupted = true;
  if (observer_) observer_->OnProgress(found_);
}

void Pipeline::RunHere(OrderedCommit& commit, WalkSummary& summary) {
  std::exception_ptr failure;
  auto take = [&](WalkStep&& step) {
    if (Interrupted()) return false;
    if (step.kind == WalkStep::kClean || step.kind == WalkStep::kDelete) ++found_;
    Slot slot{.step = std::move(step)};
    if (IsFile(slot.step)) {
      // Nothing else holds a file open: the batch in hand gives way when the limit
      // has no room for another.
      if (commit.held_files() >= budget_.files) {
        commit.Finish();
        if (Interrupted()) return false;  // the stop kept the batch in hand
      }
      Do(slot);
    }
    try {
      Take(slot, commit);
    } catch (...) {
      failure = std::current_exception();
      return false;
    }
    return true;
  };
  try {
    WalkTree(top_, options_, settings_, stopping_, take, budget_.folders);
  } catch (...) {
    failure = std::current_exception();
    StopAll();
    commit.Finish();
  }
  if (failure) std::rethrow_exception(failure);
  if (Interrupted()) return EndInterrupted(commit, summary);
  FinishLateFolders(commit);
  commit.Finish();
  if (!commit.idle()) return EndInterrupted(commit, summary);  // as at the end of Run
  if (observer_) observer_->OnProgress(found_);
}

WalkSummary Pipeline::Run() {
  WalkSummary summary;
  OrderedCommit commit(settings_, observer_, &summary, budget_.batch);
  std::vector<std::jthread> threads;
  // Joined before anything is thrown or returned: files in flight finish, and the
  // prepared ones not yet committed are dropped with their slots, leaving their
  // originals as they were.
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
    for (unsigned i = 0; i < jobs_; ++i) {
      threads.push_back(settings_.thread_starter->Start([this] { Work(); }));
      ++workers_;
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for only take longer: without the walker the caller
    // does everything, without workers it prepares each file itself.
    if (threads.empty()) {
      RunHere(commit, summary);
      return summary;
    }
  }

  auto last_step = std::chrono::steady_clock::now();
  for (;;) {
    std::unique_lock lock(mu_);
    if (commit.held_files() != committing_) {
      const bool freed = commit.held_files() < committing_;
      committing_ = commit.held_files();
      if (freed && idle_workers_ > 0 && !queue_.empty()) work_.notify_all();
    }
    if (Interrupted()) {
      lock.unlock();
      EndInterrupted(commit, summary);
      return summary;
    }
    if (window_.empty() && walk_done_) break;
    Slot* front = window_.empty() ? nullptr : &window_.front();
    // After a failure, everything before it counts and nothing after it starts: a
    // file that no worker took is behind the failure.
    if (front && !front->ready && !front->started && stopping_) break;
    if (front && !front->ready && !front->started && !Room()) {
      // The files the commit holds leave no room for the next: they are put in place
      // now, as nothing else would free any.
      lock.unlock();
      commit.Finish();
      continue;
    }
    if (front && !front->ready && !front->started && workers_ == 0) {
      // Started in walk order: the front's file is the first not taken.
      queue_.pop_front();
      front->started = true;
      ++held_;
      lock.unlock();
      Prepare(*front);
      continue;
    }
    if (!front || !front->ready) {
      caller_waits_ = true;
      finished_.wait_for(lock, kTick);
      caller_waits_ = false;
      if (std::chrono::steady_clock::now() - last_step >= kTick) {
        lock.unlock();
        // Nothing new for a while: put what is prepared in place rather than hold it.
        if (!commit.idle()) commit.Finish();
        if (observer_) observer_->OnProgress(found_);
        last_step = std::chrono::steady_clock::now();
      }
      continue;
    }
    Slot slot = std::move(*front);
    window_.pop_front();
    if (slot.started) {
      --held_;
      // A prepared rewrite keeps its files open in the commit: no room is freed.
      if (slot.rewrite && slot.rewrite->needs_commit()) ++committing_;
      if (idle_workers_ > 0 && !queue_.empty() && Room()) work_.notify_one();
    }
    if (walker_waits_ && window_.size() < window_limit_ / 2) room_.notify_one();
    lock.unlock();
    last_step = std::chrono::steady_clock::now();
    Take(slot, commit);
  }
  FinishLateFolders(commit);
  commit.Finish();
  // A stop that came while the last batches landed keeps what they did not hold.
  if (!commit.idle()) {
    EndInterrupted(commit, summary);
    return summary;
  }
  if (observer_) observer_->OnProgress(found_);
  return summary;
}

}  // namespace

WalkSummary ProcessFolder(const std::string& folder, const CleanOptions& options, const WalkSettings& settings,
                          WalkObserver* observer) {
  if (folder.empty()) AfxThrowInvalidArgException();
  // Everything below the folder, and below the copy, is reached from the folder itself,
  // so that a folder swapped for a link meanwhile leads nowhere else. Held before the
  // budget of open files is taken, which counts them.
  const platform::ConfinedTree tree(folder);
  WalkSettings walking = settings;
  walking.clean.follow_links = settings.follow_links;
  if (settings.output.empty()) return Pipeline(folder, options, walking, observer).Run();
  const platform::ConfinedTree copy(settings.output);
  LinkedCopies linked;
  walking.clean.linked = &linked;
  return Pipeline(folder, options, walking, observer).Run();
}

}  // namespace gorvane
