#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "cleaner/byte_pattern.h"
#include "cleaner/pattern_search.h"

namespace gorvane {
namespace {

// Whether a text fed to `search` in pieces of `piece` bytes holds a match.
bool MatchesInPieces(PatternSearch& search, std::string_view text, std::size_t piece) {
  search.Begin();
  for (std::size_t i = 0; i < text.size(); i += piece) {
    const std::string_view part = text.substr(i, piece);
    search.Feed(reinterpret_cast<const unsigned char*>(part.data()), part.size());
  }
  return search.MatchesAtEnd();
}

// Whether `pattern` matches somewhere in `text`, the text fed in pieces of `piece` bytes.
bool Matches(std::string_view pattern, std::string_view text, std::size_t piece = 1) {
  BytePattern compiled;
  PatternError error{};
  EXPECT_TRUE(compiled.Add(pattern, &error)) << pattern << " at " << error.at;
  PatternSearch search(compiled);
  return MatchesInPieces(search, text, piece);
}

struct MatchCase {
  const char* pattern;
  const char* text;
  bool matches;
};

TEST(PatternSearch, ReadsExtendedRegularExpressions) {
  const MatchCase cases[] = {
      {"TICKET-[0-9]+", " see TICKET-42 ", true},
      {"TICKET-[0-9]+", " see TICKET- ", false},
      {"a|b", "xbx", true},
      {"^ab", "ab", true},
      {"^ab", "xab", false},
      {"ab$", "xab", true},
      {"ab$", "abx", false},
      {"^$", "", true},
      {"^$", "x", false},
      {"x*", "", true},
      {"(^|-)ab", "x-ab", true},
      {"(^|-)ab", "xab", false},
      {"ab($|c)", "ab", true},
      {"a.c", "a\nc", true},  // '.' takes any byte, a line end too
      {"a{2,3}b", "aab", true},
      {"^a{2,3}b", "ab", false},
      {"^a{2,3}b", "aaaab", false},
      {"^a{2}$", "aa", true},
      {"^a{2,}$", "aaaaa", true},
      {"^a{0}b$", "b", true},
      {"(ab)+c", "xababc", true},
      {"colou?r", "color", true},
      {"[[:digit:]]{3}", "a12b345", true},
      {"[[:digit:]]{3}", "a12b34", false},
      {"[^a-z]", "abc", false},
      {"[^a-z]", "abC", true},
      {"[]x]", "]", true},
      {"[a-]", "-", true},
      {"[\\]", "\\", true},
      {"a\\.b", "axb", false},
      {"a\\.b", "a.b", true},
      {"\\(x\\)", "(x)", true},
      {"\\*", "*", true},
      {"(a|ab)(c|bcd)(d*)$", "abcd", true},
      {"[[:upper:]][[:lower:]]+", "Hello", true},
      {"[[:space:]]x", "\tx", true},
      {"\xE7\x89\x88", "\xE7\x89\x88\xE6\x9D\x83", true},  // a character outside brackets: its bytes in a row
      {"ab)", "ab)", true},                                // a ')' outside any group is itself
      {"ab)", "ab", false},
      {"(a))", "a)", true},
      {"a|)", ")", true},
  };
  for (const MatchCase& c : cases) {
    for (std::size_t piece : {1, 2, 1000}) {
      EXPECT_EQ(Matches(c.pattern, c.text, piece), c.matches) << c.pattern << " in \"" << c.text << "\" by " << piece;
    }
  }
}

// Patterns a backtracking matcher takes exponential time or deep recursion on: this one
// reads each byte once, and its states stay bounded.
TEST(PatternSearch, LongTextsAndHeavyPatterns) {
  const std::string as(1 << 20, 'a');
  EXPECT_FALSE(Matches("(a|a)*b", as, 4096));
  EXPECT_FALSE(Matches("(a*)*b", as, 4096));
  EXPECT_TRUE(Matches("(.|\n)*a$", as, 4096));
  // Many states: every byte after an 'x' counts up to 16 positions.
  std::string mixed;
  for (int i = 0; i < 200000; ++i) mixed += static_cast<char>('a' + (i * 7919) % 26);
  EXPECT_FALSE(Matches("x.{16}x.{16}x.{16}#", mixed, 333));
  EXPECT_TRUE(Matches("x.{16}[a-z]", mixed, 333));
}

// Text over the bytes of `alphabet` in which "x.{16}x.{16}x.{16}" keeps meeting new
// states, so that the search soon steps its nodes directly.
std::string ChurningText(std::size_t size, std::uint64_t seed, std::string_view alphabet) {
  std::string text(size, ' ');
  for (char& c : text) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    c = alphabet[seed % alphabet.size()];
  }
  return text;
}

constexpr const char* kHeavy = "x.{16}x.{16}x.{16}#";

// Where kHeavy first matches in `text`, by looking.
std::size_t HeavyMatchEnd(std::string_view text) {
  for (std::size_t i = 0; i + 52 <= text.size(); ++i) {
    if (text[i] == 'x' && text[i + 17] == 'x' && text[i + 34] == 'x' && text[i + 51] == '#') return i + 52;
  }
  return std::string_view::npos;
}

// Once the states are given up for the nodes, the answers stay those of the table
// above, for this text and the next ones, through a mark and a rewind.
TEST(PatternSearch, StepsItsNodesOnceItsStatesChurn) {
  const std::string gap(16, 'a');
  const std::string churn = ChurningText(1 << 16, 7, "abx") + "x" + gap + "x" + gap + "x" + gap + "#";
  ASSERT_EQ(HeavyMatchEnd(churn), churn.size());
  const MatchCase cases[] = {
      {"TICKET-[0-9]+", " see TICKET-42 ", true},
      {"TICKET-[0-9]+", " see TICKET- ", false},
      {"^ab", "ab", true},
      {"^ab", "xab", false},
      {"ab$", "xab", true},
      {"ab$", "abx", false},
      {"^$", "", true},
      {"(a|ab)(c|bcd)(d*)$", "abcd", true},
  };
  for (const MatchCase& c : cases) {
    BytePattern compiled;
    PatternError error{};
    ASSERT_TRUE(compiled.Add(kHeavy, &error));
    ASSERT_TRUE(compiled.Add(c.pattern, &error)) << c.pattern;
    PatternSearch search(compiled);
    search.Begin();
    const std::size_t stop = churn.size() - 1;  // the byte before the '#' that matches
    search.Feed(reinterpret_cast<const unsigned char*>(churn.data()), stop);
    search.Mark();
    search.Feed(reinterpret_cast<const unsigned char*>(churn.data()) + stop, 1);
    EXPECT_TRUE(search.MatchesAtEnd());
    search.Rewind();
    EXPECT_FALSE(search.MatchesAtEnd());
    search.Begin();
    search.Feed(reinterpret_cast<const unsigned char*>(c.text), std::string_view(c.text).size());
    EXPECT_EQ(search.MatchesAtEnd(), c.matches) << c.pattern << " in \"" << c.text << "\"";
  }
  // Texts with a match or none, read by a search that gave up its states on the first.
  BytePattern compiled;
  PatternError error{};
  ASSERT_TRUE(compiled.Add(kHeavy, &error));
  PatternSearch search(compiled);
  search.Begin();
  search.Feed(reinterpret_cast<const unsigned char*>(churn.data()), churn.size() - 1);
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    const std::string text = ChurningText(4000, seed, "abx#");
    search.Begin();
    for (std::size_t i = 0; i < text.size(); i += 97) {
      const std::string_view part = std::string_view(text).substr(i, 97);
      search.Feed(reinterpret_cast<const unsigned char*>(part.data()), part.size());
    }
    EXPECT_EQ(search.MatchesAtEnd(), HeavyMatchEnd(text) != std::string_view::npos) << seed;
  }
}

// Whether `pattern` matches in `text` once the search reads its nodes rather than
// states: a text on which kHeavy churns comes first.
bool MatchesOnNodes(std::string_view pattern, std::string_view text, std::size_t piece) {
  BytePattern compiled;
  PatternError error{};
  EXPECT_TRUE(compiled.Add(kHeavy, &error));
  EXPECT_TRUE(compiled.Add(pattern, &error)) << pattern;
  PatternSearch search(compiled);
  search.Begin();
  const std::string churn = ChurningText(1 << 16, 7, "abx");
  search.Feed(reinterpret_cast<const unsigned char*>(churn.data()), churn.size());
  return MatchesInPieces(search, text, piece);
}

struct TextCase {
  const char* pattern;
  std::string text;
  bool matches;
};

// Each case read by states and by nodes, the text fed in pieces of several sizes.
template <std::size_t N>
void ExpectOnStatesAndNodes(const TextCase (&cases)[N]) {
  for (const TextCase& c : cases) {
    for (std::size_t piece : {1, 7, 1000}) {
      EXPECT_EQ(Matches(c.pattern, c.text, piece), c.matches) << c.pattern << " in \"" << c.text << "\" by " << piece;
      EXPECT_EQ(MatchesOnNodes(c.pattern, c.text, piece), c.matches)
          << c.pattern << " in \"" << c.text << "\" by " << piece << " on nodes";
    }
  }
}

// GNU's word anchors and classes, with the answers of LC_ALL=C grep -Ez on the same
// texts; word bytes are ASCII letters, digits and '_'.
TEST(PatternSearch, ReadsGnuWordAnchorsAsGrepDoes) {
  const TextCase cases[] = {
      {"\\<TODO\\>", " TODO: x", true},
      {"\\<TODO\\>", "TODO", true},
      {"\\<TODO\\>", "TODOS", false},
      {"\\<TODO\\>", "XTODO", false},
      {"\\<TODO\\>", "_TODO", false},
      {"\\<TODO\\>", "(TODO)", true},
      {"\\<TODO\\>", "a-TODO-b", true},
      {"\\<", "x", true},
      {"\\<", " ", false},
      {"\\<", "", false},
      {"\\>", "x", true},
      {"\\>", " ", false},
      {"\\bx\\b", "a x b", true},
      {"\\bx\\b", "axb", false},
      {"\\Bx\\B", "axb", true},
      {"\\Bx\\B", "a x b", false},
      {"\\B", "", true},
      {"\\B", " ", true},
      {"\\b", " ", false},
      {"a\\B", "ab", true},
      {"a\\B", "a", false},
      {"\\w+\\W\\w+", "ab cd", true},
      {"\\w\\w", "a b", false},
      {"\\s", "ab", false},
      {"\\S\\s\\S", "a b", true},
      {"^\\<a", "a", true},
      {"\\`a", "ba", false},
      {"\\`a", "ab", true},
      {"a\\'", "ba", true},
      {"a\\'", "ab", false},
      {"(\\<|x)y", "zy", false},
      {"(\\<|x)y", " y", true},
      {"\\<\\>", "ab", false},
      {"\\<(a|b)\\>", " b ", true},
      {"x\\<*y", "xy", true},
      {"\\<\xC3\xA9", " \xC3\xA9", false},  // a byte from 0x80 on is no word byte
      {"\\>", "\xC3\xA9", false},
  };
  ExpectOnStatesAndNodes(cases);
}

// Counted parts become runs of nodes that the node stepping moves along by a shift;
// where runs meet, branch or end, it follows the nodes one by one.
TEST(PatternSearch, CountedPartsMatchOnNodesAsOnStates) {
  const std::string dots(150, '.');
  const TextCase cases[] = {
      {"(.{50}){3}x", dots + "x", true},
      {"(.{50}){50}x", std::string(2500, 'a') + "x", true},
      {"(.{50}){50}x", std::string(2499, 'a') + "x", false},
      {"(.{50}){3}x", dots.substr(1) + "x", false},
      {"^(.{50}){3}x", "x" + dots + "x", false},
      {"^(a.{3}){2}b$", "a123a123b", true},
      {"^(a.{3}){2}b$", "a123b123b", false},
      {"^([a-c]{2}|x{70}){2}$", "abx", false},
      {"^([a-c]{2}|x{70}){2}$", "ab" + std::string(70, 'x'), true},
      {"^[a-c]{0,5}d", "abcabd", true},
      {"^[a-c]{0,5}d", "abcabcd", false},
      {"(ab{3}c){2,}$", "abbbcabbbc", true},
      {"(ab{3}c){2,}$", "abbbcabbc", false},
      {"\\<[[:alpha:]]{4}\\>", "to do: fix", false},
      {"\\<[[:alpha:]]{4}\\>", "to do: this", true},
  };
  ExpectOnStatesAndNodes(cases);
}

TEST(PatternSearch, SeveralPatternsMatchWhereAnyDoes) {
  BytePattern compiled;
  PatternError error{};
  ASSERT_TRUE(compiled.Add("^one$", &error));
  ASSERT_TRUE(compiled.Add("two", &error));
  PatternSearch search(compiled);
  for (auto [text, matches] : {std::pair{"one", true}, {"x one", false}, {"x two x", true}, {"", false}}) {
    search.Begin();
    search.Feed(reinterpret_cast<const unsigned char*>(text), std::string_view(text).size());
    EXPECT_EQ(search.MatchesAtEnd(), matches) << text;
  }
}

TEST(PatternSearch, RewindForgetsWhatCameAfterTheMark) {
  BytePattern compiled;
  PatternError error{};
  ASSERT_TRUE(compiled.Add("^ FALLTHRU $", &error));
  PatternSearch search(compiled);
  search.Begin();
  const std::string_view text = " FALLTHRU *";
  search.Feed(reinterpret_cast<const unsigned char*>(text.data()), text.size() - 1);
  search.Mark();
  search.Feed(reinterpret_cast<const unsigned char*>(text.data()) + text.size() - 1, 1);
  EXPECT_FALSE(search.MatchesAtEnd());
  search.Rewind();
  EXPECT_TRUE(search.MatchesAtEnd());
}

// Parts that match only the empty text, repeated inside each other: each level
// multiplies the copies a naive compiler makes, so these must not be copied at all.
TEST(BytePattern, RepeatedEmptyPartsCompileAtOnce) {
  const char* patterns[] = {"^((((()){255}){255}){255}){255}x", "^((((((a{0}){255}){255}){255}){255}){255})x",
                            "^((((()()){255}){255}){255}){255}x"};
  for (const char* pattern : patterns) {
    BytePattern compiled;
    PatternError error{};
    ASSERT_TRUE(compiled.Add(pattern, &error)) << pattern;
    PatternSearch search(compiled);
    for (const char* text : {"x", "ax", ""}) {
      search.Begin();
      search.Feed(reinterpret_cast<const unsigned char*>(text), std::string_view(text).size());
      EXPECT_EQ(search.MatchesAtEnd(), std::string_view(text) == "x") << pattern << " on " << text;
    }
  }
}

struct ErrorCase {
  const char* pattern;
  std::size_t at;
  PatternFault fault;
};

TEST(BytePattern, RefusesWhatIsNoPatternAndSaysWhere) {
  const ErrorCase cases[] = {
      {"", 0, PatternFault::kEmpty},
      {"*a", 0, PatternFault::kNothingToRepeat},
      {"a|+", 2, PatternFault::kNothingToRepeat},
      {"(?:a)", 1, PatternFault::kNothingToRepeat},
      {"a{2", 1, PatternFault::kBadCount},
      {"a{3,2}", 1, PatternFault::kBadCount},
      {"a{256}", 1, PatternFault::kBadCount},
      {"a{x}", 1, PatternFault::kBadCount},
      {"TICKET-[0-9", 7, PatternFault::kOpenBracket},
      {"[[:digits:]]", 1, PatternFault::kBadClass},
      {"[[.a.]]", 1, PatternFault::kCollating},
      {"x[[=a=]]", 2, PatternFault::kCollating},
      {"[z-a]", 1, PatternFault::kBadRange},
      {"[\xC3\xA9]", 1, PatternFault::kNotAscii},
      {"(ab", 0, PatternFault::kOpenParen},
      {"a(b(c)", 1, PatternFault::kOpenParen},
      {"(a)\\1", 3, PatternFault::kBackReference},
      {"\\d+", 0, PatternFault::kBadEscape},
      {"a\\n", 1, PatternFault::kControlEscape},
      {"\\t", 0, PatternFault::kControlEscape},
      {"ab\\", 2, PatternFault::kBadEscape},
      {"(((((x{255}){255}){255})))", 0, PatternFault::kTooLarge},
      {"x(a|b){255}", 0, PatternFault::kTooSlow},  // each copy branches: stepped one node at a time
      {"[a-z]{0,255}", 0, PatternFault::kTooSlow},
  };
  for (const ErrorCase& c : cases) {
    BytePattern compiled;
    PatternError error{99, PatternFault::kEmpty};
    EXPECT_FALSE(compiled.Add(c.pattern, &error)) << c.pattern;
    EXPECT_EQ(error.at, c.at) << c.pattern;
    EXPECT_EQ(error.fault, c.fault) << c.pattern;
    EXPECT_TRUE(compiled.empty()) << c.pattern;
  }
  // Groups nested deeper than the parser recurses.
  BytePattern compiled;
  PatternError error{};
  EXPECT_FALSE(compiled.Add(std::string(100000, '(') + std::string(100000, ')'), &error));
  EXPECT_EQ(error.fault, PatternFault::kTooLarge);
}

}  // namespace
}  // namespace gorvane
