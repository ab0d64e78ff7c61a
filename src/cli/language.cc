#include "cli/language.h"

#include <filesystem>

#include "cli/display_text.h"
#include "cli/failure_texts.h"
#include "platform/user_language.h"

namespace gorvane::cli {
namespace {

constexpr const char kDomain[] = "gorvane";

}  // namespace

const char* Tr(Msgid text) { return platform::Translate(kDomain, text.english); }

void UseUserLanguage(const std::string& catalogue_dir) {
  // The C locale's ASCII, or a locale the system lacks, keeps UTF-8.
  const std::string shown_in = ShowIn(platform::UseUserLanguage(kDomain, catalogue_dir));
  platform::ShowTranslationsIn(kDomain, shown_in);
  UseTranslatedFailureTexts();
}

std::string CatalogueDir() {
  const std::string folder = platform::ProgramFolder();
  if (folder.empty()) return {};
  return (std::filesystem::path(folder) / GORVANE_CATALOGUE_FROM_BIN).lexically_normal().string();
}

}  // namespace gorvane::cli
