#include "walk/process_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "cleaner/clean_text.h"
#include "errors/failure.h"
#include "platform/scratch_folder.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;

const std::string kSource = "int a; // one\r\n\tint b; /* two */\r\n";

std::string Cleaned(const std::string& text) { return CleanText(text, CleanOptions{}); }

// "d3", "7.c": built by append, which GCC 12 does not misread as overlapping copies.
std::string Numbered(const char* before, int n, const char* after) {
  return std::string(before).append(std::to_string(n)).append(after);
}

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every step the walk reports, in its order.
class Recorder : public WalkObserver {
 public:
  void OnFolder(const std::string& f) override { events.push_back("folder " + f); }
  void OnFile(const std::string& p, const FileReport&) override {
    events.push_back("file " + p);
    files.push_back(p);
  }
  void OnDeleted(const std::string& p) override { events.push_back("deleted " + p); }
  void OnFailure(const std::string& p, const std::string& text) override {
    events.push_back("failed " + p);
    failures[p] = text;
  }
  void OnTemporaryRemoved(const std::string& p) override { events.push_back("temporary " + p); }
  std::vector<std::string> events;
  std::vector<std::string> files;
  std::map<std::string, std::string> failures;
};

WalkSettings Settings(unsigned jobs, bool keep_going = false, bool dry_run = false) {
  WalkSettings s;
  s.jobs = jobs;
  s.keep_going = keep_going;
  s.clean.dry_run = dry_run;
  return s;
}

class ProcessFolderTest : public testing::ScratchFolder {
 protected:
  static std::string Read(const fs::path& p) { return Slurp(p.string()); }
  // rm copes with paths longer than the system's limit; std::filesystem does not.
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + root_.string() + "'").c_str()), 0); }

  // Names of cleaner temporaries anywhere below the root.
  std::vector<std::string> Temporaries() {
    std::vector<std::string> found;
    for (auto& e : fs::recursive_directory_iterator(root_))
      if (e.path().filename().string().find(".gorvane-") != std::string::npos) found.push_back(e.path());
    return found;
  }

  const fs::path& root_ = dir_;
};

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
  ProcessFolder(root_.string() + "/", {}, Settings(1, false, true), &with);
  ProcessFolder(root_.string(), {}, Settings(1, false, true), &without);
  ASSERT_EQ(with.files.size(), 1u);
  EXPECT_EQ(with.files, without.files);
  EXPECT_EQ(with.files[0], (root_ / "sub" / "a.c").string());
}

TEST_F(ProcessFolderTest, EmptyMissingAndEmptyPath) {
  fs::create_directories(root_ / "only" / "folders");
  Recorder empty;
  WalkSummary s = ProcessFolder(root_.string(), {}, {}, &empty);
  EXPECT_EQ(s.files_cleaned + s.files_unchanged + s.failures, 0u);
  EXPECT_EQ(empty.events.size(), 3u);  // the three folders, nothing else

  Recorder missing;
  s = ProcessFolder((root_ / "gone").string(), {}, {}, &missing);
  EXPECT_TRUE(missing.events.empty());
  EXPECT_EQ(s.failures, 0u);

  Recorder none;
  EXPECT_THROW(ProcessFolder("", {}, {}, &none), CInvalidArgException);
  EXPECT_TRUE(none.events.empty());
}

// A folder that cannot be listed is skipped and its siblings are still walked. Its
// path is longer than the system accepts, which stops root too; without root, a
// folder without permissions is tried as well.
TEST_F(ProcessFolderTest, UnlistableFolderIsSkipped) {
  int fd = open(root_.c_str(), O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string name(250, 'd');
  std::string deep = root_.string();
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int next = openat(fd, name.c_str(), O_DIRECTORY);
    close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  int file = openat(fd, "lost.c", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, kSource.data(), kSource.size()), static_cast<ssize_t>(kSource.size()));
  close(file);
  close(fd);
  Write(root_ / "sibling" / "a.c", kSource);
  Write(root_ / "z.c", kSource);
  if (geteuid() != 0) {
    Write(root_ / "locked" / "b.c", kSource);
    fs::permissions(root_ / "locked", fs::perms::none);
  }

  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, {}, &rec);
  if (geteuid() != 0) fs::permissions(root_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(s.files_cleaned, 2u);
  EXPECT_EQ(Read(root_ / "sibling" / "a.c"), Cleaned(kSource));
  EXPECT_EQ(Read(root_ / "z.c"), Cleaned(kSource));
}

TEST_F(ProcessFolderTest, LinksNeverLeadIntoAFolderTwice) {
  const fs::path t = root_ / "tree";
  Write(t / "a.c", kSource);
  Write(t / "sub" / "b.c", kSource);
  Write(root_ / "shared" / "s.c", kSource);
  fs::create_directory_symlink("..", t / "sub" / "up");          // a cycle
  fs::create_directory_symlink(t, t / "sub" / "top");            // another, absolute
  fs::create_directory_symlink(root_ / "shared", t / "link1");   // two links to one folder
  fs::create_directory_symlink(root_ / "shared", t / "sub" / "link2");

  for (unsigned jobs : {1u, 4u}) {
    Recorder rec;
    WalkSummary s = ProcessFolder(t.string(), {}, Settings(jobs), &rec);
    EXPECT_EQ(rec.files.size(), 3u) << jobs;
    EXPECT_EQ(s.files_cleaned + s.files_unchanged, 3u);
  }
  EXPECT_EQ(Read(root_ / "shared" / "s.c"), Cleaned(kSource));
}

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
    EXPECT_EQ(rec.failures[ro1.string()], std::string("对 ").append(ro1.string()).append(" 的访问被拒绝。"));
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
    for (const fs::path& p : all)
      EXPECT_EQ(Read(p), reported.count(p.string()) ? Cleaned(kSource) : kSource) << p;
  }
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Jobs, FailureTest,
                         ::testing::Values(FailureCase{1, false}, FailureCase{6, false}, FailureCase{1, true},
                                           FailureCase{6, true}));

}  // namespace
}  // namespace gorvane
