#include "cli/test_language.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/language.h"
#include "errors/string_table.h"

namespace gorvane::cli::testing {

void Speak(const char* locale) {
  setenv("LC_ALL", locale, 1);
  unsetenv("LANGUAGE");
  // Another source in between, so that the texts kept for a failure without memory load again.
  SetTextSource({[](unsigned, std::string*) { return false; }, nullptr, nullptr});
  UseUserLanguage(GORVANE_BUILD_CATALOGUE_DIR);
}

namespace {

class Chinese : public ::testing::Environment {
 public:
  void SetUp() override {
    Speak("zh_CN.UTF-8");
    ASSERT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "zh_CN.UTF-8")
        << "the locale zh_CN.UTF-8 is not generated here (tools/install-deps.sh generates it)";
  }
};

[[maybe_unused]] ::testing::Environment* const kChinese = ::testing::AddGlobalTestEnvironment(new Chinese);

}  // namespace
}  // namespace gorvane::cli::testing
