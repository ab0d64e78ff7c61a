#include "walk/file_decision.h"

#include <gtest/gtest.h>

#include <string>

namespace gorvane {
namespace {

constexpr FileAction L = FileAction::kLeave, C = FileAction::kClean, D = FileAction::kDelete,
                     T = FileAction::kStaleTemporary;

struct Row {
  const char* name;
  // Expected action for flags (headers, archives): (0,0), (0,1), (1,0), (1,1).
  FileAction by_flags[4];
};

const Row kRows[] = {
    {".c", {C, C, C, C}},   // the suffix alone is a name
    {"a.C", {C, C, C, C}},  // case never matters
    {"b.CPP", {C, C, C, C}},
    {"m.Cpp", {C, C, C, C}},
    {"x.c~", {L, L, L, L}},  // anything behind the suffix
    {"c", {L, L, L, L}},     // no dot
    {"cpp", {L, L, L, L}},
    {"a.cc", {L, L, L, L}},
    {"a.cxx", {L, L, L, L}},
    {"y.cpp.bak", {L, D, L, D}},  // a backup of a source file is an archive
    {"z.h", {L, L, C, C}},
    {"w.HPP", {L, L, C, C}},
    {"v.rar", {L, D, L, D}},  // deleted with both flags too
    {"V.RAR", {L, D, L, D}},
    {".bak", {L, D, L, D}},
    {"a.rar.txt", {L, L, L, L}},
    {".hidden.c", {C, C, C, C}},   // hidden files are files like any other
    {"\xD6\xD0.C", {C, C, C, C}},  // a double-byte name (GBK)
    {"\x81"
     "C",
     {L, L, L, L}},                               // a lead byte and its trail 'C' are one character, not ".c"
    {".a.c.gorvane-0123abcd.tmp", {T, T, T, T}},  // a cleaner temporary, whatever the flags
    {"a.c.gorvane-0123abcd.tmp", {L, L, L, L}},   // not the cleaner's pattern: no leading dot
};

TEST(DecideFile, SuffixCaseAndFlags) {
  for (const Row& row : kRows) {
    for (int flags = 0; flags < 4; ++flags) {
      CleanOptions options;
      options.m_bIncludeHeaders = flags >> 1;
      options.m_bDeleteArchives = flags & 1;
      EXPECT_EQ(DecideFile(row.name, options, 936), row.by_flags[flags])
          << "name " << row.name << " headers " << (flags >> 1) << " archives " << (flags & 1);
    }
  }
}

// Suffixes added by the user (as the command passes them: lower-case, with their dot)
// are cleaned besides the built-in ones, whatever the flags and in any case.
TEST(DecideFile, AddedSuffixes) {
  const std::string added[] = {".cc", ".hh", ".inl", ".\xD6\xD0"};  // .中 in code page 936
  struct AddedRow {
    const char* name;
    FileAction action;
  };
  const AddedRow rows[] = {
      {"a.cc", C},
      {"A.CC", C},
      {"b.Hh", C},
      {"x.inl", C},
      {".cc", C},
      {"a.ccc", L},
      {"acc", L},
      {"a.cc.bak", L},
      {"a.c", C},                // the built-in ones stay
      {"a.h", L},                // and headers still need their flag
      {"\xD6\xD0.\xD6\xD0", C},  // a double-byte suffix is matched whole
      {".a.cc.gorvane-0123abcd.tmp", T},
  };
  for (const AddedRow& row : rows) {
    EXPECT_EQ(DecideFile(row.name, CleanOptions{}, 936, added), row.action) << row.name;
  }
  CleanOptions archives;
  archives.m_bDeleteArchives = 1;
  EXPECT_EQ(DecideFile("a.cc.bak", archives, 936, added), D);
}

}  // namespace
}  // namespace gorvane
