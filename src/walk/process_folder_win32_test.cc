// Walk cases of Windows' own: paths past MAX_PATH, files that other programs hold
// open, the attributes and security settings that stand for POSIX permissions, and
// names in any script whose suffixes are upper case.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "errors/failure.h"
#include "errors/string_table.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "platform/wide_path.h"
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

// A file made through the wide calls, whatever its name or the length of its path.
void WriteWide(const std::string& path, const std::string& bytes) {
  HANDLE h = ::CreateFileW(platform::SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD wrote = 0;
  ASSERT_TRUE(::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
  ::CloseHandle(h);
}

std::string ReadWide(const std::string& path) {
  platform::File file = platform::File::OpenRead(path);
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

// Folders deeper than the 260 characters of the system's old calls are walked as any
// other, and their files cleaned in place.
TEST_F(ProcessFolderTest, FoldersPastTheOldPathLimit) {
  std::string deep = root_.string();
  while (deep.size() < 330) {
    deep += "\\" + std::string(40, 'd');
    ASSERT_TRUE(::CreateDirectoryW(platform::SystemPath(deep).c_str(), nullptr)) << deep;
  }
  const std::string file = deep + "\\" + std::string(60, 'f') + ".c";
  WriteWide(file, kSource);
  Write(root_ / "z.c", kSource);

  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, {}, &rec);
  EXPECT_EQ(s.failures + s.folders_failed, 0u);
  EXPECT_EQ(s.files_cleaned, 2u);
  EXPECT_EQ(ReadWide(file), Cleaned(kSource));
  EXPECT_NE(std::find(rec.files.begin(), rec.files.end(), file), rec.files.end());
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
  void Replace(platform::File& temporary, const std::string& target, const std::string& aside) override {
    if (target == victim_ && held_ == INVALID_HANDLE_VALUE) held_ = HoldWithoutShareDelete(target);
    RealFileSystem::Replace(temporary, target, aside);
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
      // (Windows refuses to replace a file open without share-delete): shared both times.
      EXPECT_EQ(rec.failures[victim], UserText("访问 %1 时遇到共享冲突。", victim));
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

// Names in any script, in the ANSI code page or not, reach the cleaner in the bytes
// of their WTF-8 form, and their suffixes match in any case.
TEST_F(ProcessFolderTest, NamesInAnyScriptAndUpperCaseSuffixes) {
  struct Row {
    const char* name;  // UTF-8
    bool cleaned;
  };
  const Row rows[] = {
      {"\xE6\xBA\x90.C", true},                            // 源.C
      {"\xE4\xBB\xA3\xE7\xA0\x81.CPP", true},              // 代码.CPP
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.cPp", true},  // 日本語.cPp
      {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.C", true},    // 한국어.C
      {"\xF0\x9F\x98\x80.c", true},                        // 😀.c
      {"\xC3\x84.C", true},                                // Ä.C
      {"\xE8\xA1\xA8.H", false},                           // 表.H: headers not asked for
  };
  const std::string folder = root_.string() + "\\\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80";  // 中文 😀
  ASSERT_TRUE(::CreateDirectoryW(platform::SystemPath(folder).c_str(), nullptr));
  for (const Row& row : rows) WriteWide(folder + "\\" + row.name, kSource);

  Recorder rec;
  WalkSummary s = ProcessFolder(root_.string(), {}, Settings(1), &rec);
  EXPECT_EQ(s.failures + s.folders_failed, 0u);
  for (const Row& row : rows) {
    const std::string path = folder + "\\" + row.name;
    const bool reached = std::find(rec.files.begin(), rec.files.end(), path) != rec.files.end();
    EXPECT_EQ(reached, row.cleaned) << row.name;
    EXPECT_EQ(ReadWide(path), row.cleaned ? Cleaned(kSource) : kSource) << row.name;
  }
}

// The file's access list (DACL) as text; "" when it cannot be read.
std::wstring AccessListOf(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &sd) != ERROR_SUCCESS) {
    return L"";
  }
  LPWSTR text = nullptr;
  std::wstring list;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                             nullptr)) {
    list = text;
    ::LocalFree(text);
  }
  ::LocalFree(sd);
  return list;
}

// A cleaned file keeps its own access list, not the one its folder gives new files:
// here one that inherits nothing and lets everyone else only read it.
TEST_F(ProcessFolderTest, CleanedFileKeepsItsAccessList) {
  Write(root_ / "a.c", kSource);
  const std::wstring path = (root_ / "a.c").wstring();
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)(A;;FR;;;WD)", SDDL_REVISION_1,
                                                                     &sd, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  const DWORD set = ::SetNamedSecurityInfoW(const_cast<LPWSTR>(path.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
  ::LocalFree(sd);
  ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
  const std::wstring before = AccessListOf(path);
  ASSERT_NE(before, L"");

  const WalkSummary s = ProcessFolder(root_.string(), {}, {});
  EXPECT_EQ(s.files_cleaned, 1u);
  EXPECT_EQ(Read(root_ / "a.c"), Cleaned(kSource));
  EXPECT_EQ(AccessListOf(path), before);
}

}  // namespace
}  // namespace gorvane
