// The walk's commits when file operations fail, when threads cannot be started and
// when another run's temporaries lie in the tree: every file ends either as it was or
// fully cleaned, no temporary of this run is left, and every failure is told.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <system_error>
#include <tuple>

#include "cleaner/clean_text.h"
#include "errors/failure.h"
#include "platform/faulty_file_system.h"
#include "platform/scratch_folder.h"
#include "rewrite/source_file_fixture.h"
#include "walk/process_folder.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;
using Op = testing::FaultyFileSystem::Op;

const std::string kSource = "int a; // one\r\n\tint b; /* two */\r\n";
const std::string kCleaned = CleanText(kSource, CleanOptions{});

class Recorder : public WalkObserver {
 public:
  void OnFile(const std::string& p, const FileReport& report) override {
    if (report.result == FileResult::kCleaned) cleaned.insert(p);
  }
  void OnDeleted(const std::string& p) override { deleted.insert(p); }
  void OnFailure(const std::string& p, const std::string& text) override { failures[p] = text; }
  std::set<std::string> cleaned, deleted;
  std::map<std::string, std::string> failures;
};

// Three folders of 45 sources, enough for two batches, the first split over threads,
// and a few archives to delete.
class CommitTest : public testing::ScratchFolder {
 protected:
  static constexpr std::size_t kPerFolder = 45;

  void SetUp() override {
    ScratchFolder::SetUp();
    for (const char* d : {"d0", "d1", "d2"}) {
      fs::create_directory(dir_ / d);
      for (std::size_t f = 0; f < kPerFolder; ++f) sources_.push_back(Make(Name(d, std::to_string(f) + ".c"), kSource));
    }
    for (int f = 0; f < 3; ++f) archives_.push_back(Make(Name("d1", std::to_string(f) + ".bak"), "old"));
  }

  // A name below the scratch folder, in the separators that the walk reports.
  static std::string Name(const std::string& folder, const std::string& file) {
    return (fs::path(folder) / file).string();
  }

  std::vector<fs::path> Temporaries() const { return testing::Temporaries(dir_); }

  // Each source is cleaned where the walk said so and as it was elsewhere; each archive
  // is gone where the walk said so.
  void ExpectWholeFiles(const Recorder& rec) const {
    for (const std::string& p : sources_) EXPECT_EQ(Slurp(p), rec.cleaned.count(p) ? kCleaned : kSource) << p;
    for (const std::string& p : archives_) EXPECT_EQ(fs::exists(p), rec.deleted.count(p) == 0) << p;
    EXPECT_TRUE(Temporaries().empty());
  }

  std::vector<std::string> sources_, archives_;
};

enum class Fault { kFlush, kFirstRename, kLaterRename, kRemove };

class CommitFailureTest : public CommitTest, public ::testing::WithParamInterface<std::tuple<Fault, bool, unsigned>> {};

// One file's flush, rename or deletion fails for good. Without keep_going a failed
// rewrite ends the run; a failed deletion never does, and is told with the rest.
TEST_P(CommitFailureTest, EveryFileWholeAndEveryFailureTold) {
  const auto [fault, keep_going, jobs] = GetParam();
  testing::FaultyFileSystem files;
  const std::string source = sources_[130], archive = archives_[1];  // in the second batch
  auto nth = [](unsigned k) { return [k](const std::string&, unsigned n) { return n == k; }; };
  auto named = [](std::string p) { return [p](const std::string& name, unsigned) { return name == p; }; };
  switch (fault) {
    case Fault::kFlush: files.Fail(Op::kFlush, CFileException::diskFull, named(source)); break;
    case Fault::kFirstRename: files.Fail(Op::kReplace, CFileException::hardIO, nth(1)); break;
    case Fault::kLaterRename: files.Fail(Op::kReplace, CFileException::hardIO, nth(130)); break;
    case Fault::kRemove: files.Fail(Op::kRemove, CFileException::accessDenied, named(archive)); break;
  }
  WalkSettings settings;
  settings.jobs = jobs;
  settings.keep_going = keep_going;
  settings.clean.files = &files;
  CleanOptions options;
  options.m_bDeleteArchives = 1;

  Recorder rec;
  WalkSummary summary;
  std::string thrown;
  try {
    summary = ProcessFolder(dir_.string(), options, settings, &rec);
  } catch (const CFileException& e) {
    thrown = e.m_strFileName;
  }

  const std::set<std::string> failed = files.failed();
  ASSERT_EQ(failed.size(), 1u);
  const std::string& victim = *failed.begin();
  ExpectWholeFiles(rec);
  if (!keep_going && fault != Fault::kRemove) {
    EXPECT_EQ(thrown, victim);
    EXPECT_TRUE(rec.failures.empty());
  } else {
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(summary.failures, 1u);
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_EQ(rec.failures.begin()->first, victim);
    EXPECT_NE(rec.failures.begin()->second.find(victim), std::string::npos);
    // All the rest was done.
    EXPECT_EQ(rec.cleaned.size() + rec.deleted.size() + 1, sources_.size() + archives_.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CommitFailureTest,
                         ::testing::Combine(::testing::Values(Fault::kFlush, Fault::kFirstRename, Fault::kLaterRename,
                                                              Fault::kRemove),
                                            ::testing::Bool(), ::testing::Values(1u, 6u)));

// Refuses the threads for which `refuse` holds, counting starts from 1, as a system
// at its limit of processes or memory does.
class RefusingStarter : public ThreadStarter {
 public:
  explicit RefusingStarter(std::function<bool(unsigned)> refuse) : refuse_(std::move(refuse)) {}
  std::jthread Start(std::function<void()> body) override {
    if (refuse_(++starts_)) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return ThreadStarter::Start(std::move(body));
  }

 private:
  std::function<bool(unsigned)> refuse_;
  std::atomic<unsigned> starts_{0};
};

// The walk first starts its walker, then its workers; the commits start theirs later
// (one batch, split in parts, in the one folder walked here). Whatever threads are
// refused, the caller's thread does their work: the run is slower and still cleans
// everything.
TEST_F(CommitTest, RefusedThreadsMakeASlowerRun) {
  const std::string folder = (dir_ / "d0").string();
  struct Case {
    const char* what;
    std::function<bool(unsigned)> refuse;
  };
  const Case cases[] = {
      {"no thread", [](unsigned) { return true; }},
      {"the walker only", [](unsigned n) { return n > 1; }},
      {"the walker and one worker", [](unsigned n) { return n > 2; }},
      {"four threads", [](unsigned n) { return n > 4; }},
      {"every other after the first worker", [](unsigned n) { return n > 2 && n % 2 == 1; }},
  };
  for (const Case& c : cases) {
    for (unsigned jobs : {1u, 6u}) {
      for (bool keep_going : {false, true}) {
        SCOPED_TRACE(::testing::Message() << c.what << ", -j" << jobs << (keep_going ? ", keep going" : ""));
        for (std::size_t i = 0; i < kPerFolder; ++i)
          std::ofstream(sources_[i], std::ios::binary | std::ios::trunc) << kSource;
        RefusingStarter starter(c.refuse);
        WalkSettings settings;
        settings.jobs = jobs;
        settings.keep_going = keep_going;
        settings.thread_starter = &starter;
        Recorder rec;
        WalkSummary summary = ProcessFolder(folder, CleanOptions{}, settings, &rec);
        EXPECT_EQ(summary.files_cleaned, kPerFolder);
        EXPECT_EQ(summary.failures, 0u);
        EXPECT_EQ(rec.cleaned.size(), kPerFolder);
        ExpectWholeFiles(rec);
      }
    }
  }
}

// Without any thread, a failure ends the run as it does with them: the files walked
// before it are cleaned, the failing one and those after it are left as they were.
TEST_F(CommitTest, FailureWithoutThreadsEndsTheRunInWalkOrder) {
  const std::string folder = (dir_ / "d0").string();
  RefusingStarter starter([](unsigned) { return true; });
  WalkSettings settings;
  settings.thread_starter = &starter;
  for (bool keep_going : {false, true}) {
    SCOPED_TRACE(keep_going ? "keep going" : "stop");
    for (std::size_t i = 0; i < kPerFolder; ++i) {
      fs::permissions(sources_[i], fs::perms::owner_read | fs::perms::owner_write);
      std::ofstream(sources_[i], std::ios::binary | std::ios::trunc) << kSource;
    }
    fs::permissions(sources_[0], fs::perms::owner_read);  // read-only: cleaning it fails
    settings.keep_going = keep_going;
    Recorder rec;
    if (keep_going) {
      WalkSummary summary = ProcessFolder(folder, CleanOptions{}, settings, &rec);
      EXPECT_EQ(summary.failures, 1u);
      EXPECT_EQ(rec.failures.count(sources_[0]), 1u);
      EXPECT_EQ(rec.cleaned.size(), kPerFolder - 1);
    } else {
      EXPECT_THROW(ProcessFolder(folder, CleanOptions{}, settings, &rec), CFileException);
      EXPECT_LE(rec.cleaned.size(), kPerFolder - 1);
    }
    EXPECT_EQ(rec.cleaned.count(sources_[0]), 0u);
    ExpectWholeFiles(rec);
  }
}

// Two runs on one tree: the temporary of a cleaning in flight (here held by this
// process, as another run would hold it) is not taken for a stale one, while a
// temporary that nobody holds is removed.
TEST_F(CommitTest, LiveTemporaryOfAnotherRunStays) {
  const std::string other = Make(Name("d2", "notes.txt"), kSource);  // no suffix the walk cleans
  PreparedRewrite in_flight = PrepareCleanFile(CleanOptions{}, other);
  ASSERT_TRUE(in_flight.needs_commit());
  const std::string stale = Make(Name("d2", ".7.c.gorvane-0badf00d.tmp"), "half");

  for (unsigned jobs : {1u, 6u}) {
    WalkSettings settings;
    settings.jobs = jobs;
    WalkSummary summary = ProcessFolder(dir_.string(), CleanOptions{}, settings);
    EXPECT_EQ(summary.failures, 0u);
    EXPECT_EQ(summary.temporaries_removed, jobs == 1 ? 1u : 0u);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(Temporaries().size(), 1u);
  }
  CommitRewrites(std::span<PreparedRewrite>(&in_flight, 1));
  EXPECT_EQ(Slurp(other), kCleaned);
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
}  // namespace gorvane
