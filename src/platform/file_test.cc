#include "platform/file.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "errors/failure.h"
#include "errors/string_table.h"
#include "platform/scratch_folder.h"
#include "platform/text.h"
#ifdef _WIN32
#include "platform/wide_path.h"
#endif

namespace gorvane::platform {
namespace {

namespace fs = std::filesystem;

using FileTest = testing::ScratchFolder;

TEST_F(FileTest, OpenExclusiveRefusals) {
  std::string missing = (dir_ / "missing.c").string();
  CFileException e = FileFailureOf([&] { File::OpenExclusive(missing); });
  EXPECT_EQ(e.m_cause, 2);
  EXPECT_EQ(e.m_strFileName, missing);

  // Read-only refuses even a user (root) whom the system would let write.
  std::string ro = Make("ro.c", "x");
  fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(FileFailureOf([&] { File::OpenExclusive(ro); }).m_cause, 5);
  fs::permissions(ro, fs::perms::owner_write, fs::perm_options::add);

  std::string held = Make("held.c", "x");
  File holder = File::OpenExclusive(held);
  EXPECT_EQ(FileFailureOf([&] { File::OpenExclusive(held); }).m_cause, 11);
  holder.Close();
  EXPECT_NO_THROW(File::OpenExclusive(held));
}

TEST_F(FileTest, CreateTemporaryReadWriteSeek) {
  std::string path = (dir_ / "new.c").string();
  {
    File f = File::CreateTemporary(path, path);
    f.Write("hello world", 11);
    f.Seek(6);
    char buffer[16];
    ASSERT_EQ(f.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(f.Size(), 11u);
    EXPECT_NO_THROW(File::SyncAll({&f, &f}));  // the second is on a file system already synced
    f.Close();
    EXPECT_FALSE(f.is_open());
  }
  EXPECT_EQ(Slurp(path), "hello world");
  // Failures name the file that the temporary stands for.
  CFileException e = FileFailureOf([&] { File::CreateTemporary(path, "user.c"); });
  EXPECT_EQ(e.m_strFileName, "user.c");
}

// A temporary is stale only when nobody holds it: a live one, made by this or another
// run, stays whoever tries to remove it.
TEST_F(FileTest, OnlyATemporaryNoOneHoldsIsRemoved) {
  const std::string live = (dir_ / ".a.c.gorvane-00000001.tmp").string();
  File held = File::CreateTemporary(live, "a.c");
  EXPECT_FALSE(RemoveStaleTemporary(live));
  EXPECT_TRUE(fs::exists(live));
  held.Close();
  EXPECT_TRUE(RemoveStaleTemporary(live));
  EXPECT_FALSE(fs::exists(live));
  EXPECT_FALSE(RemoveStaleTemporary(live));

  const std::string left = Make(".b.c.gorvane-00000002.tmp", "half");  // by a run that died
  EXPECT_TRUE(RemoveStaleTemporary(left));
  EXPECT_FALSE(fs::exists(left));
}

// A stamp tells a file that was changed or replaced from one that was not.
TEST_F(FileTest, StampsThroughTheHandleAndThePath) {
  const std::string path = Make("s.c", "x");
  File f = File::OpenExclusive(path);
  FileStamp held = f.Stamp(), named;
  ASSERT_TRUE(StampOf(path, &named));
  EXPECT_EQ(held, named);
  EXPECT_EQ(held.size, 1u);
  EXPECT_EQ(held.links, 1u);
  f.Write("yz", 2);
  EXPECT_NE(f.Stamp(), held);
  ASSERT_TRUE(StampOf(path, &named));
  EXPECT_EQ(f.Stamp(), named);
  EXPECT_FALSE(StampOf((dir_ / "none.c").string(), &named));
}

TEST_F(FileTest, ReplaceFileAtomicallyKeepsOneName) {
  std::string a = (dir_ / "a.tmp").string();
  std::string b = Make("b.c", "old");
  File temp = File::CreateTemporary(a, b);
  temp.Write("new", 3);
  const std::string aside = (dir_ / "b.aside").string();
  ReplaceFileAtomically(temp, b, aside);
  EXPECT_FALSE(temp.is_open());
  EXPECT_EQ(Slurp(b), "new");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_NO_THROW(RemoveFile(b));
  EXPECT_EQ(FileFailureOf([&] { RemoveFile(b); }).m_cause, CFileException::fileNotFound);
}

// A failed open or create as the user reads it: the system's own error, turned into
// the product's text that names the file.
// What one run writes where nothing may be yet never replaces what another put there.
TEST_F(FileTest, PlaceNewFileNeverReplaces) {
  const std::string target = PathOf("marker"), first = PathOf("first.tmp"), second = PathOf("second.tmp");
  File one = File::CreateTemporary(first, target);
  one.Write("one", 3);
  EXPECT_TRUE(PlaceNewFile(one, target));
  EXPECT_FALSE(one.is_open());
  File two = File::CreateTemporary(second, target);
  two.Write("two", 3);
  EXPECT_FALSE(PlaceNewFile(two, target));
  two = File();
  EXPECT_EQ(Slurp(target), "one");
  EXPECT_EQ(Slurp(second), "two");
  EXPECT_FALSE(fs::exists(first));
}

TEST_F(FileTest, FailedOpensEndInTheUsersText) {
  Make("taken.c", "x");
#ifdef _WIN32
  const char* in_missing_folder = "%1 包含错误的路径。";  // ERROR_PATH_NOT_FOUND
  const char* name_taken = "对 %1 的访问被拒绝。";        // ERROR_FILE_EXISTS
#else
  const char* in_missing_folder = "没有找到 %1。";      // ENOENT
  const char* name_taken = "访问 %1 时发生未知错误。";  // EEXIST
#endif
  struct Case {
    const char* what;
    std::string path;
    bool create;
    const char* text;
  } cases[] = {
      {"a file in a missing folder", PathOf("none") + PathSeparator() + "x.c", false, in_missing_folder},
      {"a name longer than the system takes", PathOf(std::string(300, 'n') + ".c"), false, "%1 包含错误的路径。"},
      {"a new file whose name is taken", PathOf("taken.c"), true, name_taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFileException e =
        FileFailureOf([&] { c.create ? File::CreateTemporary(c.path, c.path) : File::OpenExclusive(c.path); });
    EXPECT_EQ(e.Text(), FormatMessage1(UserTextFromUtf8(c.text), c.path));
  }
}

// A file of its own, made, listed, opened, replaced and removed through this layer
// alone, under `folder`; `name` is its name as a listing gives it.
void MakeUseAndRemove(const std::string& folder, const std::string& name) {
  SCOPED_TRACE(name);
  const std::string path = folder + PathSeparator() + name;
  const std::string temp = folder + PathSeparator() + ".t.tmp";
  File made = File::CreateTemporary(temp, path);
  made.Write("old", 3);
  ASSERT_TRUE(PlaceNewFile(made, path));
  std::set<std::string> listed;
  DirReader reader;
  reader.Open(folder);
  for (DirEntry e; reader.Next(&e);) listed.insert(e.name);
  EXPECT_EQ(listed, std::set<std::string>{name});
  FileStamp stamp;
  ASSERT_TRUE(StampOf(path, &stamp));
  EXPECT_EQ(stamp.size, 3u);
  File original = File::OpenExclusive(path);
  char buffer[8];
  EXPECT_EQ(std::string(buffer, original.Read(buffer, sizeof buffer)), "old");
  original.Close();
  File replacement = File::CreateTemporary(temp, path);
  replacement.Write("new!", 4);
  ReplaceFileAtomically(replacement, path, temp + ".aside");
  File read = File::OpenRead(path);
  EXPECT_EQ(std::string(buffer, read.Read(buffer, sizeof buffer)), "new!");
  read.Close();
  RemoveFile(path);
  EXPECT_FALSE(StampOf(path, &stamp));
}

// Names are the system's own, whatever their script, and come back from a listing in
// the bytes that open them. A name that ends in a dot or a blank is a name too.
TEST_F(FileTest, NamesInAnyScript) {
  const char* const names[] = {
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.c",    // 日本語.c
      "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.CPP",  // 한국어.CPP
      "\xF0\x9F\x98\x80.h",                        // 😀.h
      "\xE4\xB8\xAD\xE6\x96\x87.c",                // 中文.c
      "end. ",
  };
  for (const char* name : names) {
    const std::string folder = PathOf(std::string("in ") + name);
    MakeFolder(folder);
    MakeUseAndRemove(folder, name);
  }
}

// No limit of the system's old calls: paths far beyond Windows' 260 characters, named
// whole or from the current folder, work as short ones.
TEST_F(FileTest, PathsLongerThanTheOldLimit) {
  std::string folder = dir_.string(), relative = ".";
  while (folder.size() < 320) {
    const std::string name = "\xE6\xB7\xB1" + std::string(40, 'd');  // 深ddd…
    folder += PathSeparator() + name;
    relative += PathSeparator() + name;
    MakeFolder(folder);
  }
  MakeUseAndRemove(folder, std::string(100, 'f') + ".c");
  const fs::path was = fs::current_path();
  fs::current_path(dir_);
  MakeUseAndRemove(relative, "r.c");
  MakeUseAndRemove(
      relative + PathSeparator() + ".." + PathSeparator() + folder.substr(folder.rfind(PathSeparator()) + 1), "u.c");
  fs::current_path(was);
}

TEST_F(FileTest, OffsetsBeyondFourGiB) {
  constexpr std::uint64_t kBig = (std::uint64_t{1} << 32) + 10;
  std::string path = Make("big.c", "");
  fs::resize_file(path, kBig);  // sparse: costs no disk
  File f = File::OpenExclusive(path);
  EXPECT_EQ(f.Size(), kBig);
  f.Seek(kBig - 3);
  f.Write("end", 3);
  f.Seek(kBig - 4);
  char buffer[8];
  ASSERT_EQ(f.Read(buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string("\0end", 4));
}

// The kinds a listing tells and the identities that let a walk enter a folder once,
// whatever path leads to it.
TEST_F(FileTest, DirReaderListsEntriesAndFileIds) {
  Make("f.c", "");
  fs::create_directory(dir_ / "sub");
  std::set<std::pair<std::string, DirEntry::Kind>> want = {{"f.c", DirEntry::kFile}, {"sub", DirEntry::kFolder}};
#ifndef _WIN32
  fs::create_directory_symlink(dir_ / "sub", dir_ / "link");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  ASSERT_EQ(mkfifo((dir_ / "fifo.c").c_str(), 0644), 0);
  want.insert({{"link", DirEntry::kLink}, {"dangling", DirEntry::kLink}, {"fifo.c", DirEntry::kOther}});
#endif
  std::set<std::pair<std::string, DirEntry::Kind>> seen;
  DirReader reader;
  reader.Open(dir_.string());
  for (DirEntry e; reader.Next(&e);) seen.insert({e.name, e.kind});
  EXPECT_EQ(seen, want);
  EXPECT_EQ(FileFailureOf([&] { DirReader().Open((dir_ / "f.c").string()); }).m_cause, CFileException::badPath);
  EXPECT_EQ(FileFailureOf([&] { DirReader().Open((dir_ / "gone").string()); }).m_strFileName, (dir_ / "gone").string());

  DirEntry::Kind kind;
  FileId sub, sub_again, top, file;
  ASSERT_TRUE(GetFileInfo((dir_ / "sub").string(), &kind, &sub));
  EXPECT_EQ(kind, DirEntry::kFolder);
  ASSERT_TRUE(GetFileInfo((dir_ / "sub" / ".." / "sub").string(), &kind, &sub_again));
  EXPECT_EQ(sub, sub_again);
  ASSERT_TRUE(GetFileInfo(dir_.string(), &kind, &top));
  EXPECT_FALSE(sub == top);
  ASSERT_TRUE(GetFileInfo((dir_ / "f.c").string(), &kind, &file));
  EXPECT_EQ(kind, DirEntry::kFile);
  EXPECT_FALSE(file == sub || file == top);
  EXPECT_FALSE(GetFileInfo((dir_ / "none").string(), &kind, &file));
#ifndef _WIN32
  // A folder that became a link after it was listed is not entered unless asked.
  EXPECT_EQ(FileFailureOf([&] { DirReader().Open((dir_ / "link").string(), false); }).m_cause, CFileException::badPath);
  DirReader().Open((dir_ / "link").string(), true);
  FileId link;
  ASSERT_TRUE(GetFileInfo((dir_ / "link").string(), &kind, &link));
  EXPECT_EQ(kind, DirEntry::kFolder);
  EXPECT_EQ(sub, link);
  ASSERT_TRUE(GetFileInfo((dir_ / "fifo.c").string(), &kind, &file));
  EXPECT_EQ(kind, DirEntry::kOther);
  EXPECT_FALSE(GetFileInfo((dir_ / "dangling").string(), &kind, &top));
#endif
}

#ifdef _WIN32
// Paths are WTF-8: the system's Unicode tables lower every script, whatever the code
// page; bytes that are no path lose the case of their ASCII letters alone.
TEST(Text, LowerCasePathInUnicode) {
  EXPECT_EQ(LowerCasePath("\xC3\x84\xCE\xA3/A.C", 936, nullptr), "\xC3\xA4\xCF\x83/a.c");  // ÄΣ/A.C
  EXPECT_EQ(LowerCasePath("\xE6\xBA\x90.CPP", 1252, nullptr), "\xE6\xBA\x90.cpp");         // 源.CPP
  EXPECT_EQ(LowerCasePath("\xED\xA0\x80X.C", 936, nullptr), "\xED\xA0\x80x.c");            // a lone surrogate
  EXPECT_EQ(LowerCasePath("\xD6\xD0.C\xFF", 936, nullptr), "\xD6\xD0.c\xFF");
}
#else
TEST(Text, LowerCasePathStepsOverDoubleByteCharacters) {
  // GBK's lead bytes; 0x81 0x41 is one character whose trail byte looks like 'A'.
  bool gbk_lead[256] = {};
  for (int b = 0x81; b <= 0xFE; ++b) gbk_lead[b] = true;
  EXPECT_EQ(LowerCasePath("D\xD6\xD0/A\x81\x41.C", 936, gbk_lead), "d\xD6\xD0/a\x81\x41.c");
  EXPECT_EQ(LowerCasePath("X\x81", 936, gbk_lead), "x\x81");
  EXPECT_EQ(LowerCasePath("\xD4\xB4.CPP", 936, gbk_lead), "\xD4\xB4.cpp");
  EXPECT_EQ(LowerCasePath("\x80.X\xFF", 936, gbk_lead), "\x80.x\xFF");  // single bytes above 0x7F stay
  EXPECT_EQ(LowerCasePath("A\x81\x41.C", 1252, nullptr), "a\x81\x61.c");
}
#endif

// Files that are not UTF-8 are read in the system's code page only where the cleaner
// knows that code page's characters.
TEST(Text, DefaultTextCodePage) {
  EXPECT_EQ(DefaultTextCodePage([](unsigned) { return true; }), SystemAnsiCodePage());
  EXPECT_EQ(DefaultTextCodePage([](unsigned) { return false; }), 936u);
}

TEST(Text, ProductStringsAndSystemMessages) {
  InstallSystemTexts();
  EXPECT_EQ(LoadProductString(61858), UserTextFromUtf8("没有找到 %1。"));
  EXPECT_EQ(LoadProductString(1), "");
#ifdef _WIN32
  EXPECT_NE(SystemMessage(0x80070005L), "");  // the system's own text
#else
  EXPECT_EQ(SystemMessage(0x80070005L), "");
#endif
  EXPECT_EQ(SystemAnsiCodePage(), 936u);
}

#ifdef _WIN32

// The attributes that Windows keeps instead of permission bits go with the file.
TEST_F(FileTest, CopyAttributesFromKeepsTheOriginalsAttributes) {
  const std::string original_path = Make("a.c", "x");
  ASSERT_TRUE(::SetFileAttributesA(original_path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  const std::string path = (dir_ / "b.c").string();
  File f = File::CreateTemporary(path, path);
  File original = File::OpenExclusive(original_path);
  f.CopyAttributesFrom(original);
  f.Close();
  EXPECT_EQ(::GetFileAttributesA(path.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

// Another program's handle that shares reading and writing but not deleting, as an
// editor's does: the file cannot be opened exclusively, nor replaced, nor taken for
// a stale temporary; each failure names the file as shared, and nothing is lost.
TEST_F(FileTest, FileHeldWithoutShareDelete) {
  const std::string held = Make("held.c", "theirs");
  const std::string temp_path = (dir_ / ".held.c.gorvane-00000001.tmp").string();
  HANDLE other = ::CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);

  EXPECT_EQ(FileFailureOf([&] { File::OpenExclusive(held); }).m_cause, CFileException::sharingViolation);
  File temp = File::CreateTemporary(temp_path, held);
  temp.Write("ours", 4);
  const std::string aside = (dir_ / ".held.c.gorvane-00000003.tmp").string();
  CFileException e = FileFailureOf([&] { ReplaceFileAtomically(temp, held, aside); });
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  EXPECT_EQ(e.m_strFileName, held);
  EXPECT_FALSE(temp.is_open());
  EXPECT_EQ(Slurp(held), "theirs");
  EXPECT_EQ(Slurp(temp_path), "ours");
  EXPECT_FALSE(fs::exists(aside));

  const std::string their_temp = Make(".x.c.gorvane-00000002.tmp", "half");
  HANDLE reader = ::CreateFileA(their_temp.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(RemoveStaleTemporary(their_temp));
  ::CloseHandle(reader);
  EXPECT_TRUE(fs::exists(their_temp));

  ::CloseHandle(other);
  File again = File::OpenExclusive(temp_path);
  ReplaceFileAtomically(again, held, aside);
  EXPECT_EQ(Slurp(held), "ours");
}

// The old data set aside by a replacement go with their name, but data that another
// name still shows (a hard link made since the original was read) stay whole.
TEST_F(FileTest, ReplacingLeavesTheOldDataToAnotherLinkWhole) {
  const std::string path = Make("b.c", "old"), link = PathOf("other.c"), aside = PathOf(".b.c.aside");
  ASSERT_TRUE(::CreateHardLinkW(SystemPath(link).c_str(), SystemPath(path).c_str(), nullptr));
  File temp = File::CreateTemporary(PathOf(".b.c.tmp"), path);
  temp.Write("new", 3);
  ReplaceFileAtomically(temp, path, aside);
  EXPECT_EQ(Slurp(path), "new");
  EXPECT_EQ(Slurp(link), "old");
  std::vector<std::string> names = FileNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.c", "other.c"}));
}

// The flushes of a batch run at once; the failure told is the first file's in the
// list that failed, whatever failed first in time.
TEST_F(FileTest, SyncAllTellsTheFirstFailureInTheList) {
  std::vector<File> files;
  std::vector<File*> batch;
  for (int i = 0; i < 40; ++i) {
    const std::string name = PathOf(std::to_string(i) + ".c");
    files.push_back(File::CreateTemporary(name, name));
    files.back().Write("x", 1);
  }
  for (File& file : files) batch.push_back(&file);
  files[37].Close();
  files[23].Close();  // a closed file cannot be flushed
  EXPECT_EQ(FileFailureOf([&] { File::SyncAll(batch); }).m_strFileName, PathOf("23.c"));
  files[37] = File::CreateTemporary(PathOf("g.c"), PathOf("g.c"));
  files[23] = File::CreateTemporary(PathOf("h.c"), PathOf("h.c"));
  EXPECT_NO_THROW(File::SyncAll(batch));
}

// NTFS takes names that are no valid UTF-16; such a name is listed, opened and
// replaced as any other.
TEST_F(FileTest, NameWithALoneSurrogate) {
  const std::wstring folder = SystemPath(dir_.string());
  const std::wstring name =
      L"a\xD800"
      L"b.c";
  HANDLE h = ::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  // Wine keeps names in UTF-8, which has no form for them.
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system takes no such name: " << ::GetLastError();
  ::CloseHandle(h);
  ASSERT_TRUE(::DeleteFileW((folder + L"\\" + name).c_str()));
  MakeUseAndRemove(dir_.string(),
                   "a\xED\xA0\x80"
                   "b.c");
}

// Every path the walk may be given, in the one form that the wide calls take whole.
TEST_F(FileTest, SystemPathIsAbsoluteBackslashedAndResolved) {
  const std::wstring here = SystemPath(".");
  ASSERT_EQ(here.compare(0, 4, L"\\\\?\\"), 0);
  struct Case {
    const char* path;
    std::wstring want;
  } cases[] = {
      {"C:\\a\\b.c", L"\\\\?\\C:\\a\\b.c"},
      {"C:/a/./b//../c/", L"\\\\?\\C:\\a\\c\\"},
      {"C:\\..\\x", L"\\\\?\\C:\\x"},
      {"C:\\", L"\\\\?\\C:\\"},
      {"C:\\a\\end. ", L"\\\\?\\C:\\a\\end. "},  // kept: a name of its own
      {"\\\\server\\share\\x\\..\\y", L"\\\\?\\UNC\\server\\share\\y"},
      {"//server/share", L"\\\\?\\UNC\\server\\share\\"},
      {"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\a\\..\\b"},  // taken as it is, as the system does
      {"\\\\.\\pipe\\p", L"\\\\.\\pipe\\p"},
      {"\xE4\xB8\xAD/\xF0\x9F\x98\x80", here + L"\\\u4E2D\\\U0001F600"},
      {"a\\..\\..\\b", here.substr(0, here.rfind(L'\\')) + L"\\b"},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemPath(c.path), c.want) << c.path;
  EXPECT_EQ(SystemPath("\\x").substr(0, 7), here.substr(0, 7));  // the current drive's root
  const CFileException e = FileFailureOf([] { SystemPath("C:\\\xD6\xD0.c", "shown.c"); });
  EXPECT_EQ(e.m_cause, CFileException::badPath);
  EXPECT_EQ(e.m_strFileName, "shown.c");
}

// The replacement keeps what Windows keeps of a file besides its data: its creation
// time and attributes stay those of the original.
TEST_F(FileTest, ReplaceKeepsTheOriginalsCreationTime) {
  // Wine's ReplaceFileW renames, as the fallback does.
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) GTEST_SKIP() << "Wine";
  const std::string path = Make("kept.c", "old");
  HANDLE h = ::CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILE_BASIC_INFO basic = {};
  basic.CreationTime.QuadPart = 126227808000000000LL;  // 2001-01-01
  basic.FileAttributes = FILE_ATTRIBUTE_HIDDEN;
  ASSERT_TRUE(::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic));
  ::CloseHandle(h);
  File temp = File::CreateTemporary(PathOf(".kept.tmp"), path);
  temp.Write("new", 3);
  ReplaceFileAtomically(temp, path, PathOf(".kept.aside"));
  EXPECT_EQ(Slurp(path), "new");
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftCreationTime.dwHighDateTime, static_cast<DWORD>(126227808000000000LL >> 32));
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(FileNames(), std::vector<std::string>{"kept.c"});
}

#else

TEST_F(FileTest, CreateTemporaryIsPrivateAndCopiesAttributes) {
  std::string original_path = Make("a.c", "x");
  fs::permissions(original_path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read | fs::perms::set_gid);
  std::string path = (dir_ / "b.c").string();
  File f = File::CreateTemporary(path, path);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  File original = File::OpenExclusive(original_path);
  f.CopyAttributesFrom(original);
  EXPECT_EQ(fs::status(path).permissions(), fs::status(original_path).permissions());
}

TEST_F(FileTest, ResolveForRewriteFollowsLinksToTheEnd) {
  std::string target = Make("t.c", "x");
  fs::create_symlink(target, dir_ / "l1.c");
  fs::create_symlink("l1.c", dir_ / "l2.c");  // relative, through another link
  EXPECT_EQ(ResolveForRewrite((dir_ / "l2.c").string()), fs::canonical(target).string());
  EXPECT_EQ(ResolveForRewrite(target), target);
  std::string missing = (dir_ / "none.c").string();
  EXPECT_EQ(ResolveForRewrite(missing), missing);
}

#endif  // _WIN32

}  // namespace
}  // namespace gorvane::platform
