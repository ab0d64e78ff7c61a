#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "errors/failure.h"
#include "errors/string_table.h"
#include "platform/scratch_folder.h"
#include "platform/text.h"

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

TEST_F(FileTest, CreateNewReadWriteSeek) {
  std::string path = (dir_ / "new.c").string();
  {
    File f = File::CreateNew(path);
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
  EXPECT_THROW(File::CreateNew(path), CFileException);
}

// A failed open or create as the user reads it: the system's own error, turned into
// the product's text that names the file.
TEST_F(FileTest, FailedOpensEndInTheUsersText) {
  Make("taken.c", "x");
#ifdef _WIN32
  const char* in_missing_folder = "%1 包含错误的路径。";  // ERROR_PATH_NOT_FOUND
  const char* name_taken = "对 %1 的访问被拒绝。";         // ERROR_FILE_EXISTS
#else
  const char* in_missing_folder = "没有找到 %1。";         // ENOENT
  const char* name_taken = "访问 %1 时发生未知错误。";     // EEXIST
#endif
  struct Case {
    const char* what;
    std::string path;
    bool create;
    const char* text;
  } cases[] = {
      {"a file in a missing folder", PathOf("none") + PathSeparator() + "x.c", false, in_missing_folder},
      {"a name longer than the system takes", PathOf(std::string(300, 'n') + ".c"), false,
       "%1 包含错误的路径。"},
      {"a new file whose name is taken", PathOf("taken.c"), true, name_taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFileException e = FileFailureOf([&] { c.create ? File::CreateNew(c.path) : File::OpenExclusive(c.path); });
    EXPECT_EQ(e.Text(), FormatMessage1(UserTextFromUtf8(c.text), c.path));
  }
}

// The walk joins names with PathSeparator() and enters a folder while its path, with
// room for a search pattern, fits MaxPathLength(). Such a folder must list; where
// there is a limit, it is the system's, so one a byte longer must not.
TEST_F(FileTest, FoldersUpToTheWalksPathLimitList) {
  const std::size_t limit = MaxPathLength();
  // Without a limit of its own, the walk still enters folders deeper than Windows' 260.
  const std::size_t longest = limit != 0 ? limit - 2 : 300;
  auto folder_of_length = [&](std::size_t length) {
    std::string folder = dir_.string();
    while (length - folder.size() > 60) folder += PathSeparator() + std::string(49, 'd');
    folder += PathSeparator() + std::string(length - folder.size() - 1, 'e');
    fs::create_directories(folder);
    return folder;
  };
  ASSERT_LT(dir_.string().size() + 10, longest);
  std::string folder = folder_of_length(longest);
  ASSERT_EQ(folder.size(), longest);
  fs::create_directory(fs::path(folder) / "s");
  DirReader reader;
  ASSERT_TRUE(reader.Open(folder));
  DirEntry entry;
  ASSERT_TRUE(reader.Next(&entry));
  EXPECT_EQ(entry.name, "s");
  if (limit != 0) {
    EXPECT_FALSE(DirReader().Open(folder_of_length(longest + 1)));
  }
}

#ifndef _WIN32

TEST_F(FileTest, CreateNewIsPrivateAndCopiesAttributes) {
  std::string original_path = Make("a.c", "x");
  fs::permissions(original_path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read | fs::perms::set_gid);
  std::string path = (dir_ / "b.c").string();
  File f = File::CreateNew(path);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  File original = File::OpenExclusive(original_path);
  f.CopyAttributesFrom(original);
  EXPECT_EQ(fs::status(path).permissions(), fs::status(original_path).permissions());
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

TEST_F(FileTest, WriteFaultIsTheSystemsError) {
  File f = File::CreateNew((dir_ / "full.c").string());
  g_write_fault_for_testing = [](const std::string&) { return ENOSPC; };
  CFileException e = FileFailureOf([&] { f.Write("x", 1); });
  g_write_fault_for_testing = nullptr;
  EXPECT_EQ(e.m_cause, 13);
  EXPECT_EQ(e.m_lOsError, ENOSPC);
  EXPECT_EQ(e.Text(), "访问 " + f.name() + " 时磁盘已满。");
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

TEST_F(FileTest, ReplaceFileAtomicallyKeepsOneName) {
  std::string a = Make("a.tmp", "new");
  std::string b = Make("b.c", "old");
  ReplaceFileAtomically(a, b);
  EXPECT_EQ(Slurp(b), "new");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(RemoveFile(b));
  EXPECT_FALSE(RemoveFile(b));
}

TEST_F(FileTest, DirReaderListsEntriesAndFolderIds) {
  Make("f.c", "");
  fs::create_directory(dir_ / "sub");
  fs::create_directory_symlink(dir_ / "sub", dir_ / "link");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  std::set<std::pair<std::string, bool>> seen;
  DirReader reader;
  ASSERT_TRUE(reader.Open(dir_.string()));
  for (DirEntry e; reader.Next(&e);) seen.insert({e.name, e.is_dir});
  std::set<std::pair<std::string, bool>> want = {
      {"f.c", false}, {"sub", true}, {"link", true}, {"dangling", false}};
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(DirReader().Open((dir_ / "f.c").string()));

  FolderId sub, link, top;
  ASSERT_TRUE(GetFolderId((dir_ / "sub").string(), &sub));
  ASSERT_TRUE(GetFolderId((dir_ / "link").string(), &link));
  ASSERT_TRUE(GetFolderId(dir_.string(), &top));
  EXPECT_EQ(sub, link);
  EXPECT_FALSE(sub == top);
  EXPECT_FALSE(GetFolderId((dir_ / "gone").string(), &top));
}

TEST(Text, LowerCasePathStepsOverDoubleByteCharacters) {
  // 0x81 0x41 is one GBK character whose trail byte looks like 'A'.
  EXPECT_EQ(LowerCasePath("D\xD6\xD0/A\x81\x41.C", 936), "d\xD6\xD0/a\x81\x41.c");
  EXPECT_EQ(LowerCasePath("A\x81\x41.C", 1252), "a\x81\x61.c");
  EXPECT_EQ(LowerCasePath("X\x81", 936), "x\x81");
}

TEST(Text, ProductStringsAndSystemMessages) {
  std::string text;
  ASSERT_TRUE(LoadResourceString(61858, &text));
  EXPECT_EQ(text, "没有找到 %1。");
  EXPECT_FALSE(LoadResourceString(1, &text));
  EXPECT_FALSE(SystemMessageText(0x80070005L, &text));
  EXPECT_EQ(SystemAnsiCodePage(), 936u);
}

#endif  // _WIN32

}  // namespace
}  // namespace gorvane::platform
