#include "cli/language.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>

#include "cli/failure_texts.h"

namespace gorvane::cli {
namespace {

constexpr const char kDomain[] = "gorvane";

}  // namespace

const char* Tr(Msgid text) { return dgettext(kDomain, text.english); }

void UseUserLanguage(const std::string& catalogue_dir) {
  // The messages' category alone: numbers ("%.2f"), character classes and the order of
  // names stay those of the C locale, so that neither the cleaning nor a figure shown
  // changes with the user's locale.
  std::setlocale(LC_MESSAGES, "");
  // Without a folder of its own, gettext looks where the system keeps catalogues.
  if (!catalogue_dir.empty()) bindtextdomain(kDomain, catalogue_dir.c_str());
  // The command writes UTF-8 whatever LC_CTYPE says, as it writes the names it shows.
  bind_textdomain_codeset(kDomain, "UTF-8");
  UseTranslatedFailureTexts();
}

std::string CatalogueDir() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (self.parent_path() / GORVANE_CATALOGUE_FROM_BIN).lexically_normal().string();
}

}  // namespace gorvane::cli
