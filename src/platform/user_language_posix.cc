#include <langinfo.h>
#include <libintl.h>

#include <clocale>
#include <filesystem>

#include "platform/user_language.h"

namespace gorvane::platform {

std::string UseUserLanguage(const char* domain, const std::string& catalogue_dir) {
  // The messages' category alone: numbers ("%.2f"), character classes and the order of
  // names stay those of the C locale, so that neither the cleaning nor a figure shown
  // changes with the user's locale.
  std::setlocale(LC_MESSAGES, "");
  // Without a folder of its own, gettext looks where the system keeps catalogues.
  if (!catalogue_dir.empty()) bindtextdomain(domain, catalogue_dir.c_str());
  // Texts and names are shown in the character set of the user's LC_CTYPE (GBK under
  // zh_CN.GBK), which is only looked at, for the reason above. (newlocale would serve
  // as well, but leaks its search path when LOCPATH is set.)
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  const std::string codeset = std::setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : "";
  std::setlocale(LC_CTYPE, ctype.c_str());
  return codeset;
}

void ShowTranslationsIn(const char* domain, const std::string& codeset) {
  bind_textdomain_codeset(domain, codeset.c_str());
}

const char* Translate(const char* domain, const char* english) { return dgettext(domain, english); }

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

}  // namespace gorvane::platform
