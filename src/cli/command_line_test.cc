// Command lines to options and outcomes, for every option of the table.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "cli/command_line.h"
#include "cli/option_table.h"

namespace gorvane::cli {
namespace {

// What a parse settled, in a few letters, so that rows can say it in one string:
// a word for each option that differs from its default.
std::string Settled(const CommandLine& l) {
  std::ostringstream s;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (l.options.m_bIncludeHeaders) s << "headers ";
  if (l.options.m_bDeleteArchives) s << "archives ";
  if (l.options.m_bBlockComments) s << "block ";
  if (l.options.m_bBlankLines) s << "blank ";
  if (l.options.m_bExtraSpaces) s << "spaces ";
  if (l.options.m_bKeepLicense) s << "licence ";
  if (l.options.m_bKeepLines) s << "lines ";
  if (l.options.m_bKeepMarkers) s << "markers ";
  for (const std::string& p : l.options.keep_patterns) s << "keep{" << p << "} ";
  if ((l.options.m_bKeepMarkers || !l.options.keep_patterns.empty()) != (l.options.kept != nullptr)) s << "uncompiled ";
  if (l.settings.clean.ansi_codepage != 936) s << "cp" << l.settings.clean.ansi_codepage << ' ';
  if (l.yes) s << "yes ";
  if (l.settings.clean.dry_run) s << "dry ";
  if (l.settings.jobs != cores) s << 'j' << l.settings.jobs << ' ';
  if (l.settings.keep_going) s << "keep ";
  if (l.settings.follow_links) s << "follow ";
  if (l.verbosity == Verbosity::kQuiet) s << "quiet ";
  if (l.verbosity == Verbosity::kVerbose) s << "verbose ";
  for (const std::string& p : l.paths) s << '[' << p << ']';
  return s.str();
}

struct Row {
  std::vector<const char*> args;
  ParseOutcome outcome;
  std::string settled;  // for kRun: Settled(); for kBadUsage: the error text
};

// Each row's command line parsed: its outcome, and what it settles or the error it gives.
template <std::size_t N>
void ExpectRows(const Row (&rows)[N]) {
  for (const Row& row : rows) {
    std::vector<const char*> argv = {"gorvane"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    std::string shown;
    for (const char* a : row.args) shown += std::string("'") + a + "' ";
    CommandLine line;
    std::string error;
    const ParseOutcome outcome = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &line, &error);
    EXPECT_EQ(outcome, row.outcome) << shown << error;
    if (row.outcome == ParseOutcome::kRun) {
      EXPECT_EQ(Settled(line), row.settled) << shown;
    } else if (row.outcome == ParseOutcome::kBadUsage && !row.settled.empty()) {
      EXPECT_EQ(error, row.settled) << shown;
    }
  }
}

// What a bad pattern is told with: the reason, the pattern quoted as a name is (no
// raw control byte reaches the terminal), and a caret under the byte at fault, past
// tabs and wide characters.
TEST(CommandLine, BadPatternMessages) {
  const std::string head = "--keep 的模式有误, 在第 ";
  const Row rows[] = {
      {{"--keep", "ab)", "a"}, ParseOutcome::kRun, "keep{ab)} [a]"},
      {{"--keep", "x[[=a=]]", "a"},
       ParseOutcome::kBadUsage,
       head + "3 个字节: 不支持排序元素 [.x.] 和等价类 [=x=]; 请直接写出该字符\n  x[[=a=]]\n    ^"},
      {{"--keep", "(a)\\1", "a"},
       ParseOutcome::kBadUsage,
       head + "4 个字节: 不支持 \\1 这样的反向引用\n  (a)\\1\n     ^"},
      {{"--keep", "a\\n", "a"},
       ParseOutcome::kBadUsage,
       head + "2 个字节: 此处 \\n、\\t 等不是转义: 任意空白或换行请写 [[:space:]], 或直接写出该字符\n  a\\n\n   ^"},
      {{"--keep", "\t[", "a"},
       ParseOutcome::kBadUsage,
       head + "2 个字节: 此 '[' 没有对应的 ']'\n  $'\\t''['\n        ^"},
      {{"--keep", "\x1B(", "a"},
       ParseOutcome::kBadUsage,
       head + "2 个字节: 此 '(' 没有对应的 ')'\n  $'\\033''('\n          ^"},
      {{"--keep", "\xE7\x89\x88\t[", "a"},
       ParseOutcome::kBadUsage,
       head + "5 个字节: 此 '[' 没有对应的 ']'\n  '\xE7\x89\x88'$'\\t''['\n            ^"},
      {{"--keep", "x(a|b){255}", "a"},
       ParseOutcome::kBadUsage,
       head + "1 个字节: 模式的分支过多, 无法快速读取 (选择项、'*' 和 {0,n} 之类的次数); "
              "请用较小的次数或较少的选择项\n  x(a|b){255}\n  ^"},
  };
  ExpectRows(rows);
}

TEST(CommandLine, EveryOption) {
  const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  const Row rows[] = {
      {{"a"}, ParseOutcome::kRun, "[a]"},
      {{"--headers", "a"}, ParseOutcome::kRun, "headers [a]"},
      {{"--delete-archives", "a"}, ParseOutcome::kRun, "archives [a]"},
      {{"--block-comments", "a"}, ParseOutcome::kRun, "block [a]"},
      {{"--blank-lines", "a"}, ParseOutcome::kRun, "blank [a]"},
      {{"--extra-spaces", "a"}, ParseOutcome::kRun, "spaces [a]"},
      {{"--keep-license", "a"}, ParseOutcome::kRun, "licence [a]"},
      {{"--keep-lines", "a"}, ParseOutcome::kRun, "lines [a]"},
      {{"--keep-markers", "a"}, ParseOutcome::kRun, "markers [a]"},
      {{"--keep", "TICKET-[0-9]+", "--keep=^ x$", "--keep-markers", "a"},
       ParseOutcome::kRun,
       "markers keep{TICKET-[0-9]+} keep{^ x$} [a]"},
      {{"--keep", "TICKET-[0-9", "a"},
       ParseOutcome::kBadUsage,
       "--keep 的模式有误, 在第 8 个字节: 此 '[' 没有对应的 ']'\n  TICKET-[0-9\n         ^"},
      {{"--keep", "\xE7\x89\x88(", "a"},
       ParseOutcome::kBadUsage,
       "--keep 的模式有误, 在第 4 个字节: 此 '(' 没有对应的 ')'\n  \xE7\x89\x88(\n    ^"},
      {{"--keep", "", "a"}, ParseOutcome::kBadUsage, "--keep 的模式有误, 在第 1 个字节: 模式为空\n  \n  ^"},
      {{"--keep", "\\d+", "a"},
       ParseOutcome::kBadUsage,
       "--keep 的模式有误, 在第 1 个字节: 反斜杠后须是字母和数字以外的字符, 或构成 \\< \\> \\b \\B \\w \\W \\s "
       "\\S 之一 (\\d 请写成 [0-9])\n  \\d+\n  ^"},
      {{"--codepage", "950", "a"}, ParseOutcome::kRun, "cp950 [a]"},
      {{"--codepage=1252", "a"}, ParseOutcome::kRun, "cp1252 [a]"},
      {{"--codepage", "932", "--codepage=949"}, ParseOutcome::kBadUsage, "选项只能给出一次: --codepage"},
      {{"-y", "a"}, ParseOutcome::kRun, "yes [a]"},
      {{"--yes", "a"}, ParseOutcome::kRun, "yes [a]"},
      {{"--yes=0", "a"}, ParseOutcome::kBadUsage, ""},
      {{"--dry-run", "a"}, ParseOutcome::kRun, "dry [a]"},
      {{"-j", "3", "a"}, ParseOutcome::kRun, "j3 [a]"},
      {{"--jobs=1024", "a"}, ParseOutcome::kRun, "j1024 [a]"},
      {{"-yj7", "a"}, ParseOutcome::kRun, "yes j7 [a]"},
      {{"--keep-going", "a"}, ParseOutcome::kRun, "keep [a]"},
      {{"--follow-links", "a"}, ParseOutcome::kRun, "follow [a]"},
      {{"--quiet", "a"}, ParseOutcome::kRun, "quiet [a]"},
      {{"--verbose", "a"}, ParseOutcome::kRun, "verbose [a]"},
      {{"--help"}, ParseOutcome::kHelp, ""},
      {{"--version"}, ParseOutcome::kVersion, ""},
      {{"--headers", "--delete-archives", "--block-comments", "--blank-lines", "--extra-spaces", "-y", "--dry-run",
        "--keep-going", "--follow-links", "--verbose", "-", "b", "--", "-c"},
       ParseOutcome::kRun,
       "headers archives block blank spaces yes dry keep follow verbose [-][b][-c]"},

      {{}, ParseOutcome::kBadUsage, "没有给出要处理的路径。"},
      {{""}, ParseOutcome::kBadUsage, "路径不能为空。"},
      {{"a", ""}, ParseOutcome::kBadUsage, "路径不能为空。"},
      {{"--bogus", "a"}, ParseOutcome::kBadUsage, "无法识别的参数: --bogus"},
      {{"--jobs"}, ParseOutcome::kBadUsage, "选项缺少值: --jobs"},
      {{"-j", "0", "a"}, ParseOutcome::kBadUsage, "--jobs 的值是同时处理的文件数, 从 1 到 1024; 给出的是: '0'"},
      {{"-j", "1025", "a"}, ParseOutcome::kBadUsage, "--jobs 的值是同时处理的文件数, 从 1 到 1024; 给出的是: '1025'"},
      {{"--jobs", "a"}, ParseOutcome::kBadUsage, "--jobs 的值是同时处理的文件数, 从 1 到 1024; 给出的是: 'a'"},
      {{"-j", "2x", "a"}, ParseOutcome::kBadUsage, "--jobs 的值是同时处理的文件数, 从 1 到 1024; 给出的是: '2x'"},
      {{"--quiet", "--verbose", "a"}, ParseOutcome::kBadUsage, "--quiet 和 --verbose 不能同时使用。"},
      {{"--verbose", "--quiet", "a"}, ParseOutcome::kBadUsage, "--quiet 和 --verbose 不能同时使用。"},
  };
  ExpectRows(rows);
}

// The help names the code page that a run without --codepage takes.
TEST(CommandLine, TheHelpNamesTheDefaultCodePage) {
  const char* argv[] = {"gorvane", "a"};
  CommandLine line;
  std::string error;
  ASSERT_EQ(ParseCommandLine(2, argv, &line, &error), ParseOutcome::kRun);
  const std::string shown =
      "非 UTF-8 文件所用的代码页 (默认 " + std::to_string(line.settings.clean.ansi_codepage) + ")\n";
  EXPECT_NE(HelpText().find(shown), std::string::npos) << HelpText();
}

// Only code pages the cleaner reads correctly pass; the refusal lists them.
TEST(CommandLine, CodePages) {
  const std::pair<const char*, bool> rows[] = {
      {"936", true},   {"950", true},  {"932", true},   {"949", true},   {"874", true},
      {"1250", true},  {"1258", true}, {"963", false},  {"0", false},    {"65001", false},
      {"1361", false}, {"437", false}, {"-936", false}, {"936x", false}, {"70000", false},
  };
  for (const auto& [cp, ok] : rows) {
    const char* argv[] = {"gorvane", "--codepage", cp, "a"};
    CommandLine line;
    std::string error;
    const ParseOutcome outcome = ParseCommandLine(4, argv, &line, &error);
    EXPECT_EQ(outcome, ok ? ParseOutcome::kRun : ParseOutcome::kBadUsage) << cp;
    if (ok) {
      EXPECT_EQ(line.settings.clean.ansi_codepage, std::stoul(cp));
    } else {
      EXPECT_EQ(error, std::string("不支持的代码页: ") + cp +
                           "。可用的代码页: 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, "
                           "1256, 1257, 1258")
          << cp;
    }
  }
}

}  // namespace
}  // namespace gorvane::cli
