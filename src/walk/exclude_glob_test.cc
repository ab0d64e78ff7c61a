#include "walk/exclude_glob.h"

#include <gtest/gtest.h>

namespace gorvane {
namespace {

struct Row {
  const char* glob;
  const char* path;  // below the walked folder
  bool folder;
  bool excluded;
};

const Row kRows[] = {
    // A name without '/' matches at any depth, and only the whole name.
    {"*.c", "a.c", false, true},
    {"*.c", "x/y/a.c", false, true},
    {"*.c", "a.cc", false, false},
    {"gen", "src/gen", true, true},
    {"gen", "src/gener", true, false},
    // '*' and '?' stop at '/'.
    {"src/*.c", "src/a.c", false, true},
    {"src/*.c", "src/x/a.c", false, false},
    {"a?c", "abc", false, true},
    {"a?c", "a/c", false, false},
    {"?.c", "\xE4\xB8\xAD.c", false, true},  // '?' is one UTF-8 letter, not one byte
    {"??.c", "\xE4\xB8\xAD.c", false, false},
    // A '/' before the end anchors at the walked folder.
    {"/a.c", "a.c", false, true},
    {"/a.c", "x/a.c", false, false},
    {"x/a.c", "y/x/a.c", false, false},
    // "**" spans folders, zero included.
    {"**/test", "test", true, true},
    {"**/test", "a/b/test", true, true},
    {"a/**/b.c", "a/b.c", false, true},
    {"a/**/b.c", "a/x/y/b.c", false, true},
    {"a/**/b.c", "ab.c", false, false},
    {"third_party/**", "third_party/z/q.c", false, true},
    {"third_party/**", "third_party", true, false},  // its contents, not the folder
    {"a**b", "a/b", false, false},                   // not between slashes: a plain '*'
    {"a**b", "axxb", false, true},
    // Classes.
    {"[ab].c", "b.c", false, true},
    {"[ab].c", "c.c", false, false},
    {"[!ab].c", "c.c", false, true},
    {"[^ab].c", "a.c", false, false},
    {"[a-c]x", "bx", false, true},
    {"[a-c]x", "dx", false, false},
    {"[]]", "]", false, true},     // a ']' first is a member
    {"[ab", "[ab", false, false},  // never closed: matches nothing, as in git
    {"[/]", "/", false, false},    // never a '/'
    // A backslash takes the next character as it is.
    {"\\*.c", "*.c", false, true},
    {"\\*.c", "a.c", false, false},
    // A trailing '/' means folders only.
    {"build/", "build", true, true},
    {"build/", "build", false, false},
    {"build/", "x/build", true, true},
    // Case counts, as in git.
    {"*.C", "a.c", false, false},
};

TEST(ExcludeGlob, MatchesAsGitignore) {
  for (const Row& row : kRows) {
    EXPECT_EQ(ExcludeGlob(row.glob).Matches(row.path, row.folder), row.excluded)
        << "glob " << row.glob << " path " << row.path << " folder " << row.folder;
  }
}

}  // namespace
}  // namespace gorvane
