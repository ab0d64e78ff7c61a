// Rewrite cases that need POSIX: links, owners and modes, a full disk, a killed process.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <random>

#include "cleaner/clean_text.h"
#include "cleaner/source_file.h"
#include "cleaner/source_file_fixture.h"
#include "platform/file.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;
using RewritePosixTest = testing::RewriteFolder;

TEST_F(RewritePosixTest, LinkStaysALinkAndItsTargetIsCleaned) {
  std::string target = Make("target.c", "int a; // c\r\n");
  fs::create_directory(dir_ / "sub");
  // The link's text is relative to sub/, so it resolves to target.c one folder up; a rewrite that
  // replaced the link itself would leave target.c with its comment.
  fs::create_symlink("../target.c", dir_ / "sub" / "link.c");
  CleanSourceFile(CleanOptions(), PathOf("sub/link.c"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "link.c"));
  EXPECT_EQ(Slurp(target), "int a; \r\n");
}

TEST_F(RewritePosixTest, ModeAndOwnerAreKept) {
  std::string path = Make("m.c", "x; // c\r\n");
  // Group has no execute bit in 0741, so on Linux the chown below does not clear the set-group-ID
  // bit that the check on 07777 expects.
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

TEST_F(RewritePosixTest, FullDiskLeavesTheOriginal) {
  const std::string text = "int a; // c\r\nint b;\r\n";
  std::string path = Make("f.c", text);
  // Cut every 4 bytes, the 21-byte text makes six pieces and its // falls across two of them, at
  // bytes 7 and 8.
  for (std::size_t chunk : {kChunkSize, std::size_t{4}}) {
    CleanSettings settings;
    settings.chunk_size = chunk;
    platform::g_write_fault_for_testing = [](const std::string&) { return ENOSPC; };
    CFileException e = FileFailureOf([&] { CleanSourceFile(CleanOptions(), path, settings); });
    // The hook is global: left set, it would outlive this round and reach later writes.
    platform::g_write_fault_for_testing = nullptr;
    EXPECT_EQ(e.m_cause, 13);
    EXPECT_EQ(Slurp(path), text);
    EXPECT_TRUE(Temporaries().empty());
  }
}

// Kills a process that is cleaning a large file at random moments: whenever it dies,
// the file holds either all of its old bytes or all of its cleaned ones.
TEST_F(RewritePosixTest, KilledRewriteLeavesOldOrNewFile) {
  std::string text;
  const std::string line = "int value = 42;\t// the answer\r\n/* a block */ x = y;  \r\n";
  while (text.size() < 40u << 20) text += line;
  const std::string cleaned = CleanText(text, CleanOptions());
  const std::string path = Make("big.c", text);

  // The child leaves through _exit, so the test program's exit handlers and copied stream buffers
  // do not run a second time; status 1 tells of an exception.
  auto run_child = [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      try {
        CleanSourceFile(CleanOptions(), path);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    return pid;
  };
  auto start = std::chrono::steady_clock::now();
  pid_t pid = run_child();
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(Slurp(path), cleaned);

  std::mt19937 rng(std::random_device{}());
  // A first run of 80 ms gives moments from 0 to 100 ms, so some kills may come after the child is
  // done.
  std::uniform_int_distribution<long> moment(0, whole_run.count() * 5 / 4);
  for (int round = 0; round < 8; ++round) {
    Make("big.c", text);
    pid = run_child();
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(moment(rng)));
    ::kill(pid, SIGKILL);
    // Waiting makes sure the child is gone before the file is read; its status is not checked,
    // since it may have exited before the signal.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::string now = Slurp(path);
    EXPECT_TRUE(now == text || now == cleaned) << "round " << round << ": " << now.size() << " bytes";
    // A killed child cannot remove its temporary, so leftovers go before the next round.
    for (const std::string& stale : Temporaries()) fs::remove(dir_ / stale);
  }
}

}  // namespace
}  // namespace gorvane
