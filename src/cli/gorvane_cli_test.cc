// Drives the built gorvane binary as a user's shell would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "cleaner/clean_text.h"
#include "cli/display_text.h"
#include "platform/scratch_folder.h"
#include "platform/test_support_posix.h"
#include "rewrite/source_file_fixture.h"
#include "rewrite/temp_name.h"

namespace {

namespace fs = std::filesystem;

using gorvane::testing::ExitCodeOf;
using gorvane::testing::Read;
using gorvane::testing::Temporaries;
using gorvane::testing::Write;

const std::string kSource = "int a; // one\r\n\tint b; /* two */\r\n";

std::string Cleaned(const std::string& text) { return gorvane::CleanText(text, gorvane::CleanOptions{}); }

struct Outcome {
  int exit_code;
  std::string out, err;
};

class CommandTest : public gorvane::testing::ScratchFolder {
 protected:
  // Runs the binary with `args` (shell words), stdin from `input` or /dev/null.
  Outcome Run(const std::string& args, const std::string* input = nullptr) {
    const fs::path in = dir_ / ".in", out = dir_ / ".out", err = dir_ / ".err";
    if (input) Write(in, *input);
    const std::string command = std::string(GORVANE_BIN) + " " + args + " <" +
                                (input ? in.string() : std::string("/dev/null")) + " >" + out.string() + " 2>" +
                                err.string();
    const int status = std::system(command.c_str());
    Outcome o{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(out), Read(err)};
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return o;
  }
};

TEST_F(CommandTest, ExitCodesAndStreams) {
  Write(dir_ / "tree" / "a.c", kSource);
  Write(dir_ / "tree" / "old.bak", kSource);
  Write(dir_ / "notes.txt", kSource);
  const std::string tree = (dir_ / "tree").string(), missing = (dir_ / "nothing.c").string();
  const std::string too_long = (dir_ / std::string(300, 'x')).string() + ".c";
  const std::string copy = "--delete-archives --verbose --output " + (dir_ / "copy").string();
  struct Row {
    std::string args;
    int exit_code;
    std::string in_out;  // a text stdout must hold ("" for empty)
    std::string in_err;  // a text stderr must hold ("" for empty)
  };
  const Row rows[] = {
      {"--help", 0, "用法: gorvane", ""},
      {"--version", 0, "gorvane 1.", ""},
      {"", 2, "", "用法错误: 没有给出要处理的路径。"},
      {"--bogus " + tree, 2, "", "无法识别的参数: --bogus"},
      {"-j 0 " + tree, 2, "", "--jobs 的值是同时处理的文件数, 从 1 到 1024; 给出的是: '0'"},
      {"--jobs " + tree, 2, "", "--jobs 的值是同时处理的文件数, 从 1 到 1024; 给出的是: '" + tree + "'"},
      {"--jobs", 2, "", "选项缺少值: --jobs"},
      {"--quiet --verbose " + tree, 2, "", "--quiet 和 --verbose 不能同时使用。"},
      {"''", 2, "", "用法错误: 路径不能为空。"},
      {"--codepage 963 " + tree, 2, "", "可用的代码页: 874, 932, 936"},
      {missing, 1, "失败: 1 个", std::string("没有找到 ").append(missing).append("。")},
      {too_long, 1, "失败: 1 个", too_long + " 的路径太长, 系统无法处理。"},
      // A copy leaves archives out rather than deleting them, and says so.
      {copy + "1 " + tree, 0, "未复制 (归档文件)  " + tree + "/old.bak\n", ""},
      {copy + "2 " + tree, 0, "已清理 1 个文件, 未改变 0 个, 跳过 0 个, 未复制 1 个归档文件\n", ""},
      // Without a terminal nobody is asked, and no progress is drawn.
      {tree, 0, "已清理 1 个文件", ""},
      {"--quiet " + tree, 0, "", ""},
  };
  for (const Row& row : rows) {
    Outcome o = Run(row.args);
    EXPECT_EQ(o.exit_code, row.exit_code) << row.args;
    if (row.in_out.empty()) {
      EXPECT_EQ(o.out, "") << row.args;
    } else {
      EXPECT_NE(o.out.find(row.in_out), std::string::npos) << row.args << "\n" << o.out;
    }
    if (row.in_err.empty()) {
      EXPECT_EQ(o.err, "") << row.args;
    } else {
      EXPECT_NE(o.err.find(row.in_err), std::string::npos) << row.args << "\n" << o.err;
    }
  }
}

TEST_F(CommandTest, FilePathsAndStdin) {
  // A file named on the command line is cleaned whatever its suffix.
  Write(dir_ / "notes.txt", kSource);
  Outcome o = Run((dir_ / "notes.txt").string());
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(Read(dir_ / "notes.txt"), Cleaned(kSource));

  // "-" owns stdout: nothing else goes there.
  o = Run("-", &kSource);
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out, Cleaned(kSource));
  EXPECT_EQ(o.err, "");
}

// The filter's output is complete or the exit code says otherwise.
TEST_F(CommandTest, FilterFailures) {
  const std::string bin = GORVANE_BIN, src = Make("a.c", kSource);
  struct Row {
    std::string shell;  // run with sh -c
    int exit_code;
    std::string err;   // a text stderr holds; "" for none
    bool all = false;  // stderr holds nothing else
  };
  const Row rows[] = {
      {bin + " - < " + src + " > /dev/full", 1, "访问 标准输出 时磁盘已满。"},
      {bin + " - < " + dir_.string() + " > /dev/null", 1, "标准输入 是文件夹, 不是文件。"},
      // A reader that has gone ends the filter quietly, as it ends cat, whatever the
      // filter was doing when it learnt so: writing, or waiting for its input.
      {"(" + bin + " - < /dev/zero; echo $? >&2) | head -c 1 >/dev/null", 0, "141\n", true},
      {"sleep 3 | " + bin + " - & sleep 0.5; kill -PIPE $!; wait $!; echo $? >&2", 0, "141\n", true},
      {bin + " - < " + src + " > /dev/null", 0, ""},
  };
  for (const Row& row : rows) {
    const std::string command = "sh -c '" + row.shell + "' 2>" + PathOf(".err");
    const int status = std::system(command.c_str());
    const std::string err = Slurp(PathOf(".err"));
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, row.exit_code) << row.shell << "\n" << err;
    if (row.err.empty() || row.all) {
      EXPECT_EQ(err, row.err) << row.shell;
    } else {
      EXPECT_NE(err.find(row.err), std::string::npos) << row.shell << "\n" << err;
    }
  }
  // A large piped text comes through whole, with its unclosed comment kept.
  std::string big;
  while (big.size() < (5u << 20)) big += kSource + "\"x\" /* y */\n";
  big += "/* left open\n" + std::string(3u << 20, 'q');
  Outcome o = Run("--block-comments -", &big);
  EXPECT_EQ(o.exit_code, 0) << o.err;
  gorvane::CleanOptions block;
  block.m_bBlockComments = 1;
  EXPECT_TRUE(o.out == gorvane::CleanText(big, block));
}

// A name that would steer the terminal is printed quoted, in listings and failures.
TEST_F(CommandTest, NamesAreEscaped) {
  const std::string evil = "a\033]0;owned\a.c";
  Write(dir_ / "t" / evil, kSource);
  Outcome o = Run("--dry-run " + (dir_ / "t").string());
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.out.find('\033'), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(gorvane::cli::QuoteName((dir_ / "t" / evil).string())), std::string::npos) << o.out;
  o = Run("'" + (dir_ / "t" / ("missing" + evil)).string() + "'");
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.err.find('\033'), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("$'\\033'"), std::string::npos) << o.err;
}

// In a child process: becomes the command with `args`.
[[noreturn]] void ExecCommand(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(GORVANE_BIN)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(GORVANE_BIN, argv.data());
  _exit(127);
}

// The command run on a pseudo-terminal of `columns`, with stderr to `err_file` when
// given. `typed` is sent once the terminal shows `wait_for`.
struct PtyRun {
  int exit_code;  // 128 + N when ended by signal N
  std::string screen;
};

PtyRun RunOnPty(const std::vector<std::string>& args, unsigned short columns, const std::string& wait_for,
                const std::string& typed, const std::string& err_file = "") {
  winsize size{};
  size.ws_col = columns;
  size.ws_row = 24;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (!err_file.empty()) {
      const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
    }
    ExecCommand(args);
  }
  PtyRun run{-1, ""};
  bool sent = wait_for.empty();
  if (sent && !typed.empty()) (void)!write(master, typed.data(), typed.size());
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char buf[4096];
    const ssize_t k = read(master, buf, sizeof buf);
    if (k <= 0) break;  // EIO once the child has gone
    run.screen.append(buf, static_cast<std::size_t>(k));
    if (!sent && run.screen.find(wait_for) != std::string::npos) {
      sent = true;
      (void)!write(master, typed.data(), typed.size());
    }
  }
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) {  // still waiting after 20 s of silence
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST_F(CommandTest, PromptOnTheTerminalDefaultsToNo) {
  const fs::path file = dir_ / "t" / "a.c";
  const std::string err = PathOf("err.txt");
  struct Row {
    const char* typed;
    int exit_code;
    bool cleaned;
  };
  const Row rows[] = {
      {"\r", 0, false},     {"n\r", 0, false}, {"\x04", 0, false}, {"maybe\r", 0, false},
      {"\x03", 130, false}, {"y\r", 0, true},  {"是\r", 0, true},
  };
  for (const Row& row : rows) {
    Write(file, kSource);
    // stderr goes to a file, yet the question shows on the terminal.
    const PtyRun run = RunOnPty({(dir_ / "t").string()}, 80, "[y/N]", row.typed, err);
    EXPECT_EQ(run.exit_code, row.exit_code) << row.typed << run.screen;
    EXPECT_EQ(Read(file), row.cleaned ? Cleaned(kSource) : kSource) << row.typed;
    EXPECT_EQ(Slurp(err).find("[y/N]"), std::string::npos);
    const bool told = run.screen.find("已取消, 未改动任何文件。") != std::string::npos;
    EXPECT_EQ(told, !row.cleaned) << row.typed << run.screen;
  }
}

// On a terminal the diff is coloured and goes through $PAGER, which gets LESS=FRX
// unless the user set LESS; with PAGER=cat it comes straight, still coloured.
TEST_F(CommandTest, DiffOnATerminalGoesThroughThePager) {
  Write(dir_ / "t" / "a.c", kSource);
  setenv("TERM", "xterm", 1);  // whatever terminal runs the tests
  unsetenv("NO_COLOR");
  const std::string paged = PathOf("paged.txt");
  const std::string pager = "echo \"$LESS\" >'" + PathOf("less.txt") + "'; cat >'" + paged + "'";
  struct Row {
    const char* less;  // nullptr: unset
    const char* pager;
    const char* less_seen;
  };
  const Row rows[] = {{nullptr, pager.c_str(), "FRX\n"}, {"R", pager.c_str(), "R\n"}, {nullptr, "cat", nullptr}};
  for (const Row& row : rows) {
    fs::remove(paged);
    if (row.less) {
      setenv("LESS", row.less, 1);
    } else {
      unsetenv("LESS");
    }
    setenv("PAGER", row.pager, 1);
    const PtyRun run = RunOnPty({"--diff", (dir_ / "t").string()}, 80, "", "");
    unsetenv("PAGER");
    unsetenv("LESS");
    EXPECT_EQ(run.exit_code, 0) << run.screen;
    const std::string shown = row.less_seen ? Slurp(paged) : run.screen;
    EXPECT_NE(shown.find("\033[31m-int a; // one"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\033[1m--- a/"), std::string::npos) << shown;
    if (row.less_seen) {
      EXPECT_EQ(Slurp(PathOf("less.txt")), row.less_seen);
    }
  }
  EXPECT_EQ(Read(dir_ / "t" / "a.c"), kSource);

  // A pager quit before the end (`q` in less, or one that reads nothing, behind more
  // than a pipe holds) ends the run as `git diff` ends: without a word, and 0. A pager
  // that cannot be started is named, and the diff comes without it.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "int i; // " + std::to_string(i) + "\n";
  Write(dir_ / "t" / "b.c", many);
  struct Quit {
    const char* pager;
    const char* wait_for;
    const char* typed;
    const char* told;  // on the terminal; nullptr: nothing but the diff
  };
  const Quit quits[] = {
      {"less", "int i; // 3", "q", nullptr},
      {"true", "", "", nullptr},
      {"/no/such", "", "", "不用分页程序显示差异: 没有找到 /no/such。"},
  };
  for (const Quit& quit : quits) {
    setenv("PAGER", quit.pager, 1);
    const PtyRun run = RunOnPty({"--diff", (dir_ / "t").string()}, 80, quit.wait_for, quit.typed);
    unsetenv("PAGER");
    EXPECT_EQ(run.exit_code, 0) << quit.pager << run.screen.substr(0, 2000);
    EXPECT_EQ(run.screen.find("已中断"), std::string::npos) << quit.pager;
    if (quit.told) {
      EXPECT_NE(run.screen.find(quit.told), std::string::npos) << run.screen.substr(0, 2000);
      EXPECT_NE(run.screen.find("\033[31m-int i; // 19999"), std::string::npos) << quit.pager;
    }
  }
  EXPECT_EQ(Read(dir_ / "t" / "b.c"), many);
}

// As git: no colour on a terminal that says it reads none, nor when NO_COLOR asks for
// none (set and not empty).
TEST_F(CommandTest, DiffColourFollowsTermAndNoColor) {
  Write(dir_ / "t" / "a.c", kSource);
  struct Row {
    const char* term;
    const char* no_color;  // nullptr: unset
    bool coloured;
  };
  const Row rows[] = {{"xterm", nullptr, true}, {"xterm", "", true}, {"dumb", nullptr, false},
                      {"xterm", "1", false},    {"dumb", "", false}, {"vt100", "0", false}};
  const char* term = std::getenv("TERM");
  const std::string saved_term = term ? term : "";
  setenv("PAGER", "cat", 1);
  for (const Row& row : rows) {
    setenv("TERM", row.term, 1);
    if (row.no_color) {
      setenv("NO_COLOR", row.no_color, 1);
    } else {
      unsetenv("NO_COLOR");
    }
    const PtyRun run = RunOnPty({"--diff", (dir_ / "t").string()}, 80, "", "");
    EXPECT_EQ(run.exit_code, 0) << run.screen;
    EXPECT_NE(run.screen.find("-int a; // one"), std::string::npos) << run.screen;
    EXPECT_EQ(run.screen.find('\033') != std::string::npos, row.coloured)
        << row.term << " " << (row.no_color ? row.no_color : "unset") << "\n"
        << run.screen;
  }
  unsetenv("PAGER");
  unsetenv("NO_COLOR");
  if (term) {
    setenv("TERM", saved_term.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

// Every redraw of the progress line fits the terminal, whatever the folder's name.
TEST_F(CommandTest, ProgressFitsTheTerminal) {
  const fs::path deep =
      dir_ / "t" / "很长的项目名称用来测试进度行" / "源代码目录中的模块" / "another-rather-long-folder";
  for (int i = 0; i < 200; ++i) Write(deep / (std::to_string(i) + ".c"), kSource);
  for (unsigned short columns : {30, 50, 80}) {
    const PtyRun run = RunOnPty({"-y", "-j1", (dir_ / "t").string()}, columns, "", "");
    EXPECT_EQ(run.exit_code, 0) << run.screen;
    std::size_t drawn = 0;
    for (std::size_t at = 0; (at = run.screen.find("\r\033[K请等待", at)) != std::string::npos;) {
      at += 4;
      const std::string line = run.screen.substr(at, run.screen.find_first_of("\r\n", at) - at);
      ++drawn;
      EXPECT_LT(gorvane::cli::Columns(line), columns) << line;
    }
    EXPECT_GT(drawn, 0u) << run.screen;
    // Cleared before the summary, which no redraw follows.
    EXPECT_NE(run.screen.find("\r\033[K已清理 "), std::string::npos) << run.screen;
    EXPECT_LT(run.screen.rfind("请等待"), run.screen.find("已清理 "));
  }
}

TEST_F(CommandTest, FailuresEndTheRunOrAreListed) {
  std::vector<fs::path> ro;
  for (const char* d : {"a", "b", "c"})
    for (int f = 0; f < 20; ++f) Write(dir_ / "t" / d / (std::to_string(f) + ".c"), kSource);
  for (const char* p : {"a/5.c", "c/11.c"}) {
    ro.push_back(dir_ / "t" / p);
    fs::permissions(ro.back(), fs::perms::owner_write, fs::perm_options::remove);
  }
  const std::string tree = (dir_ / "t").string();
  const auto denied = [](const fs::path& p) { return p.string() + " 是只读文件。"; };

  Outcome o = Run("-y -j3 " + tree);
  EXPECT_EQ(o.exit_code, 1);
  const bool first = o.err.find(denied(ro[0])) != std::string::npos;
  const bool second = o.err.find(denied(ro[1])) != std::string::npos;
  EXPECT_TRUE(first != second) << o.err;  // exactly one failure is told
  EXPECT_NE(o.out.find("失败: 1 个"), std::string::npos) << o.out;

  o = Run("-y -j3 --keep-going " + tree);
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.err.find(denied(ro[0])), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(denied(ro[1])), std::string::npos) << o.err;
  EXPECT_NE(o.out.find("失败: 2 个"), std::string::npos) << o.out;
  EXPECT_EQ(Read(dir_ / "t" / "b" / "19.c"), Cleaned(kSource));
  EXPECT_EQ(Read(ro[1]), kSource);
}

// Files that nobody may write (a release tree, a checkout that locks its files) are
// checked, diffed and listed as any others: those modes only read. Cleaning them in
// place fails each as read-only, and the rest is cleaned.
TEST_F(CommandTest, ReadOnlyFilesAreReadInEveryMode) {
  const fs::path t = dir_ / "t";
  const std::string a = (t / "a.c").string(), b = (t / "b.c").string();
  struct Row {
    std::string args;
    int exit_code;
    std::string in_out;  // a text stdout must hold
    std::string in_err;  // a text stderr must hold ("" for empty)
  };
  const Row rows[] = {
      {"--check", 1, a + "\n", ""},
      {"--diff", 0, "+int a; \r\n", ""},
      {"--dry-run", 0, "将改变  " + a, ""},
      {"-y --keep-going", 1, "失败: 1 个", a + " 是只读文件。"},
  };
  for (const Row& row : rows) {
    fs::remove_all(t);
    Write(t / "a.c", kSource);
    Write(t / "b.c", kSource);
    fs::permissions(t / "a.c", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Outcome o = Run(row.args + " " + t.string());
    EXPECT_EQ(o.exit_code, row.exit_code) << row.args << "\n" << o.err;
    EXPECT_NE(o.out.find(row.in_out), std::string::npos) << row.args << "\n" << o.out;
    if (row.in_err.empty()) {
      EXPECT_EQ(o.err, "") << row.args;
    } else {
      EXPECT_NE(o.err.find(row.in_err), std::string::npos) << row.args << "\n" << o.err;
    }
    EXPECT_EQ(Read(t / "a.c"), kSource) << row.args;
    EXPECT_TRUE(Temporaries(t).empty()) << row.args;
  }
  EXPECT_EQ(Read(t / "b.c"), Cleaned(kSource));
}

// Under a file-size limit (ulimit -f), a file whose cleaned text outgrows it fails
// alone and stays as it was, without a temporary; the run goes on and says why.
TEST_F(CommandTest, FileSizeLimitFailsTheFileAlone) {
  const fs::path t = dir_ / "t";
  std::string big;
  while (big.size() < 64 * 1024) big += "int value;  // a comment that goes\n";
  Write(t / "big.c", big);
  Write(t / "small.c", kSource);
  const fs::path out = dir_ / ".out", err = dir_ / ".err";
  // 16 blocks of 512 bytes or of 1 KiB, as the shell counts them: far less than big.c.
  const std::string command = "ulimit -f 16 && " + std::string(GORVANE_BIN) + " -y --keep-going " + t.string() +
                              " </dev/null >" + out.string() + " 2>" + err.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Read(err).find((t / "big.c").string() + " 超出了文件大小的限制。"), std::string::npos) << Read(err);
  EXPECT_EQ(Read(t / "big.c"), big);
  EXPECT_EQ(Read(t / "small.c"), Cleaned(kSource));
  EXPECT_TRUE(Temporaries(t).empty());
}

TEST_F(CommandTest, DryRunChangesNothing) {
  Write(dir_ / "t" / "a.c", kSource);
  Write(dir_ / "t" / "s" / "same.c", Cleaned(kSource));
  Write(dir_ / "t" / "s" / "old.bak", "x");
  Write(dir_ / "t" / "wide.c", std::string("a\0b", 3));
  std::map<fs::path, std::pair<std::string, timespec>> before;
  for (auto& e : fs::recursive_directory_iterator(dir_ / "t")) {
    struct stat st;
    ASSERT_EQ(stat(e.path().c_str(), &st), 0);
    before[e.path()] = {e.is_regular_file() ? Read(e.path()) : "", st.st_mtim};
  }
  // Old enough that a rewrite could not keep the same time by chance.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  Outcome o = Run("--dry-run --delete-archives " + (dir_ / "t").string());
  EXPECT_EQ(o.exit_code, 0);
  const std::string a = (dir_ / "t" / "a.c").string();
  EXPECT_NE(o.out.find("将改变  " + a + "  (" + std::to_string(kSource.size()) + " → " +
                       std::to_string(Cleaned(kSource).size()) + " 字节)"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("将删除  " + (dir_ / "t" / "s" / "old.bak").string()), std::string::npos);
  EXPECT_NE(o.out.find("跳过 (含零字节)  " + (dir_ / "t" / "wide.c").string()), std::string::npos);
  EXPECT_EQ(o.out.find("same.c"), std::string::npos);
  EXPECT_NE(o.out.find("将改变 1 个文件, 未改变 1 个, 跳过 1 个"), std::string::npos) << o.out;

  std::size_t seen = 0;
  for (auto& e : fs::recursive_directory_iterator(dir_ / "t")) {
    struct stat st;
    ASSERT_EQ(stat(e.path().c_str(), &st), 0);
    ASSERT_TRUE(before.count(e.path())) << e.path();
    const auto& [bytes, mtime] = before[e.path()];
    if (e.is_regular_file()) {
      EXPECT_EQ(Read(e.path()), bytes) << e.path();
    }
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec) << e.path();
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec) << e.path();
    ++seen;
  }
  EXPECT_EQ(seen, before.size());
}

// Each skipped file is listed with its reason, counted, and left as it was.
TEST_F(CommandTest, SkippedFilesAreListedWithTheirReason) {
  const fs::path one = dir_ / "t" / "one.c", two = dir_ / "t" / "s" / "two.c", wide = dir_ / "t" / "wide.c";
  Write(one, kSource);
  fs::create_directories(two.parent_path());
  fs::create_hard_link(one, two);
  Write(wide, std::string("a\0b", 3));
  for (const char* options : {"--dry-run", "--verbose -y"}) {
    Outcome o = Run(std::string(options) + " " + (dir_ / "t").string());
    EXPECT_EQ(o.exit_code, 0) << options;
    for (const fs::path& p : {one, two})
      EXPECT_NE(o.out.find("跳过 (有多个硬链接)  " + p.string() + "\n"), std::string::npos) << options << o.out;
    EXPECT_NE(o.out.find("跳过 (含零字节)  " + wide.string() + "\n"), std::string::npos) << options << o.out;
    EXPECT_NE(o.out.find("个文件, 未改变 0 个, 跳过 3 个"), std::string::npos) << options << o.out;
    EXPECT_EQ(Read(one), kSource);
    EXPECT_TRUE(fs::equivalent(one, two));
  }
}

// A text that starts with a UTF-16 byte-order mark is no byte text, zero bytes or none
// ("\xFF\xFEint" read as bytes lost 6 of its 10): every mode leaves it as it is and says
// so, a copy gets it byte for byte, and the filter passes it through.
TEST_F(CommandTest, Utf16TextsAreLeftAsTheyAre) {
  const std::map<std::string, std::string> texts = {
      {"le.c", "\xFF\xFEint a; // c\n"},
      {"be.c", "\xFE\xFF/* \xD6\xD0 */ int b;\r\n"},
      {"wide.c", std::string("\xFF\xFEi\0n\0t\0 \0/\0/\0\n\0", 16)},
  };
  for (const auto& [name, text] : texts) Write(dir_ / "t" / name, text);
  const std::string copy = "--output " + (dir_ / "copy").string() + " --verbose";
  struct Row {
    std::string options;
    bool listed;  // each file named with the reason
    bool summed;  // and counted in the summary
  };
  const Row rows[] = {
      {"-y", false, true},      {"-y --verbose", true, true}, {"--dry-run", true, true},
      {"--check", true, false}, {"--diff", false, false},     {copy, true, true},
  };
  for (const Row& row : rows) {
    const Outcome o = Run(row.options + " " + (dir_ / "t").string());
    EXPECT_EQ(o.exit_code, 0) << row.options << o.out << o.err;
    if (row.options == "--diff") {
      EXPECT_EQ(o.out, "");
    }
    for (const auto& [name, text] : texts) {
      const std::string listing = "跳过 (UTF-16 文本)  " + (dir_ / "t" / name).string() + "\n";
      EXPECT_EQ(o.out.find(listing) != std::string::npos, row.listed) << row.options << o.out;
      EXPECT_EQ(Read(dir_ / "t" / name), text) << row.options;
      if (row.options == copy) {
        EXPECT_EQ(Read(dir_ / "copy" / name), text);
      }
    }
    EXPECT_EQ(o.out.find("跳过 3 个") != std::string::npos, row.summed) << row.options << o.out;
  }
  for (const auto& [name, text] : texts) {
    const Outcome o = Run("-", &text);
    EXPECT_EQ(o.exit_code, 0) << name;
    EXPECT_EQ(o.out, text) << name;
  }
}

// A tree large enough that a run takes a while: its files' texts by path.
std::map<fs::path, std::string> MakeLargeTree(const fs::path& root, std::mt19937& rng) {
  std::map<fs::path, std::string> original;
  std::string big;
  while (big.size() < (3u << 20)) big += kSource;
  for (int d = 0; d < 8; ++d) {
    for (int f = 0; f < 60; ++f) {
      std::string text;
      const int lines = 50 + static_cast<int>(rng() % 400);
      for (int i = 0; i < lines; ++i) text += "x = " + std::to_string(i) + "; // note\n\tcall(x); /* b */\n";
      original[root / std::to_string(d) / (std::to_string(f) + ".c")] = text;
    }
    original[root / std::to_string(d) / "big.cpp"] = big;
  }
  for (const auto& [p, text] : original) Write(p, text);
  return original;
}

// Starts the command on `tree` with stdout and stderr to files beside it.
pid_t Start(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
  fs::remove(out);  // so that AwaitStart sees this run's output
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open("/dev/null", O_RDONLY), 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ExecCommand(args);
  }
  return pid;
}

// Waits until the command has written to `out`: its handlers are in place by then.
void AwaitStart(const std::string& out) {
  struct stat st {};
  while (stat(out.c_str(), &st) != 0 || st.st_size == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Each stopping signal at several moments of a large run: the run starts no new
// file, says it was interrupted, exits 128 + N, and leaves every file whole and no
// temporary behind.
TEST_F(CommandTest, SignalsStopTheRunCleanly) {
  std::mt19937 rng(99);
  const auto original = MakeLargeTree(dir_ / "t", rng);
  const std::string tree = (dir_ / "t").string(), out = PathOf("out.txt"), err = PathOf("err.txt");
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  const int delays_ms[] = {0, 20, 80, 200};
  bool some_left = false;
  for (int sig : signals) {
    for (int delay : delays_ms) {
      for (const auto& [p, text] : original) Write(p, text);
      const pid_t pid = Start({"--yes", "--verbose", "-j4", tree}, out, err);
      AwaitStart(out);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      kill(pid, sig);
      const int code = ExitCodeOf(pid);
      if (code != 0) {  // 0: the run ended before the signal came, and cleaned everything
        EXPECT_EQ(code, 128 + sig) << sig << " after " << delay << " ms\n" << Slurp(err);
        EXPECT_NE(Slurp(out).find("已中断"), std::string::npos) << sig << " after " << delay << " ms";
      }
      EXPECT_EQ(Temporaries(dir_ / "t"), std::vector<fs::path>{}) << sig << " after " << delay << " ms";
      std::size_t cleaned = 0;
      for (const auto& [p, text] : original) {
        const std::string now = Read(p);
        ASSERT_TRUE(now == text || now == Cleaned(text)) << p << " is neither original nor cleaned";
        cleaned += now != text;
        if (code == 0) {
          EXPECT_EQ(now, Cleaned(text)) << p;
        }
      }
      some_left = some_left || cleaned < original.size();
    }
  }
  EXPECT_TRUE(some_left) << "no run stopped before its end";
}

// A second Ctrl-C ends at once; files stay whole, and the next run finishes the job
// and removes what the first left.
TEST_F(CommandTest, SecondInterruptEndsAtOnce) {
  std::mt19937 rng(5);
  const auto original = MakeLargeTree(dir_ / "t", rng);
  const std::string tree = (dir_ / "t").string(), out = PathOf("out.txt"), err = PathOf("err.txt");
  bool some_interrupted = false;
  for (int delay : {0, 60, 250}) {
    for (const auto& [p, text] : original) Write(p, text);
    const pid_t pid = Start({"--yes", "--verbose", "-j4", tree}, out, err);
    AwaitStart(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // two signals, not one merged
    kill(pid, SIGINT);
    const int code = ExitCodeOf(pid);
    if (code != 0) {  // 0: done before the signals came
      EXPECT_EQ(code, 130) << "after " << delay << " ms";
    }
    some_interrupted = some_interrupted || code == 130;
    for (const auto& [p, text] : original) {
      const std::string now = Read(p);
      ASSERT_TRUE(now == text || now == Cleaned(text)) << p;
      if (code == 0) {
        EXPECT_EQ(now, Cleaned(text)) << p;
      }
    }
  }
  EXPECT_TRUE(some_interrupted) << "every run ended before its interrupts";
  Outcome o = Run("--yes --quiet " + tree);
  EXPECT_EQ(o.exit_code, 0) << o.err;
  for (const auto& [p, text] : original) EXPECT_EQ(Read(p), Cleaned(text)) << p;
  EXPECT_EQ(Temporaries(dir_ / "t"), std::vector<fs::path>{});
}

// What the walk leaves or cannot list is told, and a folder it could not list makes
// the run a failure although every file it reached was cleaned.
TEST_F(CommandTest, SkippedEntriesAndUnlistedFoldersAreTold) {
  const fs::path t = dir_ / "t";
  Write(t / "a.c", kSource);
  Write(dir_ / "outside" / "o.c", kSource);
  fs::create_directory_symlink(dir_ / "outside", t / "out");
  ASSERT_EQ(mkfifo((t / "pipe.c").c_str(), 0644), 0);
  // A folder nested deeper below the walked one than the system's longest path: a
  // failure for root too.
  const fs::path deep = gorvane::testing::MakeDeepFolders(t, 20);
  const fs::path first = t / *deep.lexically_relative(t).begin();

  for (const char* mode : {"--dry-run ", "--verbose -y "}) {
    Outcome o = Run(mode + t.string());
    EXPECT_EQ(o.exit_code, 1) << mode;
    EXPECT_NE(o.out.find("跳过 (符号链接)  " + (t / "out").string() + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("跳过 (不是普通文件)  " + (t / "pipe.c").string() + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(" 的路径太长, 系统无法处理。"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(first.string()), std::string::npos);
    EXPECT_NE(o.out.find("失败: 1 个"), std::string::npos) << o.out;
  }
  EXPECT_EQ(Read(t / "a.c"), Cleaned(kSource));
  EXPECT_EQ(Read(dir_ / "outside" / "o.c"), kSource);
}

// --ext adds suffixes; --exclude leaves out what it matches at any depth, and an
// excluded folder is not entered (a FIFO inside would be told as skipped); nor is a
// version-control folder. A verbose dry run says why each entry was left.
TEST_F(CommandTest, ChoosingTheFiles) {
  const fs::path t = dir_ / "t";
  const char* cleaned[] = {"a.cc", "b.CXX", "c.c", "sub/keep.c"};
  const char* left[] = {"gen/d.c", "sub/gen/e.c", "sub/x.c.tmp.c", ".git/h.c", ".hg/h.c", ".svn/h.c", "notes.txt"};
  for (const char* name : cleaned) Write(t / name, kSource);
  for (const char* name : left) Write(t / name, kSource);
  for (const char* folder : {"gen", ".git"}) ASSERT_EQ(mkfifo((t / folder / "pipe.c").c_str(), 0644), 0);
  const std::string args = "--ext cc,.cxx --exclude gen --exclude '/sub/*.tmp.c' ";

  Outcome o = Run("--dry-run --verbose " + args + t.string());
  EXPECT_EQ(o.exit_code, 0) << o.err;
  for (const auto& [reason, name] : {std::pair{"--exclude 排除", "gen"},
                                     {"--exclude 排除", "sub/gen"},
                                     {"--exclude 排除", "sub/x.c.tmp.c"},
                                     {"版本控制文件夹", ".git"},
                                     {"版本控制文件夹", ".hg"},
                                     {"版本控制文件夹", ".svn"},
                                     {"后缀不在处理之列", "notes.txt"}}) {
    EXPECT_NE(o.out.find(std::string("跳过 (") + reason + ")  " + (t / name).string() + "\n"), std::string::npos)
        << name << "\n"
        << o.out;
  }
  EXPECT_EQ(o.out.find("不是普通文件"), std::string::npos) << o.out;

  o = Run("-y " + args + t.string());
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_NE(o.out.find("已清理 4 个文件"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("跳过 ("), std::string::npos) << o.out;  // told only when asked
  for (const char* name : cleaned) EXPECT_EQ(Read(t / name), Cleaned(kSource)) << name;
  for (const char* name : left) EXPECT_EQ(Read(t / name), kSource) << name;

  for (const char* bad : {"--ext ''", "--ext cc,,hh", "--ext cc/x", "--exclude ''", "--check -", "--diff -"}) {
    o = Run(std::string(bad) + " " + t.string());
    EXPECT_EQ(o.exit_code, 2) << bad;
    EXPECT_NE(o.err.find("用法错误"), std::string::npos) << bad << o.err;
  }
}

// --check changes nothing, names each file that would change or go, and answers as
// diff and cmp do: 0 nothing would change, 1 something would, 2 something failed.
TEST_F(CommandTest, CheckExitsOneWhenSomethingWouldChangeAndTwoWhenSomethingFailed) {
  const fs::path t = dir_ / "t";
  struct Row {
    std::map<std::string, std::string> files;
    std::string args;
    int exit_code;
    std::vector<std::string> listed;
    std::string err;  // a text stderr holds; "" for none
  };
  const std::string clean = Cleaned(kSource), missing = (t / "gone.c").string();
  const Row rows[] = {
      {{{"a.c", clean}, {"b.bak", "x"}}, "", 0, {}, ""},
      {{{"a.c", kSource}, {"s/b.c", clean}}, "", 1, {"a.c"}, ""},
      {{{"a.c", clean}, {"b.bak", "x"}}, "--delete-archives", 1, {"b.bak"}, ""},
      {{{"a.c", kSource}}, "--quiet", 1, {}, ""},
      {{{"a.cc", kSource}}, "", 0, {}, ""},
      {{{"a.cc", kSource}}, "--ext cc", 1, {"a.cc"}, ""},
      // A broken checkout is not a dirty one, whatever else would change.
      {{{"a.c", clean}}, missing, 2, {}, "没有找到 " + missing},
      {{{"a.c", kSource}}, "--keep-going " + missing, 2, {"a.c"}, "没有找到 " + missing},
      {{{"a.c", kSource}}, "--bogus", 2, {}, "无法识别的参数: --bogus"},
  };
  for (const Row& row : rows) {
    fs::remove_all(t);
    for (const auto& [name, text] : row.files) Write(t / name, text);
    Outcome o = Run("--check " + row.args + " " + t.string());
    EXPECT_EQ(o.exit_code, row.exit_code) << row.args;
    std::string listing;
    for (const std::string& name : row.listed) listing += (t / name).string() + "\n";
    EXPECT_EQ(o.out, listing) << row.args;
    if (row.err.empty()) {
      EXPECT_EQ(o.err, "") << row.args;
    } else {
      EXPECT_NE(o.err.find(row.err), std::string::npos) << row.args << "\n" << o.err;
    }
    for (const auto& [name, text] : row.files) EXPECT_EQ(Read(t / name), text) << name;
  }
}

// A limit of open files that leaves room for one file (with its temporary's folder)
// and one folder besides what the command holds from its start (the copy also holds
// its mark of an unfinished copy), the walked folder (and the copy's) held open, and
// a folder looked up for a moment by each of the walker, the caller and one worker,
// fails no file, whatever --jobs is; nor does a wider one.
TEST_F(CommandTest, NoFileFailsUnderALowLimitOfOpenFiles) {
  const fs::path t = dir_ / "t", out = dir_ / "out";
  std::vector<std::string> names;
  for (int d = 0; d < 2; ++d)
    for (int f = 0; f < 44; ++f) names.push_back("d" + std::to_string(d) + "/" + std::to_string(f) + ".c");
  std::string deep;
  for (int level = 0; level < 12; ++level) names.push_back((deep += "l" + std::to_string(level) + "/") + "x.c");
  struct Row {
    const char* mode;
    int limit;
    const char* jobs;
    int exit_code;
  };
  const Row rows[] = {{"", 11, "-j8", 0},        {"", 16, "-j8", 0},         {"--check", 11, "-j8", 1},
                      {"--check", 16, "-j1", 1}, {"--output", 14, "-j1", 0}, {"--output", 14, "-j8", 0},
                      {"--output", 16, "-j8", 0}};
  for (const Row& row : rows) {
    const std::string mode = row.mode;
    SCOPED_TRACE(mode + " " + row.jobs + " under " + std::to_string(row.limit));
    fs::remove_all(t);
    fs::remove_all(out);
    for (const std::string& name : names) Write(t / name, kSource);
    std::vector<std::string> args = {GORVANE_BIN, row.jobs, t.string()};
    if (mode == "--output") args.insert(args.begin() + 1, {"--output", out.string()});
    if (mode == "--check") args.insert(args.begin() + 1, "--check");
    const std::string out_path = (dir_ / ".out").string(), err_path = (dir_ / ".err").string();
    const pid_t pid = gorvane::testing::RunInChild([&] {
      // The command holds only its standard streams, whatever this process holds.
      const int in = open("/dev/null", O_RDONLY), o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) return 126;
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      const rlimit limit{static_cast<rlim_t>(row.limit + gorvane::testing::kRuntimeFiles),
                         static_cast<rlim_t>(row.limit + gorvane::testing::kRuntimeFiles)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 126;
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      return 127;
    });
    ASSERT_GE(pid, 0);
    EXPECT_EQ(ExitCodeOf(pid), row.exit_code) << Read(dir_ / ".err");
    EXPECT_EQ(Read(dir_ / ".err"), "");
    const std::string listing = Read(dir_ / ".out");
    for (const std::string& name : names) {
      if (mode == "--check") {
        EXPECT_NE(listing.find((t / name).string() + "\n"), std::string::npos) << name;
        EXPECT_EQ(Read(t / name), kSource) << name;
      } else {
        EXPECT_EQ(Read((mode == "--output" ? out : t) / name), Cleaned(kSource)) << name;
      }
    }
    EXPECT_TRUE(Temporaries(dir_).empty());
  }
}

std::map<std::string, std::string> TreeBytes(const fs::path& top) {
  std::map<std::string, std::string> files;
  for (auto& e : fs::recursive_directory_iterator(top)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), top).string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The diff, applied by GNU patch or by git to a copy of the tree, gives exactly what
// the in-place run gives: line ends, double-byte text, last lines without an end,
// files cleaned down to nothing, deleted archives and names that need quoting
// included, whether the tree was named from the folder that holds it, from beside it
// or by its full path.
TEST_F(CommandTest, DiffAppliedToACopyGivesTheInPlaceResult) {
  std::string big;  // more changed lines than the shortest-edit search takes on
  for (int i = 0; i < 3000; ++i) big += "int v" + std::to_string(i) + "; // " + std::to_string(i) + "\n";
  const std::map<std::string, std::string> tree = {
      {"crlf.c", "int a; // one\r\n\r\n\tint b; /* two */\r\n\r\n/* three\r\n */ int c;\r\n"},
      {"gbk/g.c", "char* s = \"\xD5\x5C\"; // \xD6\xD0\xCE\xC4\xD7\xA2\xCA\xCD\n\n  int x;   \t/* \xB6\xE0 */\n"},
      {"utf8.cpp", "// 中文注释\nint 变量 = 1;  // 尾注\n/* 块 */\n"},
      {"last.c", "int a;\n// no end"},
      {"gone.c", "/* all */"},
      {"same.c", "int ok;\n"},
      {"wide.c", std::string("a\0b // c\n", 9)},
      {"h/x.hpp", "int h; // h\n"},
      {"m.cc", "int m; // m\n"},
      {"big.c", big},
      {"old.bak", "backup\r\n"},
      {"empty.bak", ""},
      {"a.rar", std::string("Rar!\x1a\x07\0\xcf\x90s\r\n\0\xff", 14)},
      {"with space.c", "int s; // s\n"},
      {"tab\tx.c", "int t; // t\n"},
      {"nl\nx.c", "int n; // n\n"},
      {"q\"x.c", "int q; // q\n"},
      {"back\\x.c", "int b; // b\n"},
      {"中文 目录/注释.c", "int z; // 中文\n"},
      {"gone space.bak", "x\n"},
  };
  const std::string all = "--block-comments --blank-lines --extra-spaces --delete-archives --headers --ext cc";
  struct Run {
    const char* options;
    std::string from;  // the folder the command runs in, below the scratch folder
    std::string path;  // the tree as named there
  };
  const Run runs[] = {
      {"--delete-archives", ".", "src"},
      {all.c_str(), ".", "./src/"},
      {"--delete-archives", "w", "../src"},
      {"--delete-archives", "w", (dir_ / "src").string()},
  };
  for (const Run& run : runs) {
    const char* options = run.options;
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "w");
    for (const auto& [name, text] : tree) Write(dir_ / "src" / name, text);
    const std::string in_dir = "cd '" + dir_.string() + "' && ";
    ASSERT_EQ(std::system((in_dir + "cp -a src p && cp -a src g").c_str()), 0);
    ASSERT_EQ(std::system((in_dir + "cd " + run.from + " && " + GORVANE_BIN + " --diff " + options + " '" + run.path +
                           "' >'" + PathOf("d.patch") + "' 2>'" + PathOf("d.err") + "'")
                              .c_str()),
              0);
    EXPECT_EQ(Read(dir_ / "d.err"), "") << options;
    EXPECT_EQ(TreeBytes(dir_ / "src"), tree) << "--diff changed the tree";
    EXPECT_EQ(Read(dir_ / "d.patch").find("wide.c"), std::string::npos);

    ASSERT_EQ(std::system((in_dir + "mkdir pa && mv p pa/src && cd pa && patch -p1 -s <../d.patch").c_str()), 0);
    ASSERT_EQ(
        std::system(
            (in_dir + "mkdir ga && mv g ga/src && cd ga && git init -q && git apply --whitespace=nowarn ../d.patch")
                .c_str()),
        0);
    ASSERT_EQ(std::system((in_dir + GORVANE_BIN + " -y --quiet " + options + " src").c_str()), 0);
    const auto in_place = TreeBytes(dir_ / "src");
    EXPECT_NE(in_place, tree);
    EXPECT_EQ(TreeBytes(dir_ / "pa" / "src"), in_place) << options << " " << run.path;
    EXPECT_EQ(TreeBytes(dir_ / "ga" / "src"), in_place) << options << " " << run.path;
  }
}

// Neither git nor patch writes through a symbolic link: a PATH that is one, or leads
// through one, is named in the diff by the file it leads to, so that the diff applies
// to a copy of the folder, links and all.
TEST_F(CommandTest, DiffOfALinkNamesWhereItLeads) {
  struct Row {
    const char* from;  // the folder the command runs in, below the scratch folder
    const char* path;
    const char* name;  // the name in the diff
  };
  const Row rows[] = {
      {".", "lsrc", "src/a.c"}, {".", "lsrc/", "src/a.c"},   {".", "la.c", "src/a.c"},    {".", "lsrc/a.c", "src/a.c"},
      {"w", "lout", "src/a.c"}, {"w", "../lsrc", "src/a.c"}, {".", "src/lin", "src/a.c"}, {"src", "../la.c", "a.c"},
  };
  const fs::path top = dir_ / "t", copy = dir_ / "copy";
  const std::string patch = PathOf("d.patch");
  for (const Row& row : rows) {
    fs::remove_all(top);
    fs::remove_all(copy);
    Write(top / "src" / "a.c", kSource);
    fs::create_directories(top / "w");
    fs::create_directory_symlink("src", top / "lsrc");
    fs::create_symlink("src/a.c", top / "la.c");
    fs::create_directory_symlink("../src", top / "w" / "lout");
    fs::create_directory_symlink(".", top / "src" / "lin");
    ASSERT_EQ(std::system(("cp -a '" + top.string() + "' '" + copy.string() + "'").c_str()), 0);
    ASSERT_EQ(std::system(("cd '" + (top / row.from).string() + "' && " + GORVANE_BIN + " --diff " + row.path + " >'" +
                           patch + "'")
                              .c_str()),
              0);
    const std::string diff = Read(patch);
    EXPECT_NE(diff.find(std::string("--- a/") + row.name + "\n"), std::string::npos) << row.path << "\n" << diff;
    // A name from the folder holding the tree applies beside the tree.
    const fs::path apply_in = row.name == std::string("a.c") ? copy / "src" : copy;
    EXPECT_EQ(
        std::system(
            ("cd '" + apply_in.string() + "' && git init -q && git apply --whitespace=nowarn '" + patch + "'").c_str()),
        0)
        << row.path << "\n"
        << diff;
    EXPECT_EQ(Read(copy / "src" / "a.c"), Cleaned(kSource)) << row.path;
  }
}

// SIGKILL at random moments: every file is its original or its cleaned form, never
// anything between, and a last run finishes the job and leaves no temporary.
TEST_F(CommandTest, KilledRunsLeaveWholeFiles) {
  std::mt19937 rng(12345);
  const auto original = MakeLargeTree(dir_ / "t", rng);
  const auto whole = [&](bool all_cleaned) {
    for (const auto& [p, text] : original) {
      const std::string now = Read(p);
      if (all_cleaned) {
        ASSERT_EQ(now, Cleaned(text)) << p;
      } else {
        ASSERT_TRUE(now == text || now == Cleaned(text)) << p << " is neither original nor cleaned";
      }
    }
  };

  const std::string bin = GORVANE_BIN, tree = (dir_ / "t").string();
  // From before the first file is in place to late in the run (the tree was just
  // written, so the first sync takes the longest).
  const int delays_ms[] = {3, 15, 40, 80, 150, 250, 400, 600, 900};
  for (int delay : delays_ms) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(bin.c_str(), bin.c_str(), "--yes", "--quiet", "-j4", tree.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay + rng() % (delay + 1)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    whole(false);
  }
  Outcome o = Run("--yes --quiet " + tree);
  EXPECT_EQ(o.exit_code, 0) << o.err;
  whole(true);
  for (auto& e : fs::recursive_directory_iterator(dir_ / "t"))
    EXPECT_EQ(e.path().filename().string().find(".gorvane-"), std::string::npos) << e.path();
}

// What a listing of a tree shows of each entry: its permission bits and a file's
// bytes or a link's text; with `times`, a file's modification time too.
std::map<std::string, std::string> TreeState(const fs::path& top, bool times = false) {
  std::map<std::string, std::string> state;
  for (auto& e : fs::recursive_directory_iterator(top)) {
    struct stat st {};
    if (lstat(e.path().c_str(), &st) != 0) ADD_FAILURE() << e.path();
    std::string what = std::to_string(st.st_mode & 07777);
    if (S_ISLNK(st.st_mode)) {
      what += " link " + fs::read_symlink(e.path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      what += " folder";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      what += " file " + std::string(std::istreambuf_iterator<char>(in), {});
      if (times) what += " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    state[fs::relative(e.path(), top).string()] = what;
  }
  return state;
}

// A copy equals, entry for entry, a copy of the source cleaned in place with the same
// options, less what the walk never enters or was told to leave out. Files keep their
// times, cleaned ones too, and the source is left exactly as it was.
TEST_F(CommandTest, CleanCopyEqualsACopyCleanedInPlace) {
  const fs::path src = dir_ / "src";
  const std::map<std::string, std::string> tree = {
      {"crlf.c", "int a; // one\r\n\r\n\tint b; /* two */\r\n"},
      {"gbk/g.c", "char* s = \"\xD5\x5C\"; // \xD6\xD0\xCE\xC4\n  int x;   \t/* \xB6\xE0 */\n"},
      {"utf8.cpp", "// 中文注释\nint 变量 = 1;  // 尾注\n"},
      {"h/x.hpp", "int h; // h\n"},
      {"m.cc", "int m; // m\n"},
      {"same.c", "int ok;\n"},
      {"wide.c", std::string("a\0b // c\n", 9)},
      {"ro.c", "int r; // read-only source\n"},
      {"tool.sh", "#!/bin/sh\necho // not a comment\n"},
      {"old.bak", "backup\n"},
      {"gen/gen.c", "int g; // generated\n"},
      {".git/config", "// git's own\n"},
  };
  for (const auto& [name, text] : tree) Write(src / name, text);
  fs::create_directories(src / "empty");
  fs::permissions(src / "tool.sh", fs::perms(0755));
  fs::permissions(src / "ro.c", fs::perms(0444));
  fs::create_symlink("crlf.c", src / "link.c");
  fs::create_symlink("gbk", src / "folder-link");
  fs::create_symlink("nowhere", src / "dangling");
  fs::last_write_time(src / "crlf.c", fs::file_time_type(std::chrono::hours(24 * 365 * 30)));
  const auto before = TreeState(src, true);

  const std::string in_dir = "cd '" + dir_.string() + "' && ";
  for (const char* options : {"", "--block-comments --blank-lines --extra-spaces --headers --ext cc --delete-archives",
                              "-j1 --exclude gen --exclude '*.sh'"}) {
    fs::remove_all(dir_ / "ref");
    fs::remove_all(dir_ / "out");
    // The reference: the source copied, then cleaned in place (a read-only file for a moment writable).
    ASSERT_EQ(std::system((in_dir + "cp -a src ref && chmod u+w ref/ro.c").c_str()), 0);
    ASSERT_EQ(std::system((in_dir + GORVANE_BIN + " -y --quiet " + options + " ref && chmod 444 ref/ro.c").c_str()), 0);
    fs::remove_all(dir_ / "ref" / ".git");
    if (std::string(options).find("--exclude") != std::string::npos) {
      fs::remove_all(dir_ / "ref" / "gen");
      fs::remove(dir_ / "ref" / "tool.sh");
    }

    Outcome o = Run(std::string("--quiet ") + options + " --output " + (dir_ / "out").string() + " " + src.string());
    EXPECT_EQ(o.exit_code, 0) << options << o.err;
    EXPECT_EQ(TreeState(dir_ / "out"), TreeState(dir_ / "ref")) << options;
    EXPECT_EQ(TreeState(src, true), before) << options;
    for (const auto& [name, text] : tree) {
      const fs::path copy = dir_ / "out" / name;
      if (fs::exists(copy)) {
        EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(src / name)) << name;
      }
    }
  }
}

// What `cp -a` keeps of each entry, as `find -printf '%M %n %T@ %s'` shows it: its
// type and mode bits, its number of names, its time and, but for a cleaned source,
// its size. The top folder is "".
std::map<std::string, std::string> Attributes(const fs::path& top) {
  std::map<std::string, std::string> listing;
  const auto add = [&](const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) ADD_FAILURE() << path;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_nlink) + " " +
                       std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    if (path.extension() != ".c") what += " " + std::to_string(st.st_size);
    listing[path == top ? "" : fs::relative(path, top).string()] = what;
  };
  add(top);
  for (auto& e : fs::recursive_directory_iterator(top)) add(e.path());
  return listing;
}

// A copy keeps what `cp -a` keeps: folders' modes (private, set-group-ID, sticky, one
// that forbids writing) and times, symbolic links' times, hard links as links and
// holes as holes. Only two
// names of one file of which one is cleaned and one is not become two files.
TEST_F(CommandTest, CopyKeepsWhatCpAKeeps) {
  const fs::path src = dir_ / "src", out = dir_ / "out", ref = dir_ / "ref";
  Write(src / "private" / "a.c", kSource);
  Write(src / "group" / "g.txt", "shared\n");
  Write(src / "sticky" / "s.txt", "tmp\n");
  Write(src / "fixed" / "deep" / "f.c", kSource);
  Write(src / "h1.c", kSource);
  Write(src / "t1.txt", "text\n");
  Write(src / "mixed.c", kSource);
  fs::create_hard_link(src / "h1.c", src / "private" / "h2.c");
  fs::create_hard_link(src / "t1.txt", src / "group" / "t2.txt");
  fs::create_hard_link(src / "mixed.c", src / "mixed.txt");
  fs::create_symlink("t1.txt", src / "link.txt");
  fs::create_directory_symlink("group", src / "fixed" / "to_group");
  constexpr off_t kSparse = 64 << 20;
  {
    std::ofstream sparse(src / "sparse.bin", std::ios::binary);
    sparse.seekp(kSparse / 2);
    sparse << "data";
  }
  fs::resize_file(src / "sparse.bin", kSparse);
  const std::pair<const char*, int> modes[] = {{"private", 0700},    {"group", 02775}, {"sticky", 01777},
                                               {"fixed/deep", 0500}, {"fixed", 0555},  {"", 0750}};
  for (const auto& [folder, mode] : modes) ASSERT_EQ(chmod((src / folder).c_str(), mode), 0) << folder;
  ASSERT_EQ(std::system(("touch -h -d '2001-02-03 04:05:06.123456789' $(find '" + src.string() + "' -depth)").c_str()),
            0);
  ASSERT_EQ(std::system(("cp -a '" + src.string() + "' '" + ref.string() + "'").c_str()), 0);

  Outcome o = Run("--quiet --output " + out.string() + " " + src.string());
  EXPECT_EQ(o.exit_code, 0) << o.err;
  auto expected = Attributes(ref), copied = Attributes(out);
  for (const char* name : {"mixed.c", "mixed.txt"}) {
    EXPECT_EQ(expected.erase(name) + copied.erase(name), 2u) << name;
  }
  EXPECT_EQ(copied, expected);
  EXPECT_EQ(Read(out / "private" / "h2.c"), Cleaned(kSource));
  EXPECT_TRUE(fs::equivalent(out / "h1.c", out / "private" / "h2.c"));
  EXPECT_TRUE(fs::equivalent(out / "t1.txt", out / "group" / "t2.txt"));
  EXPECT_EQ(Read(out / "mixed.c"), Cleaned(kSource));
  EXPECT_EQ(Read(out / "mixed.txt"), kSource);

  struct stat original {
  }, copy{};
  ASSERT_EQ(stat((src / "sparse.bin").c_str(), &original), 0);
  ASSERT_EQ(stat((out / "sparse.bin").c_str(), &copy), 0);
  if (original.st_blocks * 512 >= kSparse) {
    std::printf("[   NOTE   ] the scratch file system keeps no holes; the copy's holes are not checked\n");
  } else {
    EXPECT_LE(copy.st_blocks, original.st_blocks);
  }
}

// A fifo (or anything else the copy cannot hold) fails the run, and leaves the copy
// marked unfinished; the same command finishes it once the cause is gone. A single
// file is written cleaned to the name given.
TEST_F(CommandTest, WhatIsNotCopiedFailsTheRunAndTheSameCommandFinishes) {
  const fs::path src = dir_ / "src", out = dir_ / "out";
  Write(src / "a.c", kSource);
  ASSERT_EQ(mkfifo((src / "pipe").c_str(), 0644), 0);
  const std::string command = "--output " + out.string() + " " + src.string();
  Outcome o = Run(command);
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.err.find("未复制: " + (src / "pipe").string()), std::string::npos) << o.err;
  // Running it again alone would fail the same way.
  EXPECT_NE(o.err.find("副本尚未完成: 失败的内容不在其中。排除原因后"), std::string::npos) << o.err;
  EXPECT_EQ(Read(out / "a.c"), Cleaned(kSource));

  // Meanwhile another run on the same copy finds it taken (here by a lock on its
  // marker, as a live run holds it), touches nothing and says so.
  {
    const auto unfinished = TreeState(out, true);
    const int held = open((out / ".gorvane-copy-unfinished").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    o = Run(command);
    close(held);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.err, "另一个运行正在写入该副本, 本次运行不予改动: " + out.string() + "\n");
    EXPECT_EQ(TreeState(out, true), unfinished);
  }

  fs::remove(src / "pipe");
  o = Run(command);
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(TreeBytes(out), (std::map<std::string, std::string>{{"a.c", Cleaned(kSource)}}));

  // What a killed copy of a single file left beside its target goes, with a name too
  // long to stand in its temporary's name too.
  for (const std::string& name : {std::string("one.c"), std::string(150, 'n') + ".c"}) {
    const fs::path target = dir_ / name;
    Write(gorvane::TempPathFor(target.string()), "left by a killed copy");
    o = Run("--output " + target.string() + " " + (src / "a.c").string());
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(Read(target), Cleaned(kSource));
    EXPECT_EQ(Temporaries(dir_), std::vector<fs::path>{}) << name.size();
  }

  // A file goes into the folder named, with or without a separator after it, as `cp
  // FILE DIR` puts it there.
  const fs::path into = dir_ / "into";
  for (const std::string& named : {into.string() + "/", into.string()}) {
    fs::remove_all(into);
    fs::create_directories(into);
    o = Run("--output " + named + " " + (src / "a.c").string());
    EXPECT_EQ(o.exit_code, 0) << named << o.err;
    EXPECT_EQ(TreeBytes(into), (std::map<std::string, std::string>{{"a.c", Cleaned(kSource)}})) << named;
  }
}

// Two runs started at once on one new DIR: one writes the whole copy, the other finds
// it taken (or finished) and exits 2, however their steps interleave.
TEST_F(CommandTest, TwoRunsOnOneCopy) {
  const fs::path src = dir_ / "src", out = dir_ / "out";
  std::map<std::string, std::string> cleaned;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "f" + std::to_string(i) + ".c";
    Write(src / name, kSource);
    cleaned[name] = Cleaned(kSource);
  }
  const std::vector<std::string> args = {"--quiet", "--output", out.string(), src.string()};
  for (int round = 0; round < 10; ++round) {
    fs::remove_all(out);
    const pid_t one = Start(args, PathOf("1.out"), PathOf("1.err"));
    const pid_t two = Start(args, PathOf("2.out"), PathOf("2.err"));
    const std::multiset<int> codes = {ExitCodeOf(one), ExitCodeOf(two)};
    EXPECT_EQ(codes, (std::multiset<int>{0, 2})) << Read(dir_ / "1.err") << Read(dir_ / "2.err");
    EXPECT_EQ(TreeBytes(out), cleaned);
    EXPECT_EQ(Temporaries(out), std::vector<fs::path>{});
  }
}

// Wherever the copy could overwrite something of the user's, or the source itself,
// nothing is written and the run is refused as a usage error.
TEST_F(CommandTest, CopyRefusals) {
  const fs::path src = dir_ / "src", out = dir_ / "out";
  Write(src / "a.c", kSource);
  Write(src / "sub" / "b.c", kSource);
  Write(dir_ / "other" / "c.c", kSource);
  ASSERT_EQ(mkfifo((dir_ / "other" / "pipe").c_str(), 0644), 0);
  struct Row {
    const char* name;
    std::function<void()> setup;
    std::string args;
    const char* says;
  };
  const std::string s = src.string(), o = out.string();
  const Row rows[] = {
      {"not empty", [&] { Write(out / "mine.txt", "mine"); }, "--output " + o + " " + s, "不是空文件夹"},
      {"a file", [&] { Write(out, "mine"); }, "--output " + o + " " + s, "不是文件夹"},
      {"inside the source", [] {}, "--output " + s + "/sub/out " + s, "互相包含"},
      {"the source", [] {}, "--output " + s + "/ " + s, "互相包含"},
      {"holding the source", [] {}, "--output " + dir_.string() + " " + s, "互相包含"},
      {"through a link", [&] { fs::create_symlink(src / "sub", out); }, "--output " + o + " " + s, "互相包含"},
      // An unfinished copy (the fifo fails it) of another folder, or made with other options.
      {"another source", [&] { Run("--output " + o + " " + (dir_ / "other").string()); }, "--output " + o + " " + s,
       "另一个未完成的副本"},
      {"other options", [&] { Run("--output " + o + " " + (dir_ / "other").string()); },
       "--headers --output " + o + " " + (dir_ / "other").string(), "另一个未完成的副本"},
      {"an existing file", [&] { Write(out, "mine"); }, "--output " + o + " " + s + "/a.c", "已存在"},
      {"a file in the folder", [&] { Write(out / "a.c", "mine"); }, "--output " + o + "/ " + s + "/a.c", "已存在"},
      {"into no folder", [] {}, "--output " + o + "/ " + s + "/a.c", "上级文件夹不存在"},
      {"no parent", [] {}, "--output " + o + "/x/y " + s, "上级文件夹不存在"},
      {"two paths", [] {}, "--output " + o + " " + s + " " + s, "只能用于一个"},
      {"stdin", [] {}, "--output " + o + " -", "只能用于一个"},
      {"dry run", [] {}, "--dry-run --output " + o + " " + s, "不能与"},
      {"followed links", [] {}, "--follow-links --output " + o + " " + s, "不能与"},
  };
  const auto source = TreeState(src, true);
  for (const Row& row : rows) {
    std::error_code ec;
    fs::remove_all(out, ec);
    row.setup();
    const auto there = fs::exists(fs::symlink_status(out)) && fs::is_directory(fs::symlink_status(out))
                           ? TreeState(out, true)
                           : std::map<std::string, std::string>{};
    Outcome r = Run(row.args);
    EXPECT_EQ(r.exit_code, 2) << row.name << r.err;
    EXPECT_NE(r.err.find(std::string("用法错误: ")), std::string::npos) << row.name << r.err;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << row.name << r.err;
    EXPECT_EQ(TreeState(src, true), source) << row.name;
    if (!there.empty()) {
      EXPECT_EQ(TreeState(out, true), there) << row.name;
    }
  }
}

// SIGKILL at several moments of a copy: whatever is in the copy is whole, and the same
// command then finishes it, leaving no temporary and no marker; the source never changes.
TEST_F(CommandTest, KilledCopyIsFinishedByTheSameCommand) {
  std::mt19937 rng(777);
  const auto original = MakeLargeTree(dir_ / "t", rng);
  const fs::path src = dir_ / "t", out = dir_ / "out";
  const auto before = TreeState(src, true);
  const std::string bin = GORVANE_BIN;
  const std::vector<std::string> args = {"--quiet", "-j4", "--output", out.string(), src.string()};
  bool complete = false;  // a run may end before its kill; a finished copy is not started again
  for (int delay : {2, 10, 30, 60, 120, 250, 500}) {
    const pid_t pid = Start(args, PathOf("o.txt"), PathOf("e.txt"));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay + rng() % (delay + 1)));
    kill(pid, SIGKILL);
    complete = ExitCodeOf(pid) == 0;
    if (!fs::exists(out)) continue;
    for (auto& e : fs::recursive_directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name.find(".gorvane-") != std::string::npos) continue;
      ASSERT_EQ(Read(e.path()), Cleaned(original.at(src / fs::relative(e.path(), out)))) << e.path();
    }
    if (complete) break;
  }
  if (!complete) {
    Outcome o = Run("--quiet -j4 --output " + out.string() + " " + src.string());
    EXPECT_EQ(o.exit_code, 0) << o.err;
  }
  std::map<std::string, std::string> cleaned;
  for (const auto& [p, text] : original) cleaned[fs::relative(p, src).string()] = Cleaned(text);
  EXPECT_EQ(TreeBytes(out), cleaned);
  EXPECT_EQ(Temporaries(out), std::vector<fs::path>{});
  EXPECT_EQ(TreeState(src, true), before);
}

}  // namespace

// The language follows the locale as gettext reads it; the cleaning does not.
TEST_F(CommandTest, SpeaksTheLocalesLanguage) {
  const std::string missing = (dir_ / "gone.c").string();
  struct Words {
    std::string out;  // the summary, but for the time taken, which varies
    std::string err;
  };
  const Words english = {
      "Files cleaned: 1; unchanged: 0; skipped: 1; archives deleted: 0\n"
      "Bytes: 37 → 31\nFailures: 1\n",
      "Failures:\n  " + missing + " was not found.\n"};
  const Words chinese = {
      "已清理 1 个文件, 未改变 0 个, 跳过 1 个, 已删除 0 个归档文件\n"
      "字节: 37 → 31\n失败: 1 个\n",
      "失败:\n  没有找到 " + missing + "。\n"};
  struct Row {
    const char* environment;
    const Words& words;
  };
  const Row rows[] = {
      {"LANG=C.UTF-8", english},
      {"LANG=zh_CN.UTF-8", chinese},
      {"LANG=C.UTF-8 LANGUAGE=zh_CN", chinese},
      {"LANG=C.UTF-8 LC_MESSAGES=zh_CN.UTF-8", chinese},
      {"LANG=zh_CN.UTF-8 LC_MESSAGES=C.UTF-8", english},
      {"LANG=zh_CN.UTF-8 LC_ALL=C.UTF-8", english},
      {"LANG=zh_CN.UTF-8 LANGUAGE=zh_CN LC_ALL=C", english},  // the C locale reads no LANGUAGE
      {"LANG=zh_CN.no-such-codeset", english},                // a locale the system does not have
  };
  for (const Row& row : rows) {
    fs::remove_all(dir_ / "t");
    Write(dir_ / "t" / "a.c", kSource);
    Write(dir_ / "t" / "wide.c", std::string("a\0b", 3));
    const std::string command = std::string("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES ") + row.environment + " " +
                                GORVANE_BIN + " --yes --keep-going " + (dir_ / "t").string() + " " + missing + " >" +
                                PathOf(".out") + " 2>" + PathOf(".err");
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << row.environment;
    std::string out = Slurp(PathOf(".out"));
    out.erase(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(out, row.words.out) << row.environment;
    EXPECT_EQ(Slurp(PathOf(".err")), row.words.err) << row.environment;
    EXPECT_EQ(Read(dir_ / "t" / "a.c"), Cleaned(kSource)) << row.environment;
  }
}

// Under a locale of another character set (GBK, still common on Chinese servers), the
// texts come in that set, and names that are valid in it as they are. The locale is
// made here, so that the test needs nothing that only root could add.
TEST_F(CommandTest, ShowsTheLocalesCharacterSet) {
  const fs::path locales = dir_ / "locales";
  fs::create_directories(locales);
  ASSERT_EQ(std::system(("localedef -i zh_CN -f GBK '" + (locales / "zh_CN.GBK").string() + "' 2>/dev/null").c_str()),
            0)
      << "localedef (from the locales package) could not make zh_CN.GBK";
  const std::string gbk_name = "\xD7\xA2\xCA\xCD.c";  // 注释.c
  fs::remove_all(dir_ / "t");
  Write(dir_ / "t" / gbk_name, kSource);
  Write(dir_ / "t" / "\xFF.c", kSource);  // no GBK character begins with 0xFF
  const std::string t = (dir_ / "t").string(), missing = (dir_ / "gone.c").string();
  const std::string command = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LOCPATH='" + locales.string() +
                              "' LANG=zh_CN.GBK " + GORVANE_BIN + " --dry-run --keep-going " + t + " " + missing +
                              " >" + PathOf(".out") + " 2>" + PathOf(".err");
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  const auto from_gbk = [](const std::string& gbk) {
    const iconv_t convert = iconv_open("UTF-8", "GBK");
    std::string in = gbk, out(4 * gbk.size() + 4, '\0');
    char *from = in.data(), *to = out.data();
    std::size_t from_left = in.size(), to_left = out.size();
    const bool whole = iconv(convert, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1);
    iconv_close(convert);
    out.resize(out.size() - to_left);
    return whole ? out : "not GBK: " + gbk;
  };
  std::string out = Slurp(PathOf(".out"));
  out.erase(out.rfind('\n', out.size() - 2) + 1);  // the time taken varies
  std::vector<std::string> lines = {"将改变  " + t + "/注释.c  (34 → 28 字节)\n",
                                    "将改变  '" + t + "/'$'\\377''.c'  (34 → 28 字节)\n"};
  const std::string listed = from_gbk(out);
  for (const std::string& line : lines) EXPECT_NE(listed.find(line), std::string::npos) << listed;
  EXPECT_NE(listed.find("将改变 2 个文件, 未改变 0 个, 跳过 0 个, 将删除 0 个归档文件\n字节: 68 → 56\n失败: 1 个\n"),
            std::string::npos)
      << listed;
  EXPECT_EQ(from_gbk(Slurp(PathOf(".err"))), "失败:\n  没有找到 " + missing + "。\n");
}
