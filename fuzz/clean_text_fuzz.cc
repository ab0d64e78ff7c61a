// Checks the cleaner's invariants on arbitrary bytes: never longer, the same result
// whatever the chunk size, stable under a second cleaning, and the token stream and
// directive lines kept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cleaner/clean_invariants.h"
#include "cleaner/kept_comments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the options, the code page and a chunk size.
  const std::uint8_t control = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  gorvane::CleanOptions options;
  options.m_bBlockComments = control & 1;
  options.m_bBlankLines = (control >> 1) & 1;
  options.m_bExtraSpaces = (control >> 2) & 1;
  static const unsigned kCodepages[] = {936, 950, 932, 1252};
  const unsigned codepage = kCodepages[(control >> 3) & 3];
  // The top bits pick the chunk size, or with 7 one of the kept-licence and
  // kept-line sets, fed in pieces of 3 bytes; the last byte's value over 3 adds the
  // kept markers when odd, and then, over 6 and odd, the text's first line (up to 64
  // bytes) as a pattern to keep by, where it is one.
  const unsigned top = control >> 5;
  std::size_t chunk = 1 + top;
  if (top == 7 && size > 1) {
    const std::uint8_t last = data[size - 1];
    options.m_bKeepLicense = last % 3 != 1;
    options.m_bKeepLines = last % 3 != 0;
    chunk = 3;
    if ((last / 3) & 1) {
      options.m_bKeepMarkers = 1;
      if ((last / 6) & 1) {
        const std::string_view line = text.substr(0, std::min<std::size_t>(64, text.find('\n')));
        options.keep_patterns.emplace_back(line);
      }
      gorvane::PatternError error{};
      std::size_t which = 0;
      options.kept = gorvane::KeptComments::Make(true, options.keep_patterns, &error, &which);
      if (options.kept == nullptr) {
        options.keep_patterns.clear();
        options.kept = gorvane::KeptComments::Make(true, options.keep_patterns, &error, &which);
      }
    }
  }

  const std::string broken = gorvane::test_support::BrokenInvariant(text, options, codepage, {chunk});
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
