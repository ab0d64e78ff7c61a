// The catalogue that Windows builds carry in the program (po/builtin_catalogue.py) says
// what gettext reads from the same po/zh_CN.po, text for text.
#include <gtest/gtest.h>

#include <string_view>

#include "cli/language.h"
#include "cli/messages.h"
#include "cli/test_language.h"
#include "platform/builtin_catalogue.h"

namespace gorvane::cli {
namespace {

using platform::CatalogueText;
constexpr const auto& kBuiltIn = platform::kSimplifiedChinese;

TEST(BuiltInCatalogue, GivesEachTextAsGettextDoes) {
  testing::Speak("zh_CN.UTF-8");
  for (const CatalogueText& text : kBuiltIn) EXPECT_STREQ(Tr(Msgid{text.english}), text.translated) << text.english;
  // Texts of several lines and with quotes and backslashes are among them.
  const auto holds = [](const char* english) {
    for (const CatalogueText& text : kBuiltIn)
      if (std::string_view(text.english) == english) return true;
    return false;
  };
  EXPECT_TRUE(holds(msg::kUsageHead.english));
  EXPECT_TRUE(holds(msg::kPatternBadEscape.english));
  EXPECT_TRUE(holds(msg::kPatternOpenBracket.english));
}

}  // namespace
}  // namespace gorvane::cli
