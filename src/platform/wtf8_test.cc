#include "platform/wtf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "errors/failure.h"

namespace gorvane::platform {
namespace {

TEST(Wtf8, WritesEachUnitSequenceInItsOneForm) {
  struct Case {
    std::u16string utf16;
    std::string wtf8;
  } cases[] = {
      {u"", ""},
      {u"a.c", "a.c"},
      {u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"日本語", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {u"한국어", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
      // A pair is one code point: 😀 U+1F600, and the last one there is.
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      // Lone surrogates, wherever they stand, keep the 3-byte form of their value.
      {{char16_t{0xD800}}, "\xED\xA0\x80"},
      {{char16_t{0xDFFF}}, "\xED\xBF\xBF"},
      {{u'a', char16_t{0xDC00}, u'b'},
       "a\xED\xB0\x80"
       "b"},
      // A trail before a lead is no pair; a lead followed by a pair stays alone.
      {{char16_t{0xDC00}, char16_t{0xD800}}, "\xED\xB0\x80\xED\xA0\x80"},
      {{char16_t{0xD800}, char16_t{0xD83D}, char16_t{0xDE00}}, "\xED\xA0\x80\xF0\x9F\x98\x80"},
      {{u'x', char16_t{0}, u'y'}, std::string("x\0y", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wtf8FromUtf16(c.utf16), c.wtf8) << c.wtf8;
    EXPECT_EQ(Utf16FromWtf8(c.wtf8), c.utf16) << c.wtf8;
    EXPECT_TRUE(IsWtf8(c.wtf8)) << c.wtf8;
  }
}

TEST(Wtf8, EveryUnitSequenceComesBack) {
  std::mt19937 random(16);
  // Surrogates are drawn often, so that pairs, lone units and their neighbours all occur.
  std::uniform_int_distribution<int> unit(0, 0xFFFF), surrogate(0xD800, 0xDFFF), pick(0, 3);
  for (int round = 0; round < 2000; ++round) {
    std::u16string units(static_cast<std::size_t>(round % 13), u'\0');
    for (char16_t& u : units) u = static_cast<char16_t>(pick(random) == 0 ? unit(random) : surrogate(random));
    const std::string wtf8 = Wtf8FromUtf16(units);
    ASSERT_EQ(Utf16FromWtf8(wtf8), units) << wtf8;
  }
}

TEST(Wtf8, RefusesBytesThatAreNotWtf8) {
  const std::string cases[] = {
      "\x80",              // a continuation alone
      "\xC3",              // cut short
      "\xE6\x97",          // cut short
      "\xC0\xAF",          // overlong '/'
      "\xC1\xBF",          // overlong
      "\xE0\x9F\xBF",      // overlong 3-byte
      "\xF0\x8F\xBF\xBF",  // overlong 4-byte
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",  // no such lead byte
      "\xFF",
      "\xE6\x41\xA5",              // a non-continuation inside
      "\xBA\xC3\xDF\\",            // 好運 in code page 936
      "\xED\xA0\xBD\xED\xB8\x80",  // a pair as two 3-byte forms: a second spelling of 😀
  };
  for (const std::string& c : cases) {
    EXPECT_FALSE(IsWtf8(c)) << c;
    EXPECT_THROW(Utf16FromWtf8(c), CInvalidArgException) << c;
    EXPECT_THROW(Utf16FromWtf8("C:\\w\\" + c + "\\a.c"), CInvalidArgException) << c;
  }
}

}  // namespace
}  // namespace gorvane::platform
