#include "cli/held_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "errors/failure.h"
#include "platform/scratch_folder.h"

namespace gorvane::cli {
namespace {

class HeldBytesTest : public testing::ScratchFolder {};

// Bytes past the memory limit go to a file in TMPDIR; when that folder is missing,
// the failure names it and the variable, rather than a file that was "not found".
TEST_F(HeldBytesTest, AFolderWithoutRoomForTheFileIsNamed) {
  const std::string missing = PathOf("missing");
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", missing.c_str(), 1);
  HeldBytes held(4);
  std::string thrown;
  try {
    held.Append("0123456789", 10);
  } catch (const CException& e) {
    thrown = e.Text();
  }
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(thrown, "无法创建标准输入的临时文件: 没有找到 临时文件夹 " + missing + " (由 TMPDIR 设定)。");
}

}  // namespace
}  // namespace gorvane::cli
