// Walk cases of Windows' own: paths past MAX_PATH, files that other programs hold
// open, the attributes that stand for POSIX permissions, and names in the ANSI code
// page whose suffixes are upper case.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "errors/failure.h"
#include "errors/string_table.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "walk/process_folder.h"
#include "walk/process_folder_fixture.h"

namespace gorvane {
namespace {

namespace fs = std::filesystem;

std::string UserText(const char* utf8, const std::string& name) {
  return FormatMessage1(platform::UserTextFromUtf8(utf8), name);
}

// A handle as an editor or an indexer holds a file: reading and writing shared,
// deleting (and so replacing) not.
HANDLE HoldWithoutShareDelete(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A folder whose path fits MAX_PATH but not with the "\*" that lists it is told with
// its name; the rest is walked.
TEST_F(ProcessFolderTest, UnlistableFoldersAreToldAndSkipped) {
  fs::path deep = root_;
  while (deep.string().size() + 41 + 20 < MAX_PATH - 2) deep /= std::string(40, 'd');
  deep /= std::string(MAX_PATH - 2 - deep.string().size() - 1, 'e');
  ASSERT_EQ(deep.string().size(), static_cast<std::size_t>(MAX_PATH - 2));
  fs::create_directories(deep);
  Write(deep.parent_path() / "a.c", kSource);
  Write(root_ / "z.c", kSource);

  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, {}, &rec);
  EXPECT_EQ(s.failures, 0u);
  EXPECT_EQ(s.files_cleaned, 2u);
  EXPECT_EQ(Read(deep.parent_path() / "a.c"), Cleaned(kSource));
  EXPECT_EQ(s.folders_failed, 1u);
  const std::map<std::string, std::string> told = {{deep.string(), UserText("%1 包含错误的路径。", deep.string())}};
  EXPECT_EQ(rec.folder_failures, told);
}

// Opens the file for `target` without share-delete just before it is put in place,
// as an editor may in the moment between the walk's closing of the original and
// its replacing.
class OpensBeforeReplace : public platform::RealFileSystem {
 public:
  explicit OpensBeforeReplace(std::string victim) : victim_(std::move(victim)) {}
  ~OpensBeforeReplace() override {
    if (held_ != INVALID_HANDLE_VALUE) ::CloseHandle(held_);
  }
  void Replace(platform::File& temporary, const std::string& target) override {
    if (target == victim_ && held_ == INVALID_HANDLE_VALUE) held_ = HoldWithoutShareDelete(target);
    RealFileSystem::Replace(temporary, target);
  }

 private:
  std::string victim_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

// A file that another program holds open is left whole and told, whether it held
// it before the walk came or took it just before the replacement; the rest is cleaned
// and no temporary is left.
TEST_F(ProcessFolderTest, FileHeldByAnotherProgramIsLeftAndTold) {
  std::vector<fs::path> all;
  for (int d = 0; d < 3; ++d)
    for (int f = 0; f < 40; ++f) all.push_back(root_ / Numbered("d", d, "") / Numbered("", f, ".c"));
  const std::string victim = all[57].string();
  for (unsigned jobs : {1u, 4u}) {
    for (const bool from_the_start : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "-j" << jobs << (from_the_start ? ", held from the start" : ", held late"));
      for (const fs::path& p : all) Write(p, kSource);
      HANDLE held = from_the_start ? HoldWithoutShareDelete(victim) : INVALID_HANDLE_VALUE;
      ASSERT_EQ(held == INVALID_HANDLE_VALUE, !from_the_start);
      OpensBeforeReplace files(from_the_start ? "" : victim);
      WalkSettings settings = Settings(jobs, true);
      settings.clean.files = &files;
      Recorder rec;
      WalkSummary s = ProcessFolder(root_.string(), {}, settings, &rec);
      if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);

      EXPECT_EQ(s.failures, 1u);
      EXPECT_EQ(s.files_cleaned, all.size() - 1);
      ASSERT_EQ(rec.failures.count(victim), 1u);
      // Held from the start, the exclusive open fails; held late, the replacement does
      // (Windows refuses to replace a file open without share-delete).
      const char* text = from_the_start ? "访问 %1 时遇到共享冲突。" : "对 %1 的访问被拒绝。";
      EXPECT_EQ(rec.failures[victim], UserText(text, victim));
      for (const fs::path& p : all) EXPECT_EQ(Read(p), p == victim ? kSource : Cleaned(kSource)) << p;
      EXPECT_TRUE(Temporaries().empty());
    }
  }
}

// Windows keeps no permission bits: the read-only attribute refuses a file (as the
// missing write permission does on POSIX), but on a folder it means nothing and the
// folder's files are cleaned. A cleaned file keeps its other attributes.
TEST_F(ProcessFolderTest, AttributesInsteadOfPermissions) {
  const fs::path ro_folder = root_ / "ro", ro_file = root_ / "ro.c", hidden = root_ / "hidden.c";
  Write(ro_folder / "a.c", kSource);
  Write(ro_file, kSource);
  Write(hidden, kSource);
  ASSERT_TRUE(::SetFileAttributesA(ro_folder.string().c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::SetFileAttributesA(ro_file.string().c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::SetFileAttributesA(hidden.string().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, Settings(1, true), &rec);
  EXPECT_EQ(s.files_cleaned, 2u);
  EXPECT_EQ(s.failures, 1u);
  EXPECT_EQ(rec.failures[ro_file.string()], UserText("对 %1 的访问被拒绝。", ro_file.string()));
  EXPECT_EQ(Read(ro_folder / "a.c"), Cleaned(kSource));
  EXPECT_EQ(Read(ro_file), kSource);
  EXPECT_EQ(Read(hidden), Cleaned(kSource));
  EXPECT_EQ(::GetFileAttributesA(hidden.string().c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(Temporaries().empty());
}

// Names in code page 936 reach the cleaner in the bytes the system listed, and their
// suffixes match in any case; a trail byte that reads as a letter is no suffix.
TEST_F(ProcessFolderTest, AnsiNamesAndUpperCaseSuffixes) {
  struct Row {
    const char* name;  // in code page 936
    bool cleaned;
  };
  const Row rows[] = {
      {"\xD4\xB4.C", true},            // 源.C
      {"\xB4\xFA\xC2\xEB.CPP", true},  // 代码.CPP
      {"\xD6\xD0.cPp", true},          // 中.cPp
      {"\xB1\xED.H", false},           // 表.H: headers not asked for
      {"x.\x81\x43", false},           // "x." and one character whose trail byte is 'C'
  };
  const std::string folder = root_.string() + "\\\xD6\xD0\xCE\xC4";  // 中文
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  for (const Row& row : rows) {
    const std::string path = folder + "\\" + row.name;
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << row.name;
    DWORD wrote = 0;
    ASSERT_TRUE(::WriteFile(h, kSource.data(), static_cast<DWORD>(kSource.size()), &wrote, nullptr));
    ::CloseHandle(h);
  }

  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, Settings(1), &rec);
  EXPECT_EQ(s.failures + s.folders_failed, 0u);
  for (const Row& row : rows) {
    const std::string path = folder + "\\" + row.name;
    const bool reached = std::find(rec.files.begin(), rec.files.end(), path) != rec.files.end();
    EXPECT_EQ(reached, row.cleaned) << row.name;
    EXPECT_EQ(Slurp(path), row.cleaned ? Cleaned(kSource) : kSource) << row.name;
  }
}

}  // namespace
}  // namespace gorvane
