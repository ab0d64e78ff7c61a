#include "naive_passes.h"

#include <string_view>

namespace gorvane::bench {
namespace {

bool Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Leftmost match at or after `start`, never beginning on a trail byte.
std::size_t Find(const std::string& text, std::string_view pattern, std::size_t start) {
  for (std::size_t i = start; i + pattern.size() <= text.size();) {
    if (text.compare(i, pattern.size(), pattern) == 0) return i;
    if (Lead(static_cast<unsigned char>(text[i]))) {
      if (i + 1 >= text.size()) return std::string::npos;
      i += 2;
    } else {
      ++i;
    }
  }
  return std::string::npos;
}

int ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  int count = 0;
  for (std::size_t at = Find(text, from, 0); at != std::string::npos; at = Find(text, from, at + to.size())) {
    text.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

void Repeat(std::string& text, std::string_view from, std::string_view to) {
  while (ReplaceAll(text, from, to) != 0) {
  }
}

}  // namespace

std::string NaivePasses(std::string text, const CleanOptions& options) {
  for (;;) {
    const std::size_t p = Find(text, "//", 0);
    if (p == std::string::npos) break;
    const std::size_t q = Find(text, "\r\n", p);
    if (q == std::string::npos) break;
    text.erase(p, q - p);
  }
  Repeat(text, "\t", " ");
  if (options.m_bBlockComments) {
    for (;;) {
      const std::size_t p = Find(text, "/*", 0);
      if (p == std::string::npos) break;
      const std::size_t q = Find(text, "*/", p);
      if (q == std::string::npos) break;
      text.erase(p, q - p + 2);
    }
  }
  if (options.m_bBlankLines) {
    Repeat(text, " \r\n", "\r\n");
    Repeat(text, "\r\n\r\n", "\r\n");
  }
  if (options.m_bExtraSpaces) {
    Repeat(text, "  ", " ");
    Repeat(text, "\r\n ", "\r\n");
    Repeat(text, " ,", ",");
    Repeat(text, ", ", ",");
  }
  return text;
}

}  // namespace gorvane::bench
