// The command's texts in English and in Chinese, the Chinese as the Windows program and
// the Chinese manual page have them.
#include "cli/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/option_table.h"
#include "cli/test_language.h"
#include "errors/failure.h"
#include "errors/string_table.h"

namespace gorvane::cli {
namespace {

bool Ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::Speak("zh_CN.UTF-8"); }
};

TEST_F(LanguageTest, FailureTextsSpeakTheUsersLanguage) {
  testing::Speak("zh_CN.UTF-8");
  for (const ProductString& s : CompiledInStrings()) EXPECT_EQ(LoadProductString(s.id), s.text) << s.id;
  EXPECT_EQ(CMemoryException().Text(), "内存不足。");

  testing::Speak("C.UTF-8");
  for (const ProductString& s : CompiledInStrings()) {
    const std::string english = LoadProductString(s.id);
    EXPECT_TRUE(!english.empty() && Ascii(english)) << s.id << ": " << english;
    // Where the Chinese names the file, so does the English.
    EXPECT_EQ(english.find("%1") != std::string::npos, std::string(s.text).find("%1") != std::string::npos)
        << s.id << ": " << english;
  }
  // The memory failure's text too, though it is told from storage filled ahead.
  EXPECT_EQ(CMemoryException().Text(), "Out of memory.");
  EXPECT_EQ(CFileException(CFileException::fileNotFound, 2, "x.c").Text(), "x.c was not found.");
}

TEST_F(LanguageTest, ChineseHelpLinesAreTheManualPages) {
  testing::Speak("zh_CN.UTF-8");
  for (const OptionSpec& o : OptionTable()) EXPECT_STREQ(Tr(Msgid{o.help_en}), o.help) << o.name;
}

}  // namespace
}  // namespace gorvane::cli
