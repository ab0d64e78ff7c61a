// Properties of the cleaner over generated texts: the result is never longer, does
// not depend on where the text is cut, is stable under a second cleaning, and keeps
// the C token stream (comments count as blanks) and the directive lines.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cleaner/clean_invariants.h"
#include "cleaner/clean_text.h"
#include "cleaner/kept_comments.h"
#include "cleaner/scan_width.h"

namespace gorvane {
namespace {

using test_support::Shown;

// ---------------------------------------------------------------------------
// Generated texts, built from fragments that meet at every awkward boundary.

std::string RandomText(std::mt19937& rng) {
  static const char* const kCode[] = {"a", "b1", "int", " x", "u8", "L", "R", "u", "0x1F", "1", "'", "\"", "/", "*",
                                      "//", "/*", "*/", "\\", "\r\n", "\n", "\r", " ", "   ", "\t", ",", ";", "-", "#",
                                      "#define A ", "(", ")", "R\"x(", ")x\"", ")\"", "1'0", "e+", ".", "'a'", "\"s\"",
                                      "\\\r\n", "\\\n", "\r\n\r\n", " , ", "\\\\", "*\\\r\n/",
                                      // Lone CRs, and backslashes with blanks before a line end.
                                      "\\\r", "\r\r", "*\\\r/", "\\ \n", "\\\t\r", "\\ \r\n", "%:define B", "(",
                                      // Header names, and what opens one.
                                      "#include <", "#import", "<a//b>", "#if __has_include(", "#elif", "<", ">"};
  static const char* const kUtf8[] = {"\xE4\xB8\xAD", "\xC3\xA9", "\xEF\xBB\xBF"};
  static const char* const kGbk[] = {"\x81\x5C", "\xD6\xD0", "\x81", "\xFE", "\x81R", "\xB0\xA1"};
  std::string text;
  const bool gbk = rng() % 2 == 0;
  if (rng() % 8 == 0) text = "\xEF\xBB\xBF";
  const int n = static_cast<int>(rng() % 60);
  for (int k = 0; k < n; ++k) {
    const unsigned pick = rng() % 10;
    if (pick == 0) {
      text += gbk ? kGbk[rng() % std::size(kGbk)] : kUtf8[rng() % std::size(kUtf8)];
    } else {
      text += kCode[rng() % std::size(kCode)];
    }
  }
  return text;
}

// Bits: block comments, blank lines, extra spaces, kept licences, kept lines, kept
// markers and patterns.
CleanOptions OptionsOf(int flags) {
  static const std::vector<std::string> kPatterns = {"TICKET-[0-9]+", "^ keep$"};
  static const auto kKept = [] {
    PatternError error{};
    std::size_t which = 0;
    return KeptComments::Make(true, kPatterns, &error, &which);
  }();
  CleanOptions options;
  if ((flags >> 5) & 1) {
    options.m_bKeepMarkers = 1;
    options.keep_patterns = kPatterns;
    options.kept = kKept;
  }
  options.m_bBlockComments = flags & 1;
  options.m_bBlankLines = (flags >> 1) & 1;
  options.m_bExtraSpaces = (flags >> 2) & 1;
  options.m_bKeepLicense = (flags >> 3) & 1;
  options.m_bKeepLines = (flags >> 4) & 1;
  return options;
}

void CheckProperties(const std::string& text, const CleanOptions& options) {
  // 19 and 31: pieces a little longer than the cleaner's longest look-ahead (a quote,
  // a raw string's delimiter and its '('), so that it reads on from the bytes it held
  // back into the next piece at every offset.
  const std::string broken = test_support::BrokenInvariant(text, options, 936, {1, 2, 3, 7, 19, 31, 4096, 1024576});
  ASSERT_TRUE(broken.empty()) << broken;
}

// The text with comments that stay under kept licences, or words that make a leading
// comment a licence, put in at random places.
// A byte-order mark stays first, and one in four texts gets one.
std::string WithLicenceMarks(std::string text, std::mt19937& rng) {
  static const char* const kMarks[] = {"/*!", "//!", "/* Copyright */", "// (c) ", "\xC2\xA9", "licen"};
  const std::string bom = "\xEF\xBB\xBF";
  const std::size_t first = text.starts_with(bom) ? bom.size() : 0;
  for (unsigned k = rng() % 4; k > 0; --k)
    text.insert(first + rng() % (text.size() - first + 1), kMarks[rng() % std::size(kMarks)]);
  if (first == 0 && rng() % 4 == 0) text.insert(0, bom);
  return text;
}

// The text with the words that keep a comment by its text put in at random places.
std::string WithKeptWords(std::string text, std::mt19937& rng) {
  static const char* const kWords[] = {"NOLINT",   " FALLTHRU ", "// fall through",  "/* FALLTHROUGH */",
                                       "TICKET-7", " keep",      "clang-format off", "*/"};
  for (unsigned k = 1 + rng() % 3; k > 0; --k)
    text.insert(rng() % (text.size() + 1), kWords[rng() % std::size(kWords)]);
  return text;
}

TEST(CleanProperties, HoldForGeneratedTexts) {
  std::mt19937 rng(20261215), marks(7), words(11);
  for (int round = 0; round < 4000; ++round) {
    const std::string plain = RandomText(rng);
    const std::string marked = WithLicenceMarks(plain, marks);
    const std::string worded = WithKeptWords(marked, words);
    // Kept words on every fourth text: reading comment texts costs the most.
    for (int flags = 0; flags < (round % 4 == 0 ? 64 : 32); ++flags) {
      const CleanOptions options = OptionsOf(flags);
      const std::string& text = flags >= 32 ? worded : flags < 8 ? plain : marked;
      SCOPED_TRACE("flags " + std::to_string(flags) + " text \"" + Shown(text) + "\"");
      CheckProperties(text, options);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(CleanProperties, LongCommentsAndLiteralsCrossChunks) {
  // Constructs that outgrow any chunk: the cleaner keeps only a few bytes of state.
  const std::string big(5000, 'x');
  const std::string texts[] = {
      "a /*" + big + "*/ b\r\n",
      "// " + big + "\\\r\n" + big + "\r\nint y;\r\n",
      "s = \"" + big + "\\\"" + big + "\"; // c\r\n",
      "r = R\"d(" + big + ")d " + big + ")d\"; /* c */\r\n",
      // The longest delimiter, and one byte more, which makes an ordinary string.
      "r = R\"0123456789abcdef(" + big + ")0123456789abcde\"" + big + ")0123456789abcdef\"; // c\r\n",
      "r = R\"0123456789abcdefg(\" // c\r\n",
      "a" + std::string(3000, ' ') + "\r\n" + std::string(3000, '\n') + "b, " + std::string(3000, '\t') + ",c",
      "int x; /*" + big,  // unclosed: kept as it stands
      // Kept by their text once their start went by: read again from there.
      "a; /* " + big + " NOLINT */ b; // " + big + " TICKET-1\r\nc; /* x */ // y\r\n",
      "// " + big + " NOLINT\\\n" + big + "\n/* FALLTHRU *\\\r\n/ d; // " + big + "clang-format on",
  };
  for (const std::string& text : texts) {
    for (int flags = 0; flags < 64; ++flags) {
      const CleanOptions options = OptionsOf(flags);
      SCOPED_TRACE("flags " + std::to_string(flags));
      CheckProperties(text, options);
    }
  }
}

// Every scan width this machine runs gives what the byte-by-byte scan gives, with the
// stops of long generated texts at every offset of the 64-byte blocks the wide scans
// classify, and bytes from 0x80 on among them.
TEST(CleanProperties, EveryScanWidthCleansAlike) {
  struct Cap {
    ScanWidth before = LimitScanWidth(ScanWidth::kScalar);
    ~Cap() { LimitScanWidth(before); }
  } cap;
  std::mt19937 rng(64);
  std::vector<std::string> texts;
  for (int round = 0; round < 24; ++round) {
    std::string text(static_cast<std::size_t>(round % 64), 'x');
    while (text.size() < 600) text += RandomText(rng) + std::string(rng() % 70, rng() % 2 ? ' ' : 'y');
    texts.push_back(text);
  }
  std::vector<std::string> scalar;
  for (const std::string& text : texts)
    for (int flags = 0; flags < 64; ++flags) scalar.push_back(CleanText(text, OptionsOf(flags), 936));
  for (const ScanWidth width : {ScanWidth::kSse2, ScanWidth::kAvx2}) {
    if (width > WidestScan()) continue;
    LimitScanWidth(width);
    ASSERT_EQ(CurrentScanWidth(), width);
    std::size_t k = 0;
    for (const std::string& text : texts) {
      for (int flags = 0; flags < 64; ++flags, ++k) {
        SCOPED_TRACE("width " + std::to_string(static_cast<int>(width)) + " flags " + std::to_string(flags) +
                     " text \"" + Shown(text) + "\"");
        ASSERT_EQ(CleanText(text, OptionsOf(flags), 936), scalar[k]);
      }
    }
  }
}

}  // namespace
}  // namespace gorvane
