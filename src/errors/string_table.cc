#include "errors/string_table.h"

#include <cstring>
#include <iterator>

namespace gorvane {
namespace {

constexpr ProductString kProductStrings[] = {
#define GV_STRING(id, text) {id, text},
#include "errors/strings.inc"
#undef GV_STRING
};

bool CompiledInString(unsigned id, std::string* text) {
  for (const ProductString& s : kProductStrings) {
    if (s.id == id) {
      *text = s.text;
      return true;
    }
  }
  return false;
}

TextSource g_source = {CompiledInString, nullptr, nullptr};

// The simple failure kinds' texts (memory, resource, argument, not supported).
struct ReservedTexts {
  static constexpr unsigned kIds[] = {61473, 61474, 61475, 61477};
  char text[std::size(kIds)][128] = {};

  void Load() {
    for (std::size_t i = 0; i < std::size(kIds); ++i) {
      try {
        std::string s = LoadProductString(kIds[i]);
        std::size_t n = s.size() < sizeof text[i] - 1 ? s.size() : sizeof text[i] - 1;
        std::memcpy(text[i], s.data(), n);
        text[i][n] = '\0';
      } catch (...) {
        text[i][0] = '\0';
      }
    }
  }
  const char* For(unsigned id) const {
    for (std::size_t i = 0; i < std::size(kIds); ++i)
      if (kIds[i] == id) return text[i];
    return "";
  }
};

ReservedTexts& Reserved() {
  static ReservedTexts texts = [] {
    ReservedTexts t;
    t.Load();
    return t;
  }();
  return texts;
}

// Loaded while the program starts, when memory is still there.
[[maybe_unused]] const ReservedTexts& kWarmTexts = Reserved();

}  // namespace

std::span<const ProductString> CompiledInStrings() { return kProductStrings; }

TextSource SetTextSource(const TextSource& source) {
  const TextSource before = g_source;
  // Every Windows application object gives the same source; the texts stay as loaded.
  if (source.product_string == before.product_string && source.system_message == before.system_message &&
      source.file_failure == before.file_failure) {
    return before;
  }
  g_source = source;
  Reserved().Load();
  return before;
}

std::string LoadProductString(unsigned id) {
  std::string text;
  if (!g_source.product_string(id, &text)) text.clear();
  return text;
}

const char* ReservedProductString(unsigned id) { return Reserved().For(id); }

std::string FileFailurePattern(int cause, long os_error) {
  constexpr unsigned kFirstFileCause = 61856;
  std::string pattern;
  if (g_source.file_failure != nullptr && g_source.file_failure(cause, os_error, &pattern)) return pattern;
  return LoadProductString(kFirstFileCause + static_cast<unsigned>(cause));
}

std::string SystemMessage(long code) {
  std::string text;
  if (g_source.system_message == nullptr || !g_source.system_message(code, &text)) text.clear();
  return text;
}

std::string FormatMessage1(const std::string& pattern, const std::string& arg) {
  std::string out;
  out.reserve(pattern.size() + arg.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '1') {
      out += arg;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace gorvane
