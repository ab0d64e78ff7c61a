#include "walk/process_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "cleaner/clean_text.h"
#include "errors/failure.h"
#include "platform/file.h"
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
  void OnFile(const std::string& p, const FileReport& r) override {
    events.push_back("file " + p);
    files.push_back(p);
    if (r.result == FileResult::kSkipped) skipped[p] = r.skip;
  }
  void OnDeleted(const std::string& p) override { events.push_back("deleted " + p); }
  void OnFailure(const std::string& p, const std::string& text) override {
    events.push_back("failed " + p);
    failures[p] = text;
  }
  void OnFolderFailure(const std::string& f, const std::string& text) override {
    events.push_back("unlisted " + f);
    folder_failures[f] = text;
  }
  void OnTemporaryRemoved(const std::string& p) override { events.push_back("temporary " + p); }
  std::vector<std::string> events;
  std::vector<std::string> files;
  std::map<std::string, SkipReason> skipped;
  std::map<std::string, std::string> failures;
  std::map<std::string, std::string> folder_failures;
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

// Folders that cannot be listed for real: a path longer than the system takes (which
// stops root too), a top folder that does not exist, and, without root, a folder
// without permissions. Each is told with its name; the rest is still walked.
TEST_F(ProcessFolderTest, UnlistableFoldersAreToldAndSkipped) {
  int fd = open(root_.c_str(), O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string name(250, 'd');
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
      EXPECT_EQ(folder.rfind(root_.string() + "/" + name, 0), 0u) << folder;
      EXPECT_GT(folder.size(), 4000u);
      EXPECT_EQ(text, folder + " 包含错误的路径。");
    }
  }

  Recorder missing;
  const std::string gone = (root_ / "gone").string();
  s = ProcessFolder(gone, {}, {}, &missing);
  EXPECT_EQ(s.folders_failed, 1u);
  EXPECT_EQ(missing.events, std::vector<std::string>{"unlisted " + gone});
  EXPECT_EQ(missing.folder_failures[gone], "没有找到 " + gone + "。");
}

// Listing failures the system gives rarely, made on purpose: the `call`-th listing
// step of one folder (1 opens it, each further one reads an entry) fails with `error`.
struct ListFault {
  const char* folder;  // below the root; "" for the root itself
  int call;
  int error;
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
    std::snprintf(text, sizeof text, g_fault.text, g_fault_folder.c_str());
    EXPECT_EQ(s.folders_failed, 1u);
    EXPECT_EQ(rec.folder_failures, (std::map<std::string, std::string>{{g_fault_folder, text}}));
    // Every file outside the failing folder is reached; inside it, only those
    // listed before the failure.
    const auto inside = [&](const fs::path& p) { return p.string().rfind(g_fault_folder + "/", 0) == 0; };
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

INSTANTIATE_TEST_SUITE_P(
    Steps, ListFaultTest,
    ::testing::Values(ListFault{"", 1, EACCES, "对 %s 的访问被拒绝。"}, ListFault{"sub", 1, EACCES, "对 %s 的访问被拒绝。"},
                      ListFault{"sub", 1, ENAMETOOLONG, "%s 包含错误的路径。"},
                      ListFault{"mid", 4, EIO, "访问 %s 时遇到硬件 I/O 错误。"}));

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
      {(t / "out").string(), SkipReason::kLink},        {(t / "sub" / "o.c").string(), SkipReason::kLink},
      {(t / "sub" / "up").string(), SkipReason::kLink}, {(t / "dangling.c").string(), SkipReason::kLink},
      {(t / "old.bak").string(), SkipReason::kLink},    {(t / "again.c").string(), SkipReason::kLink},
      {(t / "fifo.c").string(), SkipReason::kNotRegular}, {(t / "pipe.bak").string(), SkipReason::kNotRegular},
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
  EXPECT_NE(std::find(via.files.begin(), via.files.end(), (root_ / "via" / "sub" / "b.c").string()),
            via.files.end());
}

// With follow_links, links lead on again, yet no folder is entered twice and no file
// is cleaned twice, whatever way it is reached.
TEST_F(ProcessFolderTest, FollowedLinksReachEachFolderAndFileOnce) {
  const fs::path t = root_ / "tree";
  Write(t / "a.c", kSource);
  Write(t / "sub" / "b.c", kSource);
  Write(root_ / "shared" / "s.c", kSource);
  fs::create_directory_symlink("..", t / "sub" / "up");          // a cycle
  fs::create_directory_symlink(t, t / "sub" / "top");            // another, absolute
  fs::create_directory_symlink(root_ / "shared", t / "link1");   // two links to one folder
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
    EXPECT_EQ(rec.skipped, (std::map<std::string, SkipReason>{{(t / "sub" / "a-again.c").string(), SkipReason::kLink}}));
  }
  EXPECT_EQ(Read(root_ / "shared" / "s.c"), Cleaned(kSource));
  EXPECT_EQ(Read(t / "a.c"), Cleaned(kSource));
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

// Every file a run holds open counts against the process's limit, whatever the
// number of jobs: under a limit of 64 open files, 64 jobs clean a wide and deep tree
// without a single failure.
TEST_F(ProcessFolderTest, OpenFilesStayWithinTheLimit) {
  std::vector<fs::path> all;
  for (int d = 0; d < 5; ++d)
    for (int f = 0; f < 80; ++f) all.push_back(root_ / Numbered("d", d, "") / Numbered("", f, ".c"));
  fs::path deep = root_;
  for (int level = 0; level < 40; ++level) {
    deep /= Numbered("l", level, "");
    all.push_back(deep / "x.c");
  }
  for (const fs::path& p : all) Write(p, kSource);

  class FirstFailure : public WalkObserver {
    void OnFailure(const std::string&, const std::string& text) override { Tell(text); }
    void OnFolderFailure(const std::string&, const std::string& text) override { Tell(text); }
    void Tell(const std::string& text) {
      if (!told_) std::fprintf(stderr, "%s\n", text.c_str());
      told_ = true;
    }
    bool told_ = false;
  };
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
    FirstFailure observer;
    try {
      WalkSummary s = ProcessFolder(root_.string(), {}, Settings(64, true), &observer);
      _exit(s.failures + s.folders_failed == 0 && s.files_cleaned == all.size() ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const fs::path& p : all) EXPECT_EQ(Read(p), Cleaned(kSource)) << p;
  EXPECT_TRUE(Temporaries().empty());
}

// The stop flag, set by the observer at some moment of a large run (0: before it
// starts): the run returns as interrupted, every file it reported cleaned is cleaned
// and every other is as it was, and no temporary is left.
struct StopCase {
  unsigned jobs;
  int after_events;  // folders and files told before the flag is set
};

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
  for (int d = 0; d < 10; ++d)
    for (int f = 0; f < 100; ++f) all.push_back(root_ / Numbered("d", d, "") / Numbered("", f, ".c"));
  for (const fs::path& p : all) Write(p, kSource);

  std::atomic<bool> stop{false};
  WalkSettings settings = Settings(c.jobs);
  settings.stop = &stop;
  StopAfter rec(&stop, c.after_events);
  WalkSummary s;
  ASSERT_NO_THROW(s = ProcessFolder(root_.string(), {}, settings, &rec));
  EXPECT_TRUE(s.interrupted);
  EXPECT_LT(s.files_cleaned, all.size());
  EXPECT_EQ(s.files_cleaned, rec.files.size());
  const std::set<std::string> reported(rec.files.begin(), rec.files.end());
  for (const fs::path& p : all) EXPECT_EQ(Read(p), reported.count(p.string()) ? Cleaned(kSource) : kSource) << p;
  EXPECT_TRUE(Temporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Moments, StopTest,
                         ::testing::Values(StopCase{1, 0}, StopCase{1, 1}, StopCase{1, 150}, StopCase{6, 1},
                                           StopCase{6, 150}, StopCase{6, 600}));

}  // namespace
}  // namespace gorvane
