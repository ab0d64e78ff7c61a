#include "rewrite/source_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "cleaner/clean_text.h"
#include "platform/faulty_file_system.h"
#include "platform/file.h"
#include "platform/text.h"
#include "rewrite/source_file_fixture.h"
#include "rewrite/temp_name.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;
using RewriteTest = testing::RewriteFolder;

CleanOptions AllOptions() {
  CleanOptions o;
  o.m_bBlockComments = o.m_bBlankLines = o.m_bExtraSpaces = 1;
  return o;
}

// C text with something for every pass, UTF-8 and GBK-free: comments, blocks, tabs,
// blank runs, strings and CR LF, so that every chunk boundary falls somewhere telling.
std::string SampleText(std::size_t size) {
  static const std::string kLines =
      "#include <stdio.h>  // io\r\n"
      "/* block\r\n   comment */ int\tmain ( void ) {\r\n"
      "\r\n\r\n   \r\n"
      "  printf( \"// not a comment, 中文 \\\" /* */\" ,  1 ) ;   \r\n"
      "  char c = '/'; /**/ return 0; // done\r\n"
      "}\n";
  std::string text;
  while (text.size() < size) text += kLines;
  text.resize(size);
  return text;
}

TEST_F(RewriteTest, CleanedFileEqualsCleanTextOfTheWhole) {
  // A block comment still open at the end is kept, which sends the cleaner back over it.
  const std::string open_block = "/* open\r\nint y; // c\r\n\t";
  struct Case {
    std::size_t size;
    std::size_t chunk;
    std::string tail;
  };
  const Case cases[] = {
      {0, kChunkSize, ""},
      {kChunkSize, kChunkSize, ""},
      {kChunkSize + 1, kChunkSize, ""},
      {1000, 1, ""},
      {1000, 2, ""},
      {1000, 3, ""},
      {5000, 7, ""},
      {5000, 64, ""},
      {100000, 4096, ""},
      {0, 3, open_block},
      {1000, 5, open_block},
      {1000, kChunkSize, open_block},
  };
  const CleanOptions options = AllOptions();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "size " << c.size << " chunk " << c.chunk << " tail " << c.tail.size());
    std::string text = SampleText(c.size) + c.tail;
    std::string want = CleanText(text, options);
    std::string path = Make("a.c", text);
    CleanSettings settings;
    settings.chunk_size = c.chunk;
    FileReport report = CleanSourceFile(options, path, settings);
    EXPECT_EQ(Slurp(path), want);
    EXPECT_EQ(report.result, text.empty() ? FileResult::kUnchanged : FileResult::kCleaned);
    EXPECT_EQ(report.bytes_before, text.size());
    EXPECT_EQ(report.bytes_after, want.size());
    EXPECT_TRUE(Temporaries().empty());
  }
}

TEST_F(RewriteTest, GbkFoundLateRestartsAsGbk) {
  // Valid UTF-8 in which GBK pairs the last byte of 中 (AD) with the backslash: as
  // UTF-8 the comment runs on into the next line, as GBK it ends at its own.
  const std::string early = "// 中\\\r\nint x;\r\n";
  const std::string late = "int \xD6\xD0 = 1; // \xCE\xC4\r\n";  // GBK, not UTF-8
  std::string text;
  for (int i = 0; i < 50; ++i) text += early;
  text += late;
  const std::string want = CleanText(text, CleanOptions());
  ASSERT_NE(want.find("int x;"), std::string::npos);
  ASSERT_EQ(CleanText(early, CleanOptions()).find("int x;"), std::string::npos);

  for (std::size_t chunk : {text.size(), std::size_t{16}, std::size_t{1}}) {
    SCOPED_TRACE(chunk);
    std::string path = Make("g.c", text);
    CleanSettings settings;
    settings.chunk_size = chunk;
    EXPECT_EQ(CleanSourceFile(CleanOptions(), path, settings).result, FileResult::kCleaned);
    EXPECT_EQ(Slurp(path), want);
    EXPECT_TRUE(Temporaries().empty());
  }
}

TEST_F(RewriteTest, FilesThatCannotBeOpenedAreLeftAlone) {
  const std::string text = "int a; // c\r\n";
  std::string missing = PathOf("x.c");
  CFileException e = FileFailureOf([&] { CleanSourceFile(CleanOptions(), missing); });
  EXPECT_EQ(e.m_cause, 2);
  EXPECT_EQ(e.Text(), platform::UserTextFromUtf8("没有找到 ") + missing + platform::UserTextFromUtf8("。"));

  std::string ro = Make("ro.c", text);
  fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(FileFailureOf([&] { CleanSourceFile(CleanOptions(), ro); }).m_cause, 5);
  EXPECT_EQ(Slurp(ro), text);

  std::string held = Make("held.c", text);
  platform::File holder = platform::File::OpenExclusive(held);
  EXPECT_EQ(FileFailureOf([&] { CleanSourceFile(CleanOptions(), held); }).m_cause, 11);
  holder.Close();
  EXPECT_EQ(Slurp(held), text);
  EXPECT_TRUE(Temporaries().empty());
}

// A failure at any step leaves the original as it was, removes the temporary and names
// the user's file, never the temporary.
TEST_F(RewriteTest, FailingStepLeavesTheOriginalAndNamesIt) {
  using Op = testing::FaultyFileSystem::Op;
  const std::string text = "int a; // c\r\nint b;\r\n";
  struct Case {
    Op op;
    std::size_t chunk;  // 4: the temporary is made and written while the file is read
  };
  const Case cases[] = {{Op::kCreate, kChunkSize}, {Op::kCreate, 4},         {Op::kWrite, kChunkSize},
                        {Op::kWrite, 4},           {Op::kFlush, kChunkSize}, {Op::kReplace, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << static_cast<int>(c.op) << " chunk " << c.chunk);
    const std::string path = Make("f.c", text);
    testing::FaultyFileSystem files;
    files.Fail(c.op, CFileException::diskFull, [](const std::string&, unsigned) { return true; });
    CleanSettings settings;
    settings.chunk_size = c.chunk;
    settings.files = &files;
    CFileException e = FileFailureOf([&] { CleanSourceFile(CleanOptions(), path, settings); });
    EXPECT_EQ(e.m_cause, CFileException::diskFull);
    EXPECT_EQ(e.Text(), platform::UserTextFromUtf8("访问 ") + path + platform::UserTextFromUtf8(" 时磁盘已满。"));
    EXPECT_EQ(files.failed(), std::set<std::string>{path});
    EXPECT_EQ(Slurp(path), text);
    EXPECT_TRUE(Temporaries().empty());
  }
}

// Rewriting one name of a file would part it from its other names, which would keep
// the old text; such a file is left whole.
TEST_F(RewriteTest, FileWithOtherNamesIsSkipped) {
  const std::string text = "int a; // c\r\n";
  const std::string path = Make("a.c", text);
  fs::create_hard_link(path, dir_ / "b.c");
  for (bool dry_run : {false, true}) {
    CleanSettings settings;
    settings.dry_run = dry_run;
    FileReport report = CleanSourceFile(CleanOptions(), path, settings);
    EXPECT_EQ(report.result, FileResult::kSkipped);
    EXPECT_EQ(report.skip, SkipReason::kHardLinks);
    EXPECT_EQ(report.bytes_after, text.size());
  }
  EXPECT_EQ(Slurp(path), text);
  EXPECT_EQ(Slurp(PathOf("b.c")), text);
  EXPECT_TRUE(Temporaries().empty());
  {
    // Its other name being cleaned at the same moment (by another job of the walk)
    // makes it no less a skip.
    platform::File held = platform::File::OpenExclusive(PathOf("b.c"));
    EXPECT_EQ(CleanSourceFile(CleanOptions(), path).skip, SkipReason::kHardLinks);
  }

  fs::remove(dir_ / "b.c");  // one name left: cleaned as any file
  EXPECT_EQ(CleanSourceFile(CleanOptions(), path).result, FileResult::kCleaned);
  EXPECT_EQ(Slurp(path), "int a; \r\n");
}

TEST_F(RewriteTest, UnchangedFileIsNotWritten) {
  const std::string text = "int a;\r\nint b;\r\n";
  for (std::size_t chunk : {kChunkSize, std::size_t{4}}) {  // the small one drains to a temporary
    std::string path = Make("u.c", text);
    auto old_time = fs::last_write_time(path) - std::chrono::hours(48);
    fs::last_write_time(path, old_time);
    CleanSettings settings;
    settings.chunk_size = chunk;
    FileReport report = CleanSourceFile(CleanOptions(), path, settings);
    EXPECT_EQ(report.result, FileResult::kUnchanged);
    EXPECT_EQ(report.bytes_after, text.size());
    EXPECT_EQ(fs::last_write_time(path), old_time);
    EXPECT_TRUE(Temporaries().empty());
  }
}

// A text with a zero byte, or one that starts with a UTF-16 byte-order mark, is no byte
// text, wherever the reads cut it.
TEST_F(RewriteTest, FileWithZeroByteOrUtf16MarkIsSkipped) {
  const struct {
    std::string text;
    SkipReason skip;
  } rows[] = {
      {std::string("\xFF\xFEi\0n\0t\0 \0/\0/\0", 14), SkipReason::kUtf16},
      {"\xFF\xFEint a; // c\n", SkipReason::kUtf16},
      {"\xFE\xFF/* c */ int b;\r\n", SkipReason::kUtf16},
      {std::string("a\0b // c\n", 9), SkipReason::kBinary},
      // The late zero comes after the temporary was begun.
      {SampleText(300) + std::string(1, '\0') + "// c\r\n", SkipReason::kBinary},
  };
  for (const auto& row : rows) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{8}}) {
      std::string path = Make("z.c", row.text);
      CleanSettings settings;
      settings.chunk_size = chunk;
      FileReport report = CleanSourceFile(AllOptions(), path, settings);
      EXPECT_EQ(report.result, FileResult::kSkipped);
      EXPECT_EQ(report.skip, row.skip) << row.text;
      EXPECT_EQ(Slurp(path), row.text);
      EXPECT_TRUE(Temporaries().empty());
    }
  }
}

TEST_F(RewriteTest, DryRunReportsAndTouchesNothing) {
  const std::string text = SampleText(3000);
  std::string path = Make("d.c", text);
  CleanSettings settings;
  settings.dry_run = true;
  settings.chunk_size = 100;
  FileReport report = CleanSourceFile(AllOptions(), path, settings);
  EXPECT_EQ(report.result, FileResult::kCleaned);
  EXPECT_EQ(report.bytes_after, CleanText(text, AllOptions()).size());
  EXPECT_EQ(Slurp(path), text);
  EXPECT_TRUE(Temporaries().empty());
}

// A dry run shows each changed file's bytes and cleaned bytes from its one reading,
// also when the reading started again in the ANSI code page, and nothing else: read
// in many chunks, or in one, whose buffer is shown as it is unless it is read into
// again for a comment left open at the end.
TEST_F(RewriteTest, DryRunDescribesEachChangedFileFromItsOneReading) {
  std::string gbk_late;
  for (int i = 0; i < 50; ++i) gbk_late += "// \xE4\xB8\xAD\\\r\nint x;\r\n";
  gbk_late += "int \xD6\xD0 = 1; // \xCE\xC4\r\n";
  struct Row {
    const char* what;
    std::string text;
    CleanOptions options;
    bool described;
  };
  const Row rows[] = {
      {"changed", SampleText(3000), CleanOptions(), true},
      {"GBK found late", gbk_late, CleanOptions(), true},
      {"a block comment left open at the end", "int x; // a\n/* b\tc", AllOptions(), true},
      {"unchanged", "int x;\n", CleanOptions(), false},
      {"a zero byte", std::string("a\0b // c\n", 9), CleanOptions(), false},
  };
  for (const Row& row : rows) {
    for (const std::size_t chunk : {std::size_t{16}, kChunkSize}) {
      const std::string path = Make("d.c", row.text);
      std::vector<std::string> seen;
      CleanSettings settings;
      settings.dry_run = true;
      settings.chunk_size = chunk;
      settings.describe = [&](const std::string& name, std::string_view before, std::string_view after) {
        seen = {name, std::string(before), std::string(after)};
      };
      CleanSourceFile(row.options, path, settings);
      if (row.described) {
        EXPECT_EQ(seen, (std::vector<std::string>{path, row.text, CleanText(row.text, row.options)}))
            << row.what << ", chunk " << chunk;
      } else {
        EXPECT_TRUE(seen.empty()) << row.what << ", chunk " << chunk;
      }
      EXPECT_EQ(Slurp(path), row.text) << row.what;
      EXPECT_TRUE(Temporaries().empty());
    }
  }
}

TEST_F(RewriteTest, PreparedBatchHoldsFilesUntilCommitted) {
  const std::string text = "a; // x\r\n";
  std::vector<std::string> paths = {Make("1.c", text), Make("2.c", text), Make("3.c", "b;\r\n")};
  std::vector<PreparedRewrite> batch;
  for (const std::string& p : paths) batch.push_back(PrepareCleanFile(CleanOptions(), p));
  EXPECT_TRUE(batch[0].needs_commit());
  EXPECT_FALSE(batch[2].needs_commit());
  EXPECT_EQ(Temporaries().size(), 2u);
  EXPECT_EQ(FileFailureOf([&] { platform::File::OpenExclusive(paths[0]); }).m_cause, 11);
  EXPECT_EQ(fs::file_size(paths[0]), text.size());  // held: only its size can be read everywhere

  PreparedRewrite dropped = std::move(batch[1]);
  dropped = PreparedRewrite();
  CommitRewrites(batch);
  EXPECT_EQ(Slurp(paths[0]), "a; \r\n");
  EXPECT_EQ(Slurp(paths[1]), text);
  EXPECT_TRUE(Temporaries().empty());
}

TEST(TempName, SpecificUniqueAndBesideTheFile) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string temp = TempPathFor("dir/sub/a.cpp");
    ASSERT_EQ(temp.rfind("dir/sub/.a.cpp.gorvane-", 0), 0u) << temp;
    EXPECT_TRUE(IsCleanerTempName(temp.substr(8))) << temp;
    EXPECT_TRUE(seen.insert(temp).second) << temp;
  }
  std::string long_name(200, 'n');
  EXPECT_TRUE(IsCleanerTempName(TempPathFor(long_name + ".c")));
  for (const char* name : {"a.c", ".a.c", ".a.c.gorvane-1234567.tmp", ".a.c.gorvane-1234567G.tmp",
                           "a.c.gorvane-12345678.tmp", ".a.c.gorvane-12345678.tmp.c", ".a.c.gorvane-12345678.bak"}) {
    EXPECT_FALSE(IsCleanerTempName(name)) << name;
  }
  EXPECT_TRUE(IsCleanerTempName(".a.c.gorvane-0123abcd.tmp"));
}

// A temporary is told apart by the name it was made for, long names (which it leaves
// out) included.
TEST(TempName, KnowsWhoseItIs) {
  const std::string long_name(200, 'n');
  struct Row {
    std::string made_for, asked_for;
    bool whose;
  } rows[] = {
      {"a.c", "a.c", true},         {"a.c", "b.c", false},     {"a.c", "a", false},       {"a", "a.c", false},
      {long_name, long_name, true}, {long_name, "a.c", false}, {"a.c", long_name, false},
  };
  for (const Row& r : rows) {
    const std::string temp = TempPathFor("dir/" + r.made_for).substr(4);
    EXPECT_EQ(IsTempNameOf(temp, r.asked_for), r.whose)
        << r.made_for.size() << " " << r.asked_for.size() << " " << temp;
  }
  EXPECT_FALSE(IsTempNameOf(".a.c.gorvane-0123ABCD.tmp", "a.c"));
}

}  // namespace
}  // namespace gorvane
