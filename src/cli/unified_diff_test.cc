#include "cli/unified_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "cli/diff_output.h"
#include "platform/scratch_folder.h"

namespace gorvane::cli {
namespace {

using gorvane::testing::Write;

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
      {"bytes alike at the end from inside a line leave that line changed", "ab\nc\n", "b\nc\n", false,
       head + "@@ -1,2 +1,2 @@\n-ab\n+b\n c\n"},
      {"a hunk behind a long unchanged start is numbered from the top", "1\n2\n3\n4\n5\n6\n7\nx\n",
       "1\n2\n3\n4\n5\n6\n7\ny\n", false, head + "@@ -5,4 +5,4 @@\n 5\n 6\n 7\n-x\n+y\n"},
      {"a text that starts the other but for its last line end", "a\nb", "a\nb\nc\n", false,
       head + "@@ -1,2 +1,3 @@\n a\n-b\n\\ No newline at end of file\n+b\n+c\n"},
      {"a last line end taken away", "a\nb\n", "a\nb", false,
       head + "@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
      {"the same lines at both ends are counted once", "x\ny\nx\ny\n", "x\ny\n", false,
       head + "@@ -1,4 +1,2 @@\n x\n y\n-x\n-y\n"},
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

// The header lines name each file as git itself does for it, quoting and the tab that
// GNU patch needs behind a name with a space included.
class DiffNames : public gorvane::testing::ScratchFolder {};

TEST_F(DiffNames, HeadersAreGits) {
  const std::string names[] = {"plain.c",   "with space.c", "tab\tx.c",         "nl\nx.c",      "q\"x.c",
                               "back\\x.c", "del\x7f.c",    "中文 目录/注释.c", "gone space.c", "bell\a.c"};
  const std::string repo = "cd '" + dir_.string() + "' && ";
  ASSERT_EQ(std::system((repo + "git init -q").c_str()), 0);
  for (const std::string& name : names) Write(dir_ / name, "a\n");
  ASSERT_EQ(std::system((repo + "git add -A && git -c user.name=t -c user.email=t@t commit -qm t").c_str()), 0);
  std::string ours;
  for (const std::string& name : names) {
    const bool deleted = name.starts_with("gone");
    if (deleted) {
      std::filesystem::remove(dir_ / name);
    } else {
      Write(dir_ / name, "b\n");
    }
    ours += UnifiedDiff(name, "a\n", "b\n", deleted, DiffStyle{.colour = true});
  }
  // Git's diff goes inside its own folder, which the diff never lists, so that nothing
  // is written beside the scratch folder.
  ASSERT_EQ(std::system((repo + "git -c core.quotePath=true diff --color=always >.git/gits.diff").c_str()), 0);
  const std::string gits = Slurp((dir_ / ".git" / "gits.diff").string());
  // Only the lines that name files: git adds its "index" lines, and sorts by name.
  const auto headers = [](const std::string& diff) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < diff.size();) {
      const std::size_t end = diff.find('\n', at);
      const std::string line = diff.substr(at, end - at);
      if (line.starts_with("\033[1mdiff") || line.starts_with("\033[1m---") || line.starts_with("\033[1m+++"))
        lines.push_back(line);
      at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(headers(ours), headers(gits));
  EXPECT_EQ(headers(ours).size(), 3 * std::size(names));
}

// Names that `patch -p1` and `git apply` take, from the folder named below.
TEST(DiffName, ComesFromThePathAsGivenOrTheFolderThatHoldsIt) {
  struct Row {
    std::string top, path, name;
  };
  const Row rows[] = {
      {"src", "src/a.c", "src/a.c"},
      {"src/", "src/a.c", "src/a.c"},
      {"./src", "./src/a.c", "src/a.c"},
      {"src/../lib", "src/../lib/a.c", "lib/a.c"},
      {".", "./a.c", "a.c"},
      {"./", "./a.c", "a.c"},
      {"a.c", "a.c", "a.c"},
      // Neither tool writes outside the folder it runs in: from the folder holding it.
      {"../proj", "../proj/s/a.c", "proj/s/a.c"},
      {"src/../../proj/", "src/../../proj/a.c", "proj/a.c"},
      {"/no/such/proj", "/no/such/proj/a.c", "proj/a.c"},
      {"../a.c", "../a.c", "a.c"},
      {"/", "/etc/a.c", "etc/a.c"},
  };
  for (const Row& row : rows) EXPECT_EQ(DiffName(row.top, row.path), row.name) << row.top;
}

// The diff removes and adds as few lines as can be: a line kept is one of a longest
// common subsequence of the two texts' lines. Texts of a few distinct lines, one often
// made from the other by only adding lines (as cleaning leaves blank lines where
// comments stood) or only removing them, so that the search for the shortest script
// has many equally long ones to choose from and needs far more edits than the texts'
// difference in length, or just as many.
TEST(UnifiedDiff, ChangesAsFewLinesAsCan) {
  std::mt19937 rng(11);
  using Lines = std::vector<std::string>;
  const auto changed_lines = [](const std::string& diff) {
    std::size_t changed = 0;
    for (std::size_t at = diff.find("\n@@"); at != std::string::npos; at = diff.find('\n', at + 1)) {
      changed += at + 1 < diff.size() && (diff[at + 1] == '-' || diff[at + 1] == '+');
    }
    return changed;
  };
  const auto longest_common = [](const Lines& a, const Lines& b) {
    std::vector<std::size_t> row(b.size() + 1), next(b.size() + 1);
    for (std::size_t i = a.size(); i-- > 0;) {
      for (std::size_t j = b.size(); j-- > 0;) next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
      std::swap(row, next);
    }
    return row[0];
  };
  const auto joined = [](const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  };
  // Up to 300 lines of one letter each, out of the first `kinds` letters.
  const auto random_lines = [&rng](unsigned kinds) {
    Lines lines;
    for (unsigned i = 0, n = rng() % 300; i < n; ++i)
      lines.push_back(std::string(1, static_cast<char>('a' + rng() % kinds)));
    return lines;
  };
  enum Shape { kAdded, kRemoved, kBoth, kUnrelated };
  for (int round = 0; round < 240; ++round) {
    const auto shape = static_cast<Shape>(round % 4);
    const unsigned kinds = 2 + rng() % 4;
    const Lines a = random_lines(kinds);
    Lines b;
    if (shape == kUnrelated) {
      b = random_lines(kinds);
    } else {
      const unsigned rate = 1 + rng() % 6;  // in ten
      for (const std::string& line : a) {
        if (shape != kAdded && rng() % 10 < rate) continue;
        b.push_back(line);
        if (shape != kRemoved && rng() % 10 < rate) b.push_back(rng() % 2 ? "" : "a");
      }
    }
    const std::size_t common = longest_common(a, b);
    EXPECT_EQ(changed_lines("\n" + UnifiedDiff("f", joined(a), joined(b))), a.size() + b.size() - 2 * common)
        << "round " << round;
  }
}

// Random texts of few distinct lines (so that the edit search has many choices) and
// lines found on one side only, some lines ending in CR LF, some without a last line
// end: GNU patch turns the one into the other. Every other new text is the old one with
// a few bytes put in or taken out, line ends among them, so that the lines both start
// and end with alike are long and end anywhere.
class DiffApplies : public gorvane::testing::ScratchFolder {};

TEST_F(DiffApplies, PatchGivesTheNewText) {
  std::mt19937 rng(7);
  const auto text = [&rng] {
    std::string t;
    for (unsigned i = 0, n = rng() % 40; i < n; ++i) {
      t += (rng() % 4 ? "l" + std::to_string(rng() % 6) : "u" + std::to_string(rng())) + (rng() % 5 ? "\n" : "\r\n");
    }
    if (rng() % 3 == 0 && !t.empty()) t.pop_back();
    return t;
  };
  const auto edited = [&rng, &text](std::string t) {
    for (unsigned i = 0, n = 1 + rng() % 4; i < n; ++i) {
      const std::size_t at = rng() % (t.size() + 1);
      if (rng() % 2 && at < t.size()) {
        t.erase(at, 1 + rng() % 3);
      } else {
        t.insert(at, rng() % 2 ? std::string(1, "\n\rx"[rng() % 3]) : text());
      }
    }
    return t;
  };
  const std::string apply = "cd '" + dir_.string() + "' && patch -s -p1 <d";
  for (int round = 0; round < 400; ++round) {
    const std::string before = text(), after = round % 2 ? edited(before) : text();
    if (before == after) continue;
    Make("f", before);
    Make("d", UnifiedDiff("f", before, after));
    ASSERT_EQ(std::system(apply.c_str()), 0) << "round " << round << "\n" << Slurp(PathOf("d"));
    ASSERT_EQ(Slurp(PathOf("f")), after) << "round " << round << "\n" << Slurp(PathOf("d"));
  }
}

}  // namespace
}  // namespace gorvane::cli
