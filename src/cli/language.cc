#include "cli/language.h"

#include <langinfo.h>
#include <libintl.h>

#include <clocale>
#include <filesystem>

#include "cli/display_text.h"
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
  // Texts and names are shown in the character set of the user's LC_CTYPE (GBK under
  // zh_CN.GBK), which is only looked at, for the reason above. The C locale's ASCII,
  // or a locale the system lacks, keeps UTF-8. (newlocale would serve as well, but
  // leaks its search path when LOCPATH is set.)
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  const std::string codeset = std::setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : "";
  std::setlocale(LC_CTYPE, ctype.c_str());
  bind_textdomain_codeset(kDomain, ShowIn(codeset).c_str());
  UseTranslatedFailureTexts();
}

std::string CatalogueDir() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (self.parent_path() / GORVANE_CATALOGUE_FROM_BIN).lexically_normal().string();
}

}  // namespace gorvane::cli
