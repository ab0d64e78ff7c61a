#include "walk/exclude_glob.h"

namespace gorvane {
namespace {

// Bytes of the character at `s[i]`: a whole UTF-8 sequence when one starts there,
// otherwise one byte, so that `?` stands for one letter of a UTF-8 name.
std::size_t CharLength(std::string_view s, std::size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  const std::size_t n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  if (n == 1 || i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// Matches the class that starts at p[pi] ('[') against the character c. Sets *end
// behind the class; false in *closed when the class is not closed.
bool ClassMatches(std::string_view p, std::size_t pi, std::string_view c, std::size_t* end, bool* closed) {
  std::size_t i = pi + 1;
  const bool negate = i < p.size() && (p[i] == '!' || p[i] == '^');
  if (negate) ++i;
  bool hit = false;
  bool first = true;
  while (i < p.size() && (p[i] != ']' || first)) {
    first = false;
    std::string_view lo;
    if (p[i] == '\\' && i + 1 < p.size()) ++i;
    lo = p.substr(i, CharLength(p, i));
    i += lo.size();
    if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
      ++i;
      if (p[i] == '\\' && i + 1 < p.size()) ++i;
      std::string_view hi = p.substr(i, CharLength(p, i));
      i += hi.size();
      if (lo <= c && c <= hi && c.size() == lo.size()) hit = true;
    } else if (lo == c) {
      hit = true;
    }
  }
  *closed = i < p.size();
  *end = i + 1;
  return hit != negate;
}

bool SegmentStart(std::string_view p, std::size_t i) { return i == 0 || p[i - 1] == '/'; }

bool Match(std::string_view p, std::size_t pi, std::string_view s, std::size_t si) {
  while (pi < p.size()) {
    const char c = p[pi];
    if (c == '*') {
      const bool dbl =
          pi + 1 < p.size() && p[pi + 1] == '*' && SegmentStart(p, pi) && (pi + 2 == p.size() || p[pi + 2] == '/');
      if (dbl) {
        if (pi + 2 == p.size()) return si < s.size();  // "x/**": everything inside x
        // "**/": zero or more whole folders.
        for (std::size_t at = si; at <= s.size(); ++at) {
          if ((at == si || s[at - 1] == '/') && Match(p, pi + 3, s, at)) return true;
        }
        return false;
      }
      while (pi < p.size() && p[pi] == '*') ++pi;
      for (std::size_t at = si;; ++at) {
        if (Match(p, pi, s, at)) return true;
        if (at == s.size() || s[at] == '/') return false;
      }
    }
    if (si == s.size()) return false;
    if (c == '?') {
      if (s[si] == '/') return false;
      si += CharLength(s, si);
      ++pi;
      continue;
    }
    if (c == '[' && s[si] != '/') {
      std::size_t end = 0;
      bool closed = false;
      const std::string_view ch = s.substr(si, CharLength(s, si));
      const bool hit = ClassMatches(p, pi, ch, &end, &closed);
      // An unclosed class matches nothing, as in git.
      if (!closed || !hit) return false;
      pi = end;
      si += ch.size();
      continue;
    }
    if (c == '\\' && pi + 1 < p.size()) ++pi;
    if (p[pi] != s[si]) return false;
    ++pi;
    ++si;
  }
  return si == s.size();
}

}  // namespace

ExcludeGlob::ExcludeGlob(std::string_view pattern) : text_(pattern) {
  while (pattern.size() > 1 && pattern.back() == '/') {
    folders_only_ = true;
    pattern.remove_suffix(1);
  }
  const bool anchored = pattern.find('/') != std::string_view::npos;
  while (!pattern.empty() && pattern.front() == '/') pattern.remove_prefix(1);
  pattern_ = anchored ? std::string(pattern) : "**/" + std::string(pattern);
}

bool ExcludeGlob::Matches(std::string_view relative, bool is_folder) const {
  if (folders_only_ && !is_folder) return false;
  return Match(pattern_, 0, relative, 0);
}

bool Excluded(const std::vector<ExcludeGlob>& globs, std::string_view relative, bool is_folder) {
  for (const ExcludeGlob& glob : globs) {
    if (glob.Matches(relative, is_folder)) return true;
  }
  return false;
}

}  // namespace gorvane
