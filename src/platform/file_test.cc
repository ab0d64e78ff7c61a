#include "platform/file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "errors/failure.h"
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

TEST_F(FileTest, DirReaderListsEntriesAndFileIds) {
  Make("f.c", "");
  fs::create_directory(dir_ / "sub");
  fs::create_directory_symlink(dir_ / "sub", dir_ / "link");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  ASSERT_EQ(mkfifo((dir_ / "fifo.c").c_str(), 0644), 0);
  std::set<std::pair<std::string, DirEntry::Kind>> seen;
  DirReader reader;
  reader.Open(dir_.string());
  for (DirEntry e; reader.Next(&e);) seen.insert({e.name, e.kind});
  std::set<std::pair<std::string, DirEntry::Kind>> want = {{"f.c", DirEntry::kFile},
                                                           {"sub", DirEntry::kFolder},
                                                           {"link", DirEntry::kLink},
                                                           {"dangling", DirEntry::kLink},
                                                           {"fifo.c", DirEntry::kOther}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(FileFailureOf([&] { DirReader().Open((dir_ / "f.c").string()); }).m_cause, CFileException::badPath);
  EXPECT_EQ(FileFailureOf([&] { DirReader().Open((dir_ / "gone").string()); }).m_strFileName,
            (dir_ / "gone").string());
  // A folder that became a link after it was listed is not entered unless asked.
  EXPECT_EQ(FileFailureOf([&] { DirReader().Open((dir_ / "link").string(), false); }).m_cause,
            CFileException::badPath);
  DirReader().Open((dir_ / "link").string(), true);

  DirEntry::Kind kind;
  FileId sub, link, top, file;
  ASSERT_TRUE(GetFileInfo((dir_ / "sub").string(), &kind, &sub));
  EXPECT_EQ(kind, DirEntry::kFolder);
  ASSERT_TRUE(GetFileInfo((dir_ / "link").string(), &kind, &link));
  EXPECT_EQ(kind, DirEntry::kFolder);
  ASSERT_TRUE(GetFileInfo(dir_.string(), &kind, &top));
  ASSERT_TRUE(GetFileInfo((dir_ / "f.c").string(), &kind, &file));
  EXPECT_EQ(kind, DirEntry::kFile);
  ASSERT_TRUE(GetFileInfo((dir_ / "fifo.c").string(), &kind, &file));
  EXPECT_EQ(kind, DirEntry::kOther);
  EXPECT_EQ(sub, link);
  EXPECT_FALSE(sub == top);
  EXPECT_FALSE(GetFileInfo((dir_ / "dangling").string(), &kind, &top));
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
  EXPECT_EQ(PathSeparator(), '/');
}

#endif  // _WIN32

}  // namespace
}  // namespace gorvane::platform
