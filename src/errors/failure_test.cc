#include "errors/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "errors/string_table.h"
#include "platform/text.h"

namespace gorvane {
namespace {

// The texts users see: UTF-8 here, the ANSI code page on Windows.
std::string Shown(const char* utf8) { return platform::UserTextFromUtf8(utf8); }

TEST(FileExceptionText, EveryCauseNamesTheFile) {
  struct Case {
    int cause;
    const char* text;
  };
  const Case cases[] = {
      {0, "未发生错误。"},
      {1, "访问 x.c 时发生未知错误。"},
      {2, "没有找到 x.c。"},
      {3, "x.c 包含错误的路径。"},
      {4, "无法打开 x.c，因为打开的文件太多。"},
      {5, "对 x.c 的访问被拒绝。"},
      {6, "与 x.c 相关联的文件句柄不正确。"},
      {7, "无法删除 x.c，因为它是当前目录。"},
      {8, "该目录已满，无法创建 x.c。"},
      {9, "对 x.c 进行查找失败。"},
      {10, "访问 x.c 时遇到硬件 I/O 错误。"},
      {11, "访问 x.c 时遇到共享冲突。"},
      {12, "访问 x.c 时遇到锁定冲突。"},
      {13, "访问 x.c 时磁盘已满。"},
      {14, "试图访问 x.c 时超过它的结尾。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFileException(c.cause, -1, "x.c").Text(), Shown(c.text)) << "cause " << c.cause;
  }
}

TEST(FileExceptionText, EmptyNameIsUnnamedFile) {
  EXPECT_EQ(CFileException(5, 5, "").Text(), Shown("对 未命名的文件 的访问被拒绝。"));
}

TEST(FileExceptionText, EveryPercentOneIsReplaced) {
  EXPECT_EQ(FormatMessage1("%1 and %1, not %2", "a%1"), "a%1 and a%1, not %2");
}

TEST(FailureText, CutToTheBufferAndZeroTerminated) {
  std::string name(600, 'n');
  CFileException e(2, 2, name);
  char buffer[512];
  std::memset(buffer, 'z', sizeof buffer);
  ASSERT_TRUE(e.GetErrorMessage(buffer, sizeof buffer));
  EXPECT_EQ(buffer[511], '\0');
  EXPECT_EQ(std::string(buffer), e.Text().substr(0, 511));
  EXPECT_EQ(e.Text().size(), Shown("没有找到 。").size() + 600);

  char tiny[4] = {'z', 'z', 'z', 'z'};
  ASSERT_TRUE(CMemoryException().GetErrorMessage(tiny, sizeof tiny));
  EXPECT_EQ(std::string(tiny), Shown("内存不足。").substr(0, 3));
  EXPECT_TRUE(CMemoryException().GetErrorMessage(tiny, 0));
  EXPECT_EQ(tiny[0], Shown("内")[0]);  // a zero-size buffer is not written
}

TEST(FailureText, SimpleKinds) {
  EXPECT_EQ(CMemoryException().Text(), Shown("内存不足。"));
  EXPECT_EQ(CInvalidArgException().Text(), Shown("遇到不适当的参数。"));
  EXPECT_EQ(CNotSupportedException().Text(), Shown("试图执行的操作不受支持。"));
  EXPECT_EQ(CResourceException().Text(), Shown("所需资源不可用。"));
  char buffer[16] = "x";
  EXPECT_FALSE(CUserException().GetErrorMessage(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

TEST(FailureText, OleStatusWithoutSystemTextHasNone) {
  // 0x20000001 is a customer-defined code no system describes.
  char buffer[16] = "x";
  EXPECT_FALSE(COleException(0x20000001).GetErrorMessage(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

TEST(FailureText, AGivenSourceSpeaksForEveryKind) {
  const TextSource own = {[](unsigned id, std::string* text) {
                            *text = std::to_string(id) + " %1";
                            return true;
                          },
                          [](long code, std::string* text) {
                            *text = std::to_string(code) + " from the system";
                            return true;
                          },
                          [](int cause, long os_error, std::string* pattern) {
                            *pattern = "%1: cause " + std::to_string(cause) + ", code " + std::to_string(os_error);
                            return os_error == 36;
                          }};
  const TextSource before = SetTextSource(own);
  // The memory failure's text too, though it is told from storage filled ahead.
  EXPECT_EQ(CMemoryException().Text(), "61475 %1");
  EXPECT_EQ(CFileException(2, 2, "x.c").Text(), "61858 x.c");
  EXPECT_EQ(CFileException(3, 36, "x.c").Text(), "x.c: cause 3, code 36");
  EXPECT_EQ(COleException(5).Text(), "5 from the system");
  EXPECT_EQ(LoadProductString(1), "1 %1");
  SetTextSource(before);
  EXPECT_EQ(CMemoryException().Text(), Shown("内存不足。"));
  EXPECT_EQ(CFileException(2, 2, "x.c").Text(), Shown("没有找到 x.c。"));
}

TEST(Raising, KindsAndWhatTheyCarry) {
  EXPECT_THROW(AfxThrowMemoryException(), CMemoryException);
  EXPECT_THROW(AfxThrowUserException(), CUserException);
  EXPECT_THROW(AfxThrowOleException(static_cast<long>(0x8007000EUL)), CMemoryException);
  try {
    AfxThrowOleException(static_cast<long>(0x80070057UL));
    FAIL();
  } catch (const COleException& e) {
    EXPECT_EQ(static_cast<unsigned long>(e.m_sc) & 0xFFFFFFFFUL, 0x80070057UL);
  }
  try {
    AfxThrowFileException(13, -1, "d/x.c");
    FAIL();
  } catch (const CException& e) {
    auto& f = dynamic_cast<const CFileException&>(e);
    EXPECT_EQ(f.m_cause, 13);
    EXPECT_EQ(f.m_lOsError, -1);
    EXPECT_EQ(f.m_strFileName, "d/x.c");
  }
}

TEST(Causes, FromErrno) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3},      {ENAMETOOLONG, 3}, {ELOOP, 3},  {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5},        {EROFS, 5},        {EBADF, 6},  {ENOSPC, 13}, {EIO, 10},
      {ESPIPE, 9}, {EWOULDBLOCK, 11}, {EAGAIN, 11},      {EINVAL, 1}, {EEXIST, 1},
  };
  for (auto [code, cause] : cases) EXPECT_EQ(CauseFromErrno(code), cause) << "errno " << code;
}

}  // namespace
}  // namespace gorvane
