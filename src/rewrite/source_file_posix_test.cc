// Rewrite cases that need POSIX: links, owners, groups and modes, saves by others while
// the file is held, a killed process.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <span>

#include "cleaner/clean_text.h"
#include "platform/file.h"
#include "platform/test_support_posix.h"
#include "rewrite/source_file.h"
#include "rewrite/source_file_fixture.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;
using RewritePosixTest = testing::RewriteFolder;

TEST_F(RewritePosixTest, LinkStaysALinkAndItsTargetIsCleaned) {
  std::string target = Make("target.c", "int a; // c\r\n");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("../target.c", dir_ / "sub" / "link.c");
  CleanSourceFile(CleanOptions(), PathOf("sub/link.c"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "link.c"));
  EXPECT_EQ(Slurp(target), "int a; \r\n");
}

TEST_F(RewritePosixTest, ModeAndOwnerAreKept) {
  std::string path = Make("m.c", "x; // c\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 02741), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
  }
  CleanSourceFile(CleanOptions(), path);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02741u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
  EXPECT_EQ(Slurp(path), "x; \r\n");
}

// A file that someone else saves between its reading and its replacement keeps their
// save: in place (the same file, with other bytes or times), by a rename over it (another
// file under the name), or by removing it. The rewrite fails as a sharing violation.
TEST_F(RewritePosixTest, FileSavedMeanwhileIsLeft) {
  const std::string text = "int a; // c\r\n";
  const std::string theirs = "int a; // theirs\r\n";
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> save;
    bool exists_after;
  };
  const Case cases[] = {
      {"appended", [&](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "x;\r\n"; }, true},
      {"same size, new time",
       [&](const std::string& p) {
         std::ofstream(p, std::ios::binary | std::ios::in) << "INT";
         fs::last_write_time(p, fs::last_write_time(p) - std::chrono::seconds(5));
       },
       true},
      {"renamed over",
       [&](const std::string& p) {
         const std::string other = p + ".new";
         std::ofstream(other, std::ios::binary) << theirs;
         fs::rename(other, p);
       },
       true},
      {"removed", [&](const std::string& p) { fs::remove(p); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Make("s.c", text);
    PreparedRewrite rewrite = PrepareCleanFile(CleanOptions(), path);
    ASSERT_TRUE(rewrite.needs_commit());
    c.save(path);
    const std::string saved = c.exists_after ? Slurp(path) : "";
    CFileException e = FileFailureOf([&] { CommitRewrites(std::span<PreparedRewrite>(&rewrite, 1)); });
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e.Text(), "访问 " + path + " 时遇到共享冲突。");
    rewrite = PreparedRewrite();
    EXPECT_EQ(fs::exists(path), c.exists_after);
    if (c.exists_after) {
      EXPECT_EQ(Slurp(path), saved);
    }
    EXPECT_TRUE(Temporaries().empty());
  }
}

// A user who is not root cannot give the file back to its owner, but keeps its group
// where they belong to it, so that the colleague who shares the group can still write it.
TEST_F(RewritePosixTest, OtherUserKeepsTheGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t kOwner = 4242, kCleaner = 4545;
  constexpr gid_t kShared = 4343, kCleanersOwn = 4444;
  const fs::path folder = dir_ / "shared";
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kOwner, kShared), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  const std::string path = Make("shared/g.c", "x; // c\r\n");
  ASSERT_EQ(::chown(path.c_str(), kOwner, kShared), 0);
  ASSERT_EQ(::chmod(path.c_str(), 02664), 0);

  const pid_t pid = testing::RunInChild([&] {
    const gid_t groups[] = {kShared};
    if (::setgroups(1, groups) != 0 || ::setgid(kCleanersOwn) != 0 || ::setuid(kCleaner) != 0) return 2;
    CleanSourceFile(CleanOptions(), path);
    return 0;
  });
  ASSERT_GE(pid, 0);
  ASSERT_EQ(testing::ExitCodeOf(pid), 0);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, kShared);
  EXPECT_EQ(st.st_uid, kCleaner);
  EXPECT_EQ(st.st_mode & 07777, 02664u);
  EXPECT_EQ(Slurp(path), "x; \r\n");
}

// Kills a process that is cleaning a large file at random moments: whenever it dies,
// the file holds either all of its old bytes or all of its cleaned ones.
TEST_F(RewritePosixTest, KilledRewriteLeavesOldOrNewFile) {
  std::string text;
  const std::string line = "int value = 42;\t// the answer\r\n/* a block */ x = y;  \r\n";
  while (text.size() < 40u << 20) text += line;
  const std::string cleaned = CleanText(text, CleanOptions());
  const std::string path = Make("big.c", text);

  auto run_child = [&] {
    return testing::RunInChild([&] {
      CleanSourceFile(CleanOptions(), path);
      return 0;
    });
  };
  auto start = std::chrono::steady_clock::now();
  pid_t pid = run_child();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(testing::ExitCodeOf(pid), 0);
  auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(Slurp(path), cleaned);

  std::mt19937 rng(std::random_device{}());
  std::uniform_int_distribution<long> moment(0, whole_run.count() * 5 / 4);
  for (int round = 0; round < 8; ++round) {
    Make("big.c", text);
    pid = run_child();
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(moment(rng)));
    ::kill(pid, SIGKILL);
    ASSERT_NE(testing::ExitCodeOf(pid), -1);
    std::string now = Slurp(path);
    EXPECT_TRUE(now == text || now == cleaned) << "round " << round << ": " << now.size() << " bytes";
    for (const std::string& stale : Temporaries()) fs::remove(dir_ / stale);
  }
}

}  // namespace
}  // namespace gorvane
