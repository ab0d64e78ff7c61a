// Walk cases whose trees need POSIX: paths past the system's limit, folders without
// permissions, links, FIFOs and sockets, and a lower limit of open files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "errors/failure.h"
#include "platform/faulty_file_system.h"
#include "platform/test_support_posix.h"
#include "walk/process_folder.h"
#include "walk/process_folder_fixture.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;

// Folders that cannot be listed for real: a path longer than the system takes (which
// stops root too) and, without root, a folder without permissions. Each is told with
// its name; the rest is still walked.
TEST_F(ProcessFolderTest, UnlistableFoldersAreToldAndSkipped) {
  const fs::path deep = testing::MakeDeepFolders(root_, 20, "lost.c", kSource);
  Write(root_ / "sibling" / "a.c", kSource);
  Write(root_ / "z.c", kSource);
  const bool root_user = geteuid() == 0;
  if (!root_user) {
    Write(root_ / "locked" / "b.c", kSource);
    fs::permissions(root_ / "locked", fs::perms::none);
  }

  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, {}, &rec);
  if (!root_user) fs::permissions(root_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(s.files_cleaned, 2u);
  EXPECT_EQ(Read(root_ / "sibling" / "a.c"), Cleaned(kSource));
  EXPECT_EQ(Read(root_ / "z.c"), Cleaned(kSource));
  EXPECT_EQ(s.folders_failed, root_user ? 1u : 2u);
  ASSERT_EQ(rec.folder_failures.size(), s.folders_failed);
  for (const auto& [folder, text] : rec.folder_failures) {
    if (folder == (root_ / "locked").string()) {
      EXPECT_EQ(text, "对 " + folder + " 的访问被拒绝。");
    } else {
      EXPECT_EQ(deep.string().rfind(folder, 0), 0u) << folder;
      EXPECT_GT(folder.size(), 4000u);
      EXPECT_EQ(text, folder + " 包含错误的路径。");
    }
  }
}

// Things in a tree that are not its own files: links to folders and files (inside and
// outside the tree, dangling, a cycle) and FIFOs and sockets with source names. None
// is followed, cleaned or deleted; those the walk would have visited are told as skipped.
TEST_F(ProcessFolderTest, LinksAndSpecialFilesAreLeft) {
  const fs::path t = root_ / "tree", out = root_ / "outside";
  Write(t / "a.c", kSource);
  Write(t / "sub" / "b.c", kSource);
  Write(out / "o.c", kSource);
  Write(out / "x.bak", "x");
  Write(out / "in" / "i.c", kSource);
  fs::create_directory_symlink(out, t / "out");
  fs::create_symlink(out / "o.c", t / "sub" / "o.c");
  fs::create_directory_symlink("..", t / "sub" / "up");
  fs::create_symlink(root_ / "gone.c", t / "dangling.c");
  fs::create_symlink(out / "o.c", t / "lib.so");
  fs::create_symlink(out / "x.bak", t / "old.bak");
  fs::create_symlink("a.c", t / "again.c");
  for (const char* fifo : {"fifo.c", "fifo.txt", "pipe.bak", ".x.c.gorvane-0badf00d.tmp"})
    ASSERT_EQ(mkfifo((t / fifo).c_str(), 0644), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (t / "sock.cpp").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(sock);

  const std::map<std::string, SkipReason> want = {
      {(t / "out").string(), SkipReason::kLink},
      {(t / "sub" / "o.c").string(), SkipReason::kLink},
      {(t / "sub" / "up").string(), SkipReason::kLink},
      {(t / "dangling.c").string(), SkipReason::kLink},
      {(t / "old.bak").string(), SkipReason::kLink},
      {(t / "again.c").string(), SkipReason::kLink},
      {(t / "fifo.c").string(), SkipReason::kNotRegular},
      {(t / "pipe.bak").string(), SkipReason::kNotRegular},
      {(t / "sock.cpp").string(), SkipReason::kNotRegular},
  };
  CleanOptions options;
  options.m_bDeleteArchives = 1;
  for (unsigned jobs : {1u, 4u}) {
    Recorder rec;
    WalkSummary s = ProcessFolder(t.string(), options, Settings(jobs), &rec);
    EXPECT_EQ(rec.skipped, want) << jobs;
    EXPECT_EQ(s.files_skipped, want.size());
    EXPECT_EQ(s.failures + s.folders_failed + s.archives_deleted + s.temporaries_removed, 0u);
    EXPECT_EQ(s.files_cleaned + s.files_unchanged, 2u);
  }
  EXPECT_EQ(Read(t / "a.c"), Cleaned(kSource));
  EXPECT_EQ(Read(out / "o.c"), kSource);
  EXPECT_EQ(Read(out / "in" / "i.c"), kSource);
  EXPECT_TRUE(fs::exists(out / "x.bak"));
  for (const char* link : {"out", "dangling.c", "lib.so", "old.bak", "again.c"})
    EXPECT_TRUE(fs::is_symlink(t / link)) << link;
  for (const char* fifo : {"fifo.c", "pipe.bak", ".x.c.gorvane-0badf00d.tmp"})
    EXPECT_TRUE(fs::is_fifo(t / fifo)) << fifo;

  // The folder named by the caller is followed although it is a link.
  fs::create_directory_symlink(t, root_ / "via");
  Recorder via;
  ProcessFolder((root_ / "via").string(), {}, Settings(1, false, true), &via);
  EXPECT_NE(std::find(via.files.begin(), via.files.end(), (root_ / "via" / "sub" / "b.c").string()), via.files.end());
}

// With follow_links, links lead on again, yet no folder is entered twice and no file
// is cleaned twice, whatever way it is reached.
TEST_F(ProcessFolderTest, FollowedLinksReachEachFolderAndFileOnce) {
  const fs::path t = root_ / "tree";
  Write(t / "a.c", kSource);
  Write(t / "sub" / "b.c", kSource);
  Write(root_ / "shared" / "s.c", kSource);
  fs::create_directory_symlink("..", t / "sub" / "up");         // a cycle
  fs::create_directory_symlink(t, t / "sub" / "top");           // another, absolute
  fs::create_directory_symlink(root_ / "shared", t / "link1");  // two links to one folder
  fs::create_directory_symlink(root_ / "shared", t / "sub" / "link2");
  fs::create_symlink(root_ / "shared" / "s.c", t / "s-again.c");  // a file reached twice
  fs::create_symlink("a.c", t / "sub" / "a-again.c");             // a dangling one: sub has no a.c
  fs::create_symlink("../a.c", t / "sub" / "a-too.c");

  for (unsigned jobs : {1u, 4u}) {
    WalkSettings settings = Settings(jobs);
    settings.follow_links = true;
    Recorder rec;
    WalkSummary s = ProcessFolder(t.string(), {}, settings, &rec);
    EXPECT_EQ(s.failures, 0u);
    EXPECT_EQ(s.files_cleaned + s.files_unchanged, 3u) << jobs;
    EXPECT_EQ(rec.skipped,
              (std::map<std::string, SkipReason>{{(t / "sub" / "a-again.c").string(), SkipReason::kLink}}));
  }
  EXPECT_EQ(Read(root_ / "shared" / "s.c"), Cleaned(kSource));
  EXPECT_EQ(Read(t / "a.c"), Cleaned(kSource));
}

// Each entry below `top` by its path, with a regular file's bytes.
std::map<std::string, std::string> TreeBytes(const fs::path& top) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(top)) {
    entries[e.path().string()] = e.is_regular_file() && !e.is_symlink() ? Read(e.path()) : "";
  }
  return entries;
}

// Everything below a tree, and a copy's folder, is reached from the top through
// folders that are no links. Another user swaps a folder (or a file) for a link to one
// outside the tree after the walk listed it: the run reaches nothing through the link,
// tells the failure, and leaves no temporary anywhere.
TEST_F(ProcessFolderTest, FolderSwappedForALinkLeadsNowhere) {
  using Op = testing::FaultyFileSystem::Op;
  struct Case {
    const char* name;
    Op op;              // the swap comes right before this call
    const char* file;   // ... on this file
    const char* moved;  // the folder swapped (or the file)
    const char* target = "outside";
    bool output = false;
    bool dry_run = false;
  };
  const Case cases[] = {
      {"in place, before the open", Op::kOpen, "t/sub/x.c", "t/sub"},
      {"in place, before the commit", Op::kReplace, "t/sub/x.c", "t/sub"},
      {"in place, the file itself", Op::kOpen, "t/sub/x.c", "t/sub/x.c", "outside/x.c"},
      {"dry run", Op::kOpen, "t/sub/x.c", "t/sub", "outside", false, true},
      {"deleting an archive", Op::kRemove, "t/sub/old.bak", "t/sub"},
      {"copy, a source folder", Op::kOpen, "t/sub/x.c", "t/sub", "outside", true},
      {"copy, a folder of the copy", Op::kCreate, "out/sub/x.c", "out/sub", "outside", true},
  };
  const std::string secret = "int secret; // mine\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "t");
    fs::remove_all(root_ / "out");
    fs::remove_all(root_ / "outside");
    for (const char* name : {"sub/x.c", "sub/y.c", "sub/old.bak", "z.c"}) Write(root_ / "t" / name, kSource);
    for (const char* name : {"x.c", "y.c", "old.bak"}) Write(root_ / "outside" / name, secret);
    if (c.output) fs::create_directory(root_ / "out");
    const auto outside_before = TreeBytes(root_ / "outside");

    testing::FaultyFileSystem files;
    std::once_flag swapped;
    files.Before([&](Op op, const std::string& name) {
      if (op != c.op || name != (root_ / c.file).string()) return;
      std::call_once(swapped, [&] {
        fs::rename(root_ / c.moved, root_ / (std::string(c.moved) + ".moved"));
        fs::create_symlink(root_ / c.target, root_ / c.moved);
      });
    });
    WalkSettings settings = Settings(2, true, c.dry_run);
    settings.clean.files = &files;
    if (c.output) settings.output = (root_ / "out").string();
    CleanOptions options;
    options.m_bDeleteArchives = 1;
    Recorder rec;
    const WalkSummary s = ProcessFolder((root_ / "t").string(), options, settings, &rec);

    EXPECT_EQ(TreeBytes(root_ / "outside"), outside_before);
    EXPECT_EQ(Temporaries(), std::vector<fs::path>{});
    EXPECT_GE(s.failures + s.folders_failed, 1u);
    // Told on the file, or on the folder where the walk found it a link.
    std::size_t told = 0;
    for (const auto& failed : {rec.failures, rec.folder_failures})
      for (const auto& [path, text] : failed) told += path.find("/sub") != std::string::npos;
    EXPECT_GE(told, 1u);
    if (c.output) {
      for (const auto& [name, bytes] : TreeBytes(root_ / "out")) EXPECT_NE(bytes, secret) << name;
    }
  }
}

// The same race for real: another user swaps a folder and a link to one outside the
// tree back and forth while runs clean the tree. A run as root drops the swapping
// child to nobody. Whatever each run meets, nothing outside the tree changes.
TEST_F(ProcessFolderTest, FolderSwappedByAnotherUserLeadsNowhere) {
  const fs::path t = root_ / "t", sub = t / "sub", real = t / "sub.real", outside = root_ / "outside";
  const std::string secret = "int secret; // mine\n";
  for (int i = 0; i < 20; ++i) Write(outside / Numbered("", i, ".c"), secret);
  const auto outside_before = TreeBytes(outside);
  if (geteuid() == 0) {
    // Another user may write the tree, and reach it, but not the files outside it.
    for (const fs::path& p : {root_, outside}) fs::permissions(p, fs::perms::owner_all | fs::perms::others_exec);
    fs::create_directories(sub);
    for (const fs::path& p : {t, sub}) fs::permissions(p, fs::perms::all);
  }
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 20; ++i) Write((fs::exists(real) ? real : sub) / Numbered("", i, ".c"), kSource);
    const pid_t swapper = testing::RunInChild([&] {
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 3;
      for (;;) {
        if (::rename(sub.c_str(), real.c_str()) == 0 && ::symlink(outside.c_str(), sub.c_str()) == 0) {
          ::usleep(200);
          ::unlink(sub.c_str());
          ::rename(real.c_str(), sub.c_str());
        }
        ::usleep(100);
      }
    });
    ASSERT_GE(swapper, 0);
    ProcessFolder(t.string(), {}, Settings(4, true));
    kill(swapper, SIGKILL);
    const int code = testing::ExitCodeOf(swapper);
    if (code == 3) GTEST_SKIP() << "root cannot become nobody here";
    EXPECT_EQ(code, 128 + SIGKILL);
    if (fs::is_symlink(sub)) fs::remove(sub);
    if (fs::exists(real)) fs::rename(real, sub);
    EXPECT_EQ(TreeBytes(outside), outside_before);
  }
  EXPECT_EQ(Temporaries(), std::vector<fs::path>{});
}

// Every file a run holds open counts against the process's limit, whatever the
// number of jobs: under a limit of 64 open files, and under one that leaves room for
// just one file and one folder, 64 jobs clean a wide and deep tree without a single
// failure.
TEST_F(ProcessFolderTest, OpenFilesStayWithinTheLimit) {
  std::vector<fs::path> all;
  for (int d = 0; d < 5; ++d)
    for (int f = 0; f < 80; ++f) all.push_back(root_ / Numbered("d", d, "") / Numbered("", f, ".c"));
  fs::path deep = root_;
  for (int level = 0; level < 40; ++level) {
    deep /= Numbered("l", level, "");
    all.push_back(deep / "x.c");
  }

  class FirstFailure : public WalkObserver {
    void OnFailure(const std::string&, const std::string& text) override { Tell(text); }
    void OnFolderFailure(const std::string&, const std::string& text) override { Tell(text); }
    void Tell(const std::string& text) {
      if (!told_) std::fprintf(stderr, "%s\n", text.c_str());
      told_ = true;
    }
    bool told_ = false;
  };
  // Zero: as many as the child holds already, and eight more: a file, its temporary
  // and the temporary's folder, a folder listed, the top, and a folder looked up for a
  // moment by each of the walker, the caller and a worker.
  for (rlim_t files : {rlim_t{64}, rlim_t{0}}) {
    SCOPED_TRACE(files);
    for (const fs::path& p : all) Write(p, kSource);
    const pid_t pid = testing::RunInChild([&] {
      rlim_t in_use = 0;
      for (int fd = 0; fd < 1024; ++fd) in_use += fcntl(fd, F_GETFD) != -1;
      const rlim_t cap = (files ? files : in_use + 8) + testing::kRuntimeFiles;
      const rlimit limit{cap, cap};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
      FirstFailure observer;
      WalkSummary s = ProcessFolder(root_.string(), {}, Settings(64, true), &observer);
      return s.failures + s.folders_failed == 0 && s.files_cleaned == all.size() ? 0 : 1;
    });
    ASSERT_GE(pid, 0);
    EXPECT_EQ(testing::ExitCodeOf(pid), 0);
    for (const fs::path& p : all) EXPECT_EQ(Read(p), Cleaned(kSource)) << p;
    EXPECT_TRUE(Temporaries().empty());
  }
}

}  // namespace
}  // namespace gorvane
