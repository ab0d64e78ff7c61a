#include "cli/unified_diff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/scratch_folder.h"

namespace gorvane::cli {
namespace {

// Whether the diff applies is driven through `patch` and `git apply` in the command's
// tests; these pin the parts of the format those tools are strict about.
TEST(UnifiedDiff, HunksAndLineEnds) {
  struct Row {
    const char* what;
    std::string before, after;
    bool deleted;
    std::string diff;  // behind the four header lines; the whole text for a deletion
  };
  const std::string head = "diff --git a/f b/f\n--- a/f\n+++ b/f\n";
  const Row rows[] = {
      {"equal texts give nothing", "a\n", "a\n", false, ""},
      {"context is three lines, and a change at the top has none before it", "x\n1\n2\n3\n4\n", "y\n1\n2\n3\n4\n",
       false, head + "@@ -1,4 +1,4 @@\n-x\n+y\n 1\n 2\n 3\n"},
      {"changes six same lines apart share a hunk", "a\n1\n2\n3\n4\n5\n6\nb\n", "A\n1\n2\n3\n4\n5\n6\nB\n", false,
       head + "@@ -1,8 +1,8 @@\n-a\n+A\n 1\n 2\n 3\n 4\n 5\n 6\n-b\n+B\n"},
      {"seven apart are two hunks", "a\n1\n2\n3\n4\n5\n6\n7\nb\n", "A\n1\n2\n3\n4\n5\n6\n7\nB\n", false,
       head + "@@ -1,4 +1,4 @@\n-a\n+A\n 1\n 2\n 3\n@@ -6,4 +6,4 @@\n 5\n 6\n 7\n-b\n+B\n"},
      {"a removed line leaves an empty range named by the line before it", "a\nb\n", "a\n", false,
       head + "@@ -1,2 +1 @@\n a\n-b\n"},
      {"CR LF stays in the line; a last line without an end is marked", "a\r\nb", "a\r\nc", false,
       head + "@@ -1,2 +1,2 @@\n a\r\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
      {"a file cleaned to nothing", "/**/", "", false, head + "@@ -1 +0,0 @@\n-/**/\n\\ No newline at end of file\n"},
      {"a deleted file", "x\n", "", true,
       "diff --git a/f b/f\ndeleted file mode 100644\n--- a/f\n+++ /dev/null\n@@ -1 +0,0 @@\n-x\n"},
      {"a deleted empty file has no hunk", "", "", true,
       "diff --git a/f b/f\ndeleted file mode 100644\nindex e69de29..0000000\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnifiedDiff("f", row.before, row.after, row.deleted), row.diff) << row.what;
  }
}

// Random texts of few distinct lines (so that the edit search has many choices), some
// lines ending in CR LF, some without a last line end: GNU patch turns the one into
// the other.
class DiffApplies : public gorvane::testing::ScratchFolder {};

TEST_F(DiffApplies, PatchGivesTheNewText) {
  std::mt19937 rng(7);
  const auto text = [&rng] {
    std::string t;
    for (unsigned i = 0, n = rng() % 40; i < n; ++i) t += "l" + std::to_string(rng() % 6) + (rng() % 5 ? "\n" : "\r\n");
    if (rng() % 3 == 0 && !t.empty()) t.pop_back();
    return t;
  };
  const std::string apply = "cd '" + dir_.string() + "' && patch -s -p1 <d";
  for (int round = 0; round < 200; ++round) {
    const std::string before = text(), after = text();
    if (before == after) continue;
    Make("f", before);
    Make("d", UnifiedDiff("f", before, after));
    ASSERT_EQ(std::system(apply.c_str()), 0) << "round " << round << "\n" << Slurp(PathOf("d"));
    ASSERT_EQ(Slurp(PathOf("f")), after) << "round " << round << "\n" << Slurp(PathOf("d"));
  }
}

}  // namespace
}  // namespace gorvane::cli
