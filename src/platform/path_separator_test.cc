#include "platform/path_separator.h"

#include <gtest/gtest.h>

#include <string>

namespace gorvane::platform {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Code pages 936 and 950 both open a double-byte character with 0x81 to 0xFE.
LeadBytes ChineseLeadBytes() {
  LeadBytes lead{};
  for (unsigned b = 0x81; b <= 0xFE; ++b) lead[b] = true;
  return lead;
}

bool IsBackslashOrSlash(char c) { return c == '\\' || c == '/'; }

// 好運 is BA C3 DF 5C in code page 936, 運行 DF 5C D0 D0; 許功蓋 is B3 5C A5 5C BB 5C in 950.
#define HAO_YUN "\xBA\xC3\xDF\\"
#define YUN_XING "\xDF\\\xD0\xD0"
#define XU_GONG_GAI "\xB3\\\xA5\\\xBB\\"

TEST(FindLastByte, StepsOverDoubleByteCharacters) {
  const LeadBytes lead = ChineseLeadBytes();
  struct Case {
    const char* path;
    std::size_t want;
  } cases[] = {
      {"C:\\w\\" HAO_YUN, 4},
      {"C:\\w\\" HAO_YUN "\\", 9},
      {"C:\\w\\" HAO_YUN "\\" YUN_XING ".c", 9},
      {"C:\\" XU_GONG_GAI, 2},
      {"C:\\" XU_GONG_GAI "\\a.c", 9},
      {"C:/" XU_GONG_GAI "/", 9},
      {HAO_YUN, npos},
      {"", npos},
      // A lead byte that ends the text is a character of its own.
      {"a\\\x81", 1},
      // A lead byte pairs with what follows, as the system reads it.
      {"a\\\x81\\", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindLastByte(c.path, IsBackslashOrSlash, &lead), c.want) << c.path;
}

TEST(FindLastByte, WithoutLeadBytesEveryByteIsACharacter) {
  EXPECT_EQ(FindLastByte("C:\\w\\" HAO_YUN, IsBackslashOrSlash, nullptr), 8u);
  EXPECT_EQ(FindLastByte("C:\\" XU_GONG_GAI "a", IsBackslashOrSlash, nullptr), 8u);
}

#ifndef _WIN32
// POSIX splits a path at every '/', whatever came before it.
TEST(PathSeparator, PosixPathsSplitAtEverySlash) {
  EXPECT_EQ(FindLastSeparator("/w/" HAO_YUN), 2u);
  EXPECT_EQ(FindLastSeparator("/w/\x81/a.c"), 4u);
  EXPECT_TRUE(EndsInSeparator("/w/\x81/"));
  EXPECT_FALSE(EndsInSeparator("/w/" HAO_YUN));
  EXPECT_FALSE(EndsInSeparator(""));
}
#endif

}  // namespace
}  // namespace gorvane::platform
