#include "errors/string_table.h"

#include "platform/text.h"

namespace gorvane {

std::string LoadProductString(unsigned id) {
  std::string text;
  if (!platform::LoadResourceString(id, &text)) text.clear();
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
