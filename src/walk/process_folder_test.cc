// The walk of real trees, on every platform: what is cleaned, deleted, left and
// told, in which order, and how a run ends. Cases that need POSIX or Windows to build
// their tree are in process_folder_posix_test.cc and process_folder_win32_test.cc.
#include "walk/process_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "errors/failure.h"
#include "errors/string_table.h"
#include "platform/faulty_file_system.h"
#include "platform/file.h"
#include "platform/system_error_codes.h"
#include "platform/text.h"
#include "walk/ordered_commit.h"
#include "walk/process_folder_fixture.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;
using testing::kSystemErrors;

TEST_F(ProcessFolderTest, DecidesEachFileOfATree) {
  const fs::path t = root_ / "tree";
  Write(t / "a.C", kSource);
  Write(t / "dir.c" / "inner.cpp", kSource);  // a folder with a source suffix is walked
  Write(t / "sub" / "x.c~", kSource);
  Write(t / "sub" / "z.h", kSource);
  Write(t / "sub" / "deeper" / "y.cpp.bak", "old");
  Write(t / "v.rar", "rar");
  Write(t / ".hidden.c", kSource);
  Write(t / "ro.h", kSource);
  fs::permissions(t / "ro.h", fs::perms::owner_write, fs::perm_options::remove);

  CleanOptions options;
  options.m_bDeleteArchives = 1;
  Recorder rec;
  WalkSummary s = ProcessFolder(t.string(), options, {}, &rec);

  EXPECT_EQ(Read(t / "a.C"), Cleaned(kSource));
  EXPECT_EQ(Read(t / "dir.c" / "inner.cpp"), Cleaned(kSource));
  EXPECT_EQ(Read(t / ".hidden.c"), Cleaned(kSource));
  EXPECT_EQ(Read(t / "sub" / "x.c~"), kSource);
  EXPECT_EQ(Read(t / "sub" / "z.h"), kSource);  // headers not asked for; ro.h therefore untouched too
  EXPECT_FALSE(fs::exists(t / "sub" / "deeper" / "y.cpp.bak"));
  EXPECT_FALSE(fs::exists(t / "v.rar"));
  EXPECT_TRUE(fs::is_directory(t / "dir.c"));
  EXPECT_EQ(s.files_cleaned, 3u);
  EXPECT_EQ(s.archives_deleted, 2u);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(s.bytes_before, 3 * kSource.size());
  EXPECT_EQ(s.bytes_after, 3 * Cleaned(kSource).size());
  // The cleaner got the name as the platform gave it (an upper-case suffix).
  EXPECT_NE(std::find(rec.files.begin(), rec.files.end(), (t / "a.C").string()), rec.files.end());
}

TEST_F(ProcessFolderTest, TrailingSlashGivesTheSamePaths) {
  Write(root_ / "sub" / "a.c", kSource);
  Recorder with, without;
  ProcessFolder(root_.string() + platform::PathSeparator(), {}, Settings(1, false, true), &with);
  ProcessFolder(root_.string(), {}, Settings(1, false, true), &without);
  ASSERT_EQ(with.files.size(), 1u);
  EXPECT_EQ(with.files, without.files);
  EXPECT_EQ(with.files[0], (root_ / "sub" / "a.c").string());
}

TEST_F(ProcessFolderTest, EmptyFolderAndEmptyPath) {
  fs::create_directories(root_ / "only" / "folders");
  Recorder empty;
  WalkSummary s = ProcessFolder(root_.string(), {}, {}, &empty);
  EXPECT_EQ(s.files_cleaned + s.files_unchanged + s.failures + s.folders_failed, 0u);
  EXPECT_EQ(empty.events.size(), 3u);  // the three folders, nothing else

  Recorder none;
  EXPECT_THROW(ProcessFolder("", {}, {}, &none), CInvalidArgException);
  EXPECT_TRUE(none.events.empty());
}

TEST_F(ProcessFolderTest, MissingTopFolderIsTold) {
  Recorder missing;
  const std::string gone = (root_ / "gone").string();
  WalkSummary s = ProcessFolder(gone, {}, {}, &missing);
  EXPECT_EQ(s.folders_failed, 1u);
  EXPECT_EQ(missing.events, std::vector<std::string>{"unlisted " + gone});
  EXPECT_EQ(missing.folder_failures[gone],
            FormatMessage1(platform::UserTextFromUtf8(testing::kMissingFolderText), gone));
}

// Listing failures the system gives rarely, made on purpose: the `call`-th listing
// step of one folder (1 opens it, each further one reads an entry) fails with `error`.
struct ListFault {
  const char* folder;  // below the root; "" for the root itself
  int call;
  int error;         // the system's own code
  const char* text;  // %s: the folder
};

void PrintTo(const ListFault& f, std::ostream* os) {
  *os << (*f.folder ? f.folder : "top") << " at step " << f.call << ", error " << f.error;
}

std::string g_fault_folder;
ListFault g_fault;
int g_fault_calls = 0;

int FaultyListing(const std::string& folder) {
  if (folder != g_fault_folder) return 0;
  return ++g_fault_calls == g_fault.call ? g_fault.error : 0;
}

class ListFaultTest : public ProcessFolderTest, public ::testing::WithParamInterface<ListFault> {
 protected:
  void TearDown() override {
    platform::g_list_fault_for_testing = nullptr;
    ProcessFolderTest::TearDown();
  }
};

TEST_P(ListFaultTest, FolderIsToldAndTheRestIsWalked) {
  g_fault = GetParam();
  const bool top = *g_fault.folder == '\0';
  const fs::path failing = top ? root_ : root_ / g_fault.folder;
  g_fault_folder = failing.string();
  g_fault_calls = 0;
  std::vector<fs::path> all;
  for (const char* d : {"before", "sub", "mid", "after"})
    for (int f = 0; f < 5; ++f) all.push_back(root_ / d / Numbered("", f, ".c"));
  all.push_back(root_ / "mid" / "deeper" / "d.c");
  for (const fs::path& p : all) Write(p, kSource);
  platform::g_list_fault_for_testing = FaultyListing;

  for (unsigned jobs : {1u, 4u}) {
    Recorder rec;
    g_fault_calls = 0;
    WalkSummary s = ProcessFolder(root_.string(), {}, Settings(jobs, false, true), &rec);
    char text[8192];
    std::snprintf(text, sizeof text, platform::UserTextFromUtf8(g_fault.text).c_str(), g_fault_folder.c_str());
    EXPECT_EQ(s.folders_failed, 1u);
    EXPECT_EQ(rec.folder_failures, (std::map<std::string, std::string>{{g_fault_folder, text}}));
    // Every file outside the failing folder is reached; inside it, only those
    // listed before the failure.
    const std::string below = g_fault_folder + platform::PathSeparator();
    const auto inside = [&](const fs::path& p) { return p.string().rfind(below, 0) == 0; };
    const std::set<std::string> reached(rec.files.begin(), rec.files.end());
    std::size_t reached_inside = 0;
    for (const fs::path& p : all) {
      if (!inside(p)) {
        EXPECT_EQ(reached.count(p.string()), 1u) << p;
      } else {
        reached_inside += reached.count(p.string());
      }
    }
    // At most the entries read before the failure (".." and "." among them).
    EXPECT_LE(reached_inside, static_cast<std::size_t>(g_fault.call - 1));
    EXPECT_EQ(s.failures, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, ListFaultTest,
                         ::testing::Values(ListFault{"", 1, kSystemErrors.access_denied, "对 %s 的访问被拒绝。"},
                                           ListFault{"sub", 1, kSystemErrors.access_denied, "对 %s 的访问被拒绝。"},
                                           ListFault{"sub", 1, kSystemErrors.path_too_long, "%s 包含错误的路径。"},
                                           ListFault{"mid", 4, kSystemErrors.hardware_io,
                                                     "访问 %s 时遇到硬件 I/O 错误。"}));

TEST_F(ProcessFolderTest, ReportsInWalkOrderWhateverTheJobs) {
  for (int d = 0; d < 6; ++d)
    for (int f = 0; f < 40; ++f) Write(root_ / Numbered("d", d, "") / Numbered("", f, ".c"), kSource);
  Write(root_ / "d2" / "x.bak", "");
  CleanOptions options;
  options.m_bDeleteArchives = 1;
  Recorder one, many;
  ProcessFolder(root_.string(), options, Settings(1, false, true), &one);
  ProcessFolder(root_.string(), options, Settings(7, false, true), &many);
  EXPECT_EQ(one.events.size(), 6u + 1 + 240 + 1);
  EXPECT_EQ(one.events, many.events);
}

// Temporaries of the cleanings in flight land in the folder being listed; only the
// stale one may go.
TEST_F(ProcessFolderTest, RemovesOnlyStaleTemporaries) {
  for (int f = 0; f < 600; ++f) Write(root_ / Numbered("", f, ".c"), kSource);
  const fs::path stale = root_ / ".7.c.gorvane-0badf00d.tmp";
  Write(stale, "half");
  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, Settings(8), &rec);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(s.files_cleaned, 600u);
  EXPECT_EQ(s.temporaries_removed, 1u);
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_EQ(Read(root_ / "599.c"), Cleaned(kSource));
}

struct FailureCase {
  unsigned jobs;
  bool keep_going;
};

class FailureTest : public ProcessFolderTest, public ::testing::WithParamInterface<FailureCase> {};

// A read-only file deep in the tree: without keep_going the run ends there, every file
// reported before it is cleaned, every other is as it was, and nothing is left over.
TEST_P(FailureTest, ReadOnlyFileEndsOrIsListed) {
  const FailureCase c = GetParam();
  std::vector<fs::path> all;
  for (int d = 0; d < 4; ++d)
    for (int f = 0; f < 150; ++f) all.push_back(root_ / Numbered("d", d, "") / "x" / Numbered("", f, ".c"));
  for (const fs::path& p : all) Write(p, kSource);
  const fs::path ro1 = root_ / "d2" / "x" / "77.c", ro2 = root_ / "d0" / "x" / "3.c";
  for (const fs::path& ro : {ro1, ro2}) fs::permissions(ro, fs::perms::owner_write, fs::perm_options::remove);

  Recorder rec;
  const WalkSettings settings = Settings(c.jobs, c.keep_going);
  if (c.keep_going) {
    WalkSummary s = ProcessFolder(root_.string(), {}, settings, &rec);
    EXPECT_EQ(s.failures, 2u);
    EXPECT_EQ(s.files_cleaned, all.size() - 2);
    EXPECT_EQ(rec.failures[ro1.string()], platform::UserTextFromUtf8("对 " + ro1.string() + " 的访问被拒绝。"));
    EXPECT_EQ(rec.failures.count(ro2.string()), 1u);
  } else {
    try {
      ProcessFolder(root_.string(), {}, settings, &rec);
      FAIL() << "no failure";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, CFileException::accessDenied);
      EXPECT_TRUE(e.m_strFileName == ro1.string() || e.m_strFileName == ro2.string()) << e.m_strFileName;
    }
    const std::set<std::string> reported(rec.files.begin(), rec.files.end());
    for (const fs::path& p : all) EXPECT_EQ(Read(p), reported.count(p.string()) ? Cleaned(kSource) : kSource) << p;
  }
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, FailureTest,
                         ::testing::Values(FailureCase{1, false}, FailureCase{6, false}, FailureCase{1, true},
                                           FailureCase{6, true}));

// Workers wait for files among steps that need none (folders, deletions, stale
// temporaries); whatever wakes them, none may leave while files are still to come.
// This test also runs in a build whose waits all end early, on purpose.
TEST_F(ProcessFolderTest, FewSourcesAmongManyOtherFiles) {
  std::vector<fs::path> sources;
  for (int d = 0; d < 8; ++d) {
    for (int f = 0; f < 300; ++f) {
      Write(root_ / Numbered("d", d, "") / Numbered("n", f, ".txt"), "");
      if (f % 150 == 7) sources.push_back(root_ / Numbered("d", d, "") / Numbered("s", f, ".c"));
    }
    fs::create_directories(root_ / Numbered("d", d, "") / "empty" / "folders");
  }
  for (const fs::path& p : sources) Write(p, kSource);
  for (unsigned jobs : {1u, 16u}) {
    for (int round = 0; round < 3; ++round) {
      Recorder rec;
      WalkSummary s = ProcessFolder(root_.string(), {}, Settings(jobs, false, true), &rec);
      ASSERT_EQ(s.files_cleaned, sources.size()) << jobs;
    }
  }
}

// The stop flag, set by the observer at some moment of a run larger than any batch
// (0: before it starts): the run returns as interrupted, every file it reported
// cleaned is cleaned and every other is as it was, no temporary is left, and no batch
// is put on disk or in place once the flag is set.
struct StopCase {
  unsigned jobs;
  int after_events;  // folders and files told before the flag is set
};

constexpr int kLatestStop = 600;

void PrintTo(const StopCase& c, std::ostream* os) { *os << "-j" << c.jobs << " after " << c.after_events; }

class StopTest : public ProcessFolderTest, public ::testing::WithParamInterface<StopCase> {};

class StopAfter : public Recorder {
 public:
  StopAfter(std::atomic<bool>* flag, int events) : flag_(flag), left_(events) {
    if (left_ == 0) *flag_ = true;
  }
  void OnFolder(const std::string& f) override {
    Recorder::OnFolder(f);
    Count();
  }
  void OnFile(const std::string& p, const FileReport& r) override {
    Recorder::OnFile(p, r);
    Count();
  }

 private:
  void Count() {
    if (--left_ == 0) *flag_ = true;
  }
  std::atomic<bool>* flag_;
  int left_;
};

TEST_P(StopTest, EveryFileIsWholeAndNoTemporaryIsLeft) {
  const StopCase c = GetParam();
  std::vector<fs::path> all;
  // The batch that lands while the flag is set may hold a batch's worth of files past
  // the last event: more still are left for the stop to keep.
  const int folders = static_cast<int>((kLatestStop + OrderedCommit::kMaxBatchFiles) / 100) + 2;
  for (int d = 0; d < folders; ++d)
    for (int f = 0; f < 100; ++f) all.push_back(root_ / Numbered("d", d, "") / Numbered("", f, ".c"));
  for (const fs::path& p : all) Write(p, kSource);

  std::atomic<bool> stop{false};
  // Fails nothing: only notes a sync or a replacement that comes after the stop.
  std::atomic<bool> committed_after_stop{false};
  testing::FaultyFileSystem files;
  for (auto op : {testing::FaultyFileSystem::Op::kFlush, testing::FaultyFileSystem::Op::kReplace}) {
    files.Fail(op, CFileException::genericException, [&](const std::string&, unsigned) {
      if (stop) committed_after_stop = true;
      return false;
    });
  }
  WalkSettings settings = Settings(c.jobs);
  settings.stop = &stop;
  settings.clean.files = &files;
  StopAfter rec(&stop, c.after_events);
  WalkSummary s;
  ASSERT_NO_THROW(s = ProcessFolder(root_.string(), {}, settings, &rec));
  EXPECT_TRUE(s.interrupted);
  EXPECT_LT(s.files_cleaned, all.size());
  EXPECT_EQ(s.files_cleaned, rec.files.size());
  const std::set<std::string> reported(rec.files.begin(), rec.files.end());
  for (const fs::path& p : all) EXPECT_EQ(Read(p), reported.count(p.string()) ? Cleaned(kSource) : kSource) << p;
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_FALSE(committed_after_stop);
}

INSTANTIATE_TEST_SUITE_P(Moments, StopTest,
                         ::testing::Values(StopCase{1, 0}, StopCase{1, 1}, StopCase{1, 150}, StopCase{6, 1},
                                           StopCase{6, 150}, StopCase{6, kLatestStop}));

}  // namespace
}  // namespace gorvane
