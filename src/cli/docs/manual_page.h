// The manual page gorvane(1), written from the option table in roff man(7).
#pragma once

#include <string>

namespace gorvane::cli::docs {

enum class Language { kEnglish, kChinese };

// `date` is the page's date (YYYY-MM-DD), `version` the program's.
std::string ManualPage(Language language, const std::string& version, const std::string& date);

}  // namespace gorvane::cli::docs
