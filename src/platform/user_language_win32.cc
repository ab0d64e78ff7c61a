#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/builtin_catalogue.h"
#include "platform/user_language.h"
#include "platform/wide_path.h"

namespace gorvane::platform {
namespace {

const std::unordered_map<std::string_view, const char*>* g_texts = nullptr;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// As gettext reads a language name: "zh_CN.UTF-8" and "zh_CN@latin" name the
// catalogue zh_CN.
bool NamesOurCatalogue(std::string name) {
  name = name.substr(0, name.find_first_of(".@"));
  return name == "zh_CN";
}

// The variables, when set, choose as gettext does: LC_ALL, LC_MESSAGES or LANG name
// the locale, "C" and "POSIX" keep the English; LANGUAGE, a list of languages, is
// looked through for one with a catalogue. Without them, the user's UI language.
bool WantsChinese() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = Variable(name);
    if (!locale.empty()) break;
  }
  if (locale == "C" || locale == "POSIX") return false;
  const std::string languages = Variable("LANGUAGE");
  if (!languages.empty()) {
    for (std::size_t at = 0; at <= languages.size();) {
      const std::size_t end = std::min(languages.find(':', at), languages.size());
      if (NamesOurCatalogue(languages.substr(at, end - at))) return true;
      at = end + 1;
    }
    return false;
  }
  if (!locale.empty()) return NamesOurCatalogue(locale);
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE;
}

}  // namespace

std::string UseUserLanguage(const char* /*domain*/, const std::string& /*catalogue_dir*/) {
  delete g_texts;
  g_texts = nullptr;
  if (WantsChinese()) {
    auto* texts = new std::unordered_map<std::string_view, const char*>;
    for (const CatalogueText& text : kSimplifiedChinese) texts->emplace(text.english, text.translated);
    g_texts = texts;
  }
  // Text goes out as UTF-8, or to a console as its UTF-16 (terminal.h).
  return "UTF-8";
}

void ShowTranslationsIn(const char* /*domain*/, const std::string& /*codeset*/) {}

const char* Translate(const char* /*domain*/, const char* english) {
  if (!g_texts) return english;
  const auto found = g_texts->find(english);
  return found == g_texts->end() ? english : found->second;
}

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.erase(path.find_last_of(L"\\/") == std::wstring::npos ? 0 : path.find_last_of(L"\\/"));
  return Wtf8FromWide(path);
}

}  // namespace gorvane::platform
