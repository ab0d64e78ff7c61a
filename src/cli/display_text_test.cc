#include "cli/display_text.h"

#include <gtest/gtest.h>

namespace gorvane::cli {
namespace {

TEST(DisplayText, NamesThatWouldSteerTheTerminalAreQuoted) {
  const std::pair<std::string, std::string> rows[] = {
      {"src/主程序.c", "src/主程序.c"},  // printable UTF-8 stays as it is
      {"it's a.c", "it's a.c"},
      {"a\033]0;owned\ab.c", "'a'$'\\033'']0;owned'$'\\a''b.c'"},  // sets the title when raw
      {"x\ny.c", "'x'$'\\n''y.c'"},
      {"\t.c", "$'\\t''.c'"},
      {"gbk\xD6\xD0.c", "'gbk'$'\\326\\320''.c'"},  // not UTF-8
      {"c1\xC2\x9B"
       "31m.c",
       "'c1'$'\\302\\233''31m.c'"},  // U+009B, a one-byte CSI
      {"del\x7F'.c", "'del'$'\\177'''\\''.c'"},
      {"cut\xE4\xB8", "'cut'$'\\344\\270'"},  // a character cut off
      {"smile😀.c", "smile😀.c"},
      // A Windows name that is no UTF-16 (a lone surrogate) comes as WTF-8, no UTF-8.
      {"lone\xED\xA0\x80.c", "'lone'$'\\355\\240\\200''.c'"},
  };
  for (const auto& [name, shown] : rows) EXPECT_EQ(QuoteName(name), shown) << shown;
}

TEST(DisplayText, MessagesQuoteTheirNameAndEscapeTheRest) {
  EXPECT_EQ(EscapeText("对 d/\033[2Jx.c 的访问被拒绝。", "d/\033[2Jx.c"), "对 'd/'$'\\033''[2Jx.c' 的访问被拒绝。");
  EXPECT_EQ(EscapeText("没有找到 a\rb。"), "没有找到 a\\rb。");
  EXPECT_EQ(EscapeText("没有找到 a.c。", "a.c"), "没有找到 a.c。");
}

TEST(DisplayText, ColumnsAndFitting) {
  EXPECT_EQ(Columns("abc"), 3u);
  EXPECT_EQ(Columns("中文ab"), 6u);
  EXPECT_EQ(Columns("…‥"), 2u);
  const std::pair<std::size_t, std::string> rows[] = {
      {40, "/home/user/project/src/module/file"},
      {34, "/home/user/project/src/module/file"},
      {33, "/home/user…roject/src/module/file"},
      {10, "/ho…e/file"},
      {1, "…"},
  };
  for (const auto& [columns, fitted] : rows) {
    const std::string got = FitMiddle("/home/user/project/src/module/file", columns);
    EXPECT_EQ(got, fitted) << columns;
    EXPECT_LE(Columns(got), columns);
  }
  // Wide characters are never cut in half, and the result never overflows.
  for (std::size_t columns = 1; columns < 16; ++columns) {
    const std::string got = FitMiddle("项目/源代码/模块/文件", columns);
    EXPECT_LE(Columns(got), columns) << got;
    EXPECT_GE(Columns(got) + 1, columns) << got;
  }
}

}  // namespace
}  // namespace gorvane::cli
