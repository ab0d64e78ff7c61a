#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cleaner/clean_in_chunks.h"
#include "cleaner/clean_text.h"
#include "cleaner/scan_width.h"

namespace gorvane {
namespace {

// Test texts are written with visible stand-ins: ↵ is CR LF, ␊ a lone LF,
// ⇥ a tab, and ␍ a lone CR.
std::string Bytes(std::string_view shown) {
  std::string out;
  for (std::size_t i = 0; i < shown.size();) {
    auto take = [&](std::string_view mark, std::string_view bytes) {
      if (shown.substr(i, mark.size()) != mark) return false;
      out += bytes;
      i += mark.size();
      return true;
    };
    if (take("↵", "\r\n") || take("␊", "\n") || take("⇥", "\t") || take("␍", "\r")) continue;
    out += shown[i++];
  }
  return out;
}

CleanOptions Opts(std::string_view flags) {
  CleanOptions o;
  for (char f : flags) {
    if (f == 'b') o.m_bBlockComments = 1;
    if (f == 'l') o.m_bBlankLines = 1;
    if (f == 'e') o.m_bExtraSpaces = 1;
    if (f == 'k') o.m_bKeepLicense = 1;
    if (f == 'n') o.m_bKeepLines = 1;
    if (f == 'm') o.m_bKeepMarkers = 1;
    if (f == 'p') o.keep_patterns = {"TICKET-[0-9]+", "^ keep$"};
  }
  return o;
}

struct Case {
  const char* name;
  // b: block comments, l: blank lines, e: extra spaces, k: kept licences, n: kept lines,
  // m: kept markers, p: kept by the patterns "TICKET-[0-9]+" and "^ keep$"
  const char* flags;
  std::string input;
  std::string expected;
  unsigned codepage = 936;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CleanTextCase : public ::testing::TestWithParam<Case> {};

TEST_P(CleanTextCase, GivesExpectedBytes) {
  const Case& c = GetParam();
  EXPECT_EQ(CleanText(Bytes(c.input), Opts(c.flags), c.codepage), Bytes(c.expected));
}

const Case kCases[] = {
    // The passes on plain text.
    {"line_comment_keeps_blank_and_line_end", "", "int a; // c↵int b;↵", "int a; ↵int b;↵"},
    {"comment_right_after_code", "", "a//↵", "a↵"},
    {"tabs_become_spaces", "", "a⇥⇥b↵", "a  b↵"},
    {"empty_text", "ble", "", ""},
    {"block_comment_between_blanks", "b", "a /**/ c↵", "a  c↵"},
    {"unclosed_block_comment_stays", "b", "a /* b↵", "a /* b↵"},
    {"unclosed_block_comment_still_gets_tabs", "b", "a⇥/* b⇥↵", "a /* b ↵"},
    {"block_opener_in_line_comment", "b", "// see /* below↵int x; /* y */↵", "↵int x; ↵"},
    {"blank_lines", "l", "a   ↵   ↵↵↵b⇥↵", "a↵b↵"},
    {"blank_lines_keep_one_leading_line_end", "l", "↵↵a↵", "↵a↵"},
    // The edges of a text are line edges too: blanks before its end go, and so does
    // a first line that held only a comment.
    {"blank_lines_at_the_end", "l", "int a; // x", "int a;"},
    {"blank_lines_at_the_end_without_comment", "l", "int a;⇥ ", "int a;"},
    {"blank_lines_comment_first", "l", "// a␊int x;␊", "int x;␊"},
    {"blank_lines_comments_first", "bl", "/* a␊ b */  ␊// c↵↵int x;↵", "int x;↵"},
    {"blank_lines_empty_first_line_stays", "l", "␊// a␊int x;␊", "␊int x;␊"},
    {"extra_spaces", "e", "  f( a ,  b ,c )  ↵   g;↵", " f( a,b,c ) ↵g;↵"},
    {"extra_spaces_and_blank_lines", "el", "  f( a ,  b ,c )  ↵   g;↵", " f( a,b,c )↵g;↵"},
    {"extra_spaces_keep_empty_line", "e", "a↵ ↵ x", "a↵↵x"},
    {"extra_spaces_with_blank_lines_drop_it", "el", "a↵ ↵ x", "a↵x"},
    {"commas", "e", "a ,, b", "a,,b"},
    {"gbk_comment_after_chinese", "", "\xD6\xD0//\xD7\xA2\xCA\xCD↵x", "\xD6\xD0↵x"},

    // Literals are never touched.
    {"url_in_string", "", "s = \"http://x\"; // c↵", "s = \"http://x\"; ↵"},
    {"string_keeps_tabs_spaces_commas", "ble", "f(\"a⇥ ,  b  \", ' ', ',');↵", "f(\"a⇥ ,  b  \",' ',',');↵"},
    {"prefixed_literals", "b", "L\"//\" u8\"/*\" u'/' U\"*/\"; // c↵", "L\"//\" u8\"/*\" u'/' U\"*/\"; ↵"},
    {"escaped_quote", "", "\"a\\\"//b\" // c↵", "\"a\\\"//b\" ↵"},
    {"escaped_backslash_ends_literal", "", "\"a\\\\\" // c↵", "\"a\\\\\" ↵"},
    {"unterminated_literal_ends_with_line", "", "\"abc↵x; // c↵", "\"abc↵x; ↵"},
    {"escaped_line_end_continues_literal", "", "\"ab\\↵// in\" // c↵", "\"ab\\↵// in\" ↵"},
    {"char_literals", "e", "c = '\"' , d = '/' ; // x↵", "c = '\"',d = '/' ; ↵"},
    {"raw_string_spans_lines", "ble", "R\"x(a // b↵↵/* c */ ,  )\" )x\" // d↵", "R\"x(a // b↵↵/* c */ ,  )\" )x\"↵"},
    {"raw_string_prefixes", "", "u8R\"(//)\" LR\"(//)\" // e↵", "u8R\"(//)\" LR\"(//)\" ↵"},
    {"not_a_raw_prefix", "", "xR\"(\" // c↵", "xR\"(\" ↵"},
    {"longest_raw_delimiter", "", "R\"0123456789abcdef(//)0123456789abcdef\" // c↵",
     "R\"0123456789abcdef(//)0123456789abcdef\" ↵"},
    {"delimiter_too_long_for_a_raw_string", "", "R\"0123456789abcdefg(\" // c↵", "R\"0123456789abcdefg(\" ↵"},
    {"digit_separators", "", "int n = 1'000'000; // c↵", "int n = 1'000'000; ↵"},
    {"hex_digit_separator", "b", "x = 0xFF'FF /* y */;↵", "x = 0xFF'FF ;↵"},
    {"char_literal_after_keyword", "", "case'/': // c↵", "case'/': ↵"},
    {"char_literal_prefix", "", "u8'/' // c↵", "u8'/' ↵"},

    // Comments follow C and C++.
    {"slash_star_slash_is_no_comment", "b", "a /*/ b */ c↵", "a  c↵"},
    {"line_comment_inside_kept_block", "", "/* a // b */↵int x;↵", "/* a // b */↵int x;↵"},
    {"no_opener_formed_by_removal", "b", "//**/*x", ""},
    {"closer_split_by_splices", "b", "a /* x *\\↵\\␊/ b↵", "a  b↵"},
    {"kept_comment_keeps_spliced_line", "le", "/* a *\\␊␊ /", "/* a *\\␊␊/"},
    {"opener_star_is_no_closer_star", "b", "a /*\\↵/ b */ c", "a  c"},

    // A removed block comment keeps apart the tokens that could join, and leaves
    // nothing between those that cannot.
    {"comment_between_words", "b", "int/**/x", "int x"},
    {"comments_between_operators", "b", "a/**/-/**/-b", "a- -b"},
    {"comment_between_star_and_comma", "b", "const char */* file */,", "const char *,"},
    {"comments_around_assignment", "b", "q/**/=/**/1;", "q=1;"},
    {"comment_after_comma", "b", "f(a,/**/b)", "f(a, b)"},
    {"comments_inside_parentheses", "b", "(/**/x/**/)", "( x )"},
    // Inside parentheses and on a directive line, where "#x" and the rule that a macro
    // is redefined only identically see it, a removed comment stays the blank it was
    // to the compiler; elsewhere, and with extra spaces squeezed, it goes.
    {"comment_is_a_blank_to_stringizing", "b", "puts(S(f(/*c*/)));␊S(a/*c*/;);␊S((1/*c*/+/**/2));␊",
     "puts(S(f( )));␊S(a ;);␊S((1 + 2));␊"},
    {"comment_is_a_blank_in_a_macro_body", "b", "#define X (1/*one*/)␊#define Z(a) a/**/+a␊#define Y 1 /* c */␊",
     "#define X (1 )␊#define Z(a) a +a␊#define Y 1 ␊"},
    {"comment_blank_over_line_ends", "bl", "f(a/*c␊*/b)/**/;␊#define X (1/*one*/)   ␊", "f(a b);␊#define X (1 )␊"},
    {"directive_parentheses_end_with_its_line", "b", "#define L (␊x = a/**/+b;␊", "#define L (␊x = a+b;␊"},
    {"comment_blank_squeezed_with_extra_spaces", "be", "puts(S(f(/*c*/)));␊#define X (1/*one*/)␊",
     "puts(S(f()));␊#define X (1)␊"},
    {"kept_comment_parentheses_count_not", "bm", "f(/* NOLINT ( */)/**/+/**/x;␊", "f(/* NOLINT ( */)+x;␊"},
    {"comment_before_slash", "b", "a*/**//2", "a* /2"},
    {"comment_between_punctuators_that_join", "b", "a+/**/+b</**/:c%/**/:d-/**/>e.../**/.", "a+ +b< :c% :d- >e... ."},
    {"comment_between_punctuators_that_do_not", "b", "a=/**/-b</**/-c!/**/~d", "a=-b<-c!~d"},
    {"comment_before_literal_and_suffix", "b", "L/**/\"s\"/**/_x u8/**/'a'/**/b", "L \"s\" _x u8 'a' b"},
    {"comment_inside_a_number", "b", "1/**/.5 1e/**/+5 x/**/.y", "1 .5 1e +5 x .y"},
    {"comment_after_an_exponents_sign", "b", "2e+/**/0 0x1p-/**/x 1E-/**/.5 a+/**/0", "2e+ 0 0x1p- x 1E- .5 a+0"},
    {"comment_between_number_and_operator", "b", "1/**/+2 x/**/-y", "1+2 x-y"},
    {"comment_before_dollar_and_backslash", "b", "a/**/$b c/**/\\u00e9", "a $b c \\u00e9"},
    {"comment_between_gbk_and_word", "b", "\xD6\xD0/**/x", "\xD6\xD0 x"},
    {"define_name_before_parenthesis", "b", "#define F/**/(x) x", "#define F (x) x"},
    {"directive_name_after_hash", "b", "#/**/include/**/\"a.h\"", "# include \"a.h\""},
    {"comment_at_start_and_end", "b", "/**/a/**/", "a"},
    {"multiline_comment_between_tokens", "b", "a/*↵*/b↵", "a b↵"},
    {"comment_before_comma", "be", "a/**/,b", "a,b"},

    // After "#include", "#include_next" and "#import", and inside "__has_include(" on an
    // "#if" or "#elif" line, "<...>" is one header name: "//" and "/*" are part of it.
    {"header_name_holds_slashes", "b", "#include <a//b.h> // c␊#include <a/*x*/b.h> /* c */␊",
     "#include <a//b.h> ␊#include <a/*x*/b.h> ␊"},
    {"header_name_after_other_includes", "", "int a;␊#include_next <a//b.h> // c␊#import <a//b.h>// c␊",
     "int a;␊#include_next <a//b.h> ␊#import <a//b.h>␊"},
    {"header_name_after_digraph_and_comments", "b", " %: include<a//b.h>␊#/**/include/**/<a//b.h>␊",
     " %: include<a//b.h>␊# include <a//b.h>␊"},
    {"header_name_in_has_include", "b",
     "#if __has_include(<a//b.h>) // c␊#elif defined X && __has_include_next( <a/*x*/b.h> ) /* c */␊#endif␊",
     "#if __has_include(<a//b.h>) ␊#elif defined X && __has_include_next( <a/*x*/b.h> ) ␊#endif␊"},
    // A form feed or vertical tab before the '#' is a blank, as a space is.
    {"header_name_behind_form_feed", "", "x;␊\f#include <a//b.h>␊\v#if __has_include(<a//b.h>)␍\v#include <a//b.h>␊",
     "x;␊\f#include <a//b.h>␊\v#if __has_include(<a//b.h>)␍\v#include <a//b.h>␊"},
    {"header_name_keeps_its_blanks_and_commas", "le", "#include  <a  , b.h>  ␊", "#include <a  , b.h>␊"},
    // Unterminated, it is no header name to a compiler, and an error: kept as it stands.
    {"header_name_ends_at_line_end", "", "#include <a// c␊int x; // d␊", "#include <a// c␊int x; ␊"},
    {"header_name_after_splices", "",
     "#if __has_include(<a//b.h>) && \\␊ __has_include(<c//d.h>) // e␊#include \\␍<a//b.h> // c␍",
     "#if __has_include(<a//b.h>) && \\␊ __has_include(<c//d.h>) ␊#include \\␍<a//b.h> ␍"},
    {"header_name_after_licence", "k", "// Copyright A␊#include <a//b.h>␊int x; // c␊",
     "// Copyright A␊#include <a//b.h>␊int x; ␊"},
    // A kept comment first on its line is a blank before the '#'; code before it is not.
    {"header_name_behind_kept_comments", "",
     "int a; /* c */␊  /* c */ #include <a//b.h> // c␊x; /* c */ #include <a//b.h> // d␊ /* c */ %: include <a//b.h> "
     "// e␊",
     "int a; /* c */␊  /* c */ #include <a//b.h> ␊x; /* c */ #include <a␊ /* c */ %: include <a//b.h> ␊"},
    // C23 "#embed" and "__has_embed(", and a C++ "import" or "export import" first on a
    // line (no directive, but read as one), take a header name too; each option set
    // reads directives its own way.
    {"header_name_after_embed", "", "#embed <a//b.dat> // c␊#if __has_embed(<a//b.dat>) // d␊",
     "#embed <a//b.dat> ␊#if __has_embed(<a//b.dat>) ␊"},
    {"header_name_after_embed_blank_lines", "bl", "#embed <a/*x*/b.dat> /* c */␊#elif __has_embed( <a//b.dat>)␊",
     "#embed <a/*x*/b.dat>␊#elif __has_embed( <a//b.dat>)␊"},
    {"header_name_after_import", "", "import <a//b.h>; // c␊  export import<a//c.h>;␊import\\␊ <a//d.h>;␊",
     "import <a//b.h>; ␊  export import<a//c.h>;␊import\\␊ <a//d.h>;␊"},
    {"header_name_after_import_block_comments", "b",
     "import <a/*x*/b.h>; /* c */␊export /* c */ import /**/ <a//c.h>;␊/* c */ import <a//d.h>;␊",
     "import <a/*x*/b.h>; ␊export  import  <a//c.h>;␊ import <a//d.h>;␊"},
    {"header_name_after_import_behind_kept_comments", "",
     "export /* c */ import /* d */ <a//c.h>;␊/* c */ import <a//d.h>; // e␊",
     "export /* c */ import /* d */ <a//c.h>;␊/* c */ import <a//d.h>; ␊"},
    {"quote_in_header_name_after_import", "", "import <a\"b⇥//c.h>; // d␊", "import <a\"b //c.h>; ␊"},
    {"import_elsewhere_reads_no_header_name", "b",
     "x import <a//b.h>;␊important <a//b.h>;␊export module <a//b.h>;␊imports <a//b.h>;␊a = b < c; // d␊",
     "x import <a␊important <a␊export module <a␊imports <a␊a = b < c; ␊"},
    // Elsewhere a '<' is an ordinary token.
    {"less_than_is_no_header_name", "b",
     "#if A < B // c␊#define INC <a//b.h>␊x = a <b/* c */> c;␊#if X__has_include(<a//b.h>)␊#pragma include <a//b>␊",
     "#if A < B ␊#define INC <a␊x = a <b> c;␊#if X__has_include(<a␊#pragma include <a␊"},

    // Line comments run to their real end.
    {"spliced_line_comment", "", "// a \\↵b↵c", "↵c"},
    {"spliced_with_lf", "", "// a \\␊b␊c", "␊c"},
    {"last_line_comment", "", "int a; // last", "int a; "},
    {"backslash_not_at_line_end", "", "// a \\ b↵c", "↵c"},
    {"lone_cr_splices_comment", "", "// a \\␍b␍c", "␍c"},

    // A backslash and blanks before a line end splice the lines to GCC and Clang
    // but not to MSVC: such a comment stays as it stands.
    {"comment_ending_in_backslash_blank", "ble", "int a; // note \\ ␊int b;␊", "int a; // note \\ ␊int b;␊"},
    {"comment_ending_in_backslash_tab_cr", "ble", "a; // x⇥y \\⇥␍b;␍", "a; // x⇥y \\⇥␍b;␍"},
    {"spliced_comment_ending_in_backslash_blank", "e", "a;  // x \\↵y \\ ↵  b;↵", "a; // x \\↵y \\ ↵b;↵"},
    {"empty_line_behind_it_stays", "l", "// a \\ ↵↵int b;↵", "// a \\ ↵↵int b;↵"},
    {"gbk_trail_then_blank_is_no_backslash", "", "// \x81\x5C ↵int x;↵", "↵int x;↵"},

    // Line ends: CR LF, LF or a lone CR, each kept as it is.
    {"lf_only", "", "a // x␊b␊", "a ␊b␊"},
    {"lf_blank_lines", "l", "a␊␊  ␊b␊", "a␊b␊"},
    {"mixed_run_keeps_first", "l", "a␊↵␊b", "a␊b"},
    {"lone_cr_ends_line_comment", "", "int a; // c␍int b;↵", "int a; ␍int b;↵"},
    {"lone_cr_blank_lines", "l", "a  ␍ ␍↵b␍", "a␍b␍"},
    {"lone_cr_ends_literal", "", "\"abc␍x; // c␍", "\"abc␍x; ␍"},
    {"lone_cr_splice_closes_comment", "b", "a /* x *\\␍/ b", "a  b"},
    {"lone_cr_splice_in_code", "l", "#define A 1 \\␍␍x", "#define A 1 \\␍␍x"},
    {"lone_cr_splice_before_raw_string", "", "R\\␍\"(//)\" // c␍", "R\\␍\"(//)\" ␍"},
    // A CR and an LF that come together once the bytes between them go would be
    // one line end.
    {"cr_and_lf_kept_apart", "", "a␍// c␊b", "a␍ ␊b"},
    {"cr_and_lf_kept_apart_by_blank_lines", "l", "a␍  ␊b", "a␍b"},
    {"cr_and_lf_kept_apart_by_extra_spaces", "e", "a␍  ␊b", "a␍ ␊b"},
    {"cr_splice_and_lf_kept_apart", "b", "a\\␍/* c */␊b", "a\\␍ ␊b"},

    // No pass makes or unmakes a line splice.
    {"splice_then_blank_line", "l", "#define A 1 \\↵↵int x;↵", "#define A 1 \\↵↵int x;↵"},
    {"splice_keeps_continuation_indent", "e", "#define T int\\↵   x↵", "#define T int\\↵ x↵"},
    {"splice_keeps_indent_between_operators", "e", "a +\\↵  +b", "a +\\↵ +b"},
    {"splice_drops_indent_where_nothing_joins", "e", "x = (a) | \\↵  (b);↵", "x = (a) | \\↵(b);↵"},
    {"splice_drops_indent_before_paren", "e", "f(a\\␍   )", "f(a\\␍)"},
    {"splice_drops_indent_before_line_end", "e", "a\\␊   ␊b", "a\\␊␊b"},

    // The blank behind the name in "#define NAME" tells an object-like macro.
    {"define_keeps_blank_before_comma", "e", "#define COMMA ,↵", "#define COMMA ,↵"},
    {"define_keeps_blank_after_splice", "e", "#define F\\↵  (x) x↵", "#define F\\↵ (x) x↵"},
    {"define_keeps_blank_for_comment", "be", "#  define/**/A/**/,↵", "# define A ,↵"},
    {"define_name_with_gbk_trail_at", "e", "#define X\x81\x40 ,↵", "#define X\x81\x40 ,↵"},
    {"comma_ends_a_define", "e", "#define, X ,↵", "#define,X,↵"},
    {"define_after_form_feed_or_vertical_tab", "e", "\v#define X ,↵\f#define\vY ,↵", "\v#define X ,↵\f#define\vY ,↵"},
    {"kept_comment_before_define_name", "e", "#define /* c */ X ,↵# /* c */ define Y ,↵",
     "#define /* c */ X ,↵# /* c */ define Y ,↵"},
    {"kept_licence_before_define_name", "ke", "int a;↵#define /*! c */ X ,↵", "int a;↵#define /*! c */ X ,↵"},
    {"define_name_of_gbk_characters", "e", "#define  \xD6\xD0 ,↵", "#define \xD6\xD0 ,↵"},
    {"splice_after_trail_tilde", "e", "\xFD~\\␍ \xFF", "\xFD~\\␍ \xFF", 950},
    {"define_digraph", "e", "  %:  define  C  ,↵", " %: define C ,↵"},
    {"define_trailing_blank_goes", "l", "#define E  ↵", "#define E↵"},
    {"other_directive_loses_blank", "e", "#undef X ,↵", "#undef X,↵"},
    {"comment_after_splice", "b", "int\\↵/**/x", "int\\↵ x"},
    // Removing a comment behind a backslash would leave a backslash and blanks
    // before the line end: such a comment stays.
    {"comment_behind_backslash_stays", "ble", "a\\// c↵b", "a\\// c↵b"},
    {"block_comment_behind_backslash_stays", "bl", "a\\ /* c */↵b", "a\\ /* c */↵b"},
    {"space_after_backslash_kept", "l", "a\\ ↵b", "a\\ ↵b"},

    // Encodings.
    {"utf8_comment_removed", "", "\xE4\xB8\xAD//x↵", "\xE4\xB8\xAD↵"},
    {"gbk_trail_backslash_ends_comment", "", "// \x81\x5C↵int x;↵", "↵int x;↵"},
    {"gbk_trail_backslash_in_string", "", "s = \"\x81\x5C\"; // c↵", "s = \"\x81\x5C\"; ↵"},
    {"gbk_lead_without_trail", "", "s = \"\x81\"; // c↵", "s = \"\x81\"; ↵"},
    // A removed comment keeps a lead byte apart from a byte that would be its trail.
    {"gbk_lead_without_trail_before_comment", "b", "a\x81/**/]k;↵", "a\x81 ]k;↵"},
    {"gbk_lead_without_trail_before_comment_and_no_trail", "b", "a\x81/**/;↵", "a\x81;↵"},
    {"gbk_character_before_comment", "b", "a\x81\x40/**/]k;↵", "a\x81\x40]k;↵"},
    {"gbk_trail_r_is_no_raw_prefix", "", "\x81R\"(\" // c↵", "\x81R\"(\" ↵"},
    {"bom_means_utf8", "", "\xEF\xBB\xBF// \x81\\↵x↵", "\xEF\xBB\xBF↵"},
    // Behind comment lines that go, a U+FEFF or a GBK character starting with its bytes
    // would read as the text's byte-order mark: a blank keeps it apart, as behind a
    // removed comment; further down nothing goes in.
    {"dropped_lines_keep_feff_from_the_start", "l", "// c↵\xEF\xBB\xBFint x;↵", " \xEF\xBB\xBFint x;↵"},
    {"dropped_lines_keep_feff_from_the_start_spaced", "ble", "/* a */↵  // b↵  \xEF\xBB\xBFx;↵", " \xEF\xBB\xBFx;↵"},
    {"dropped_lines_keep_gbk_from_the_start", "l", "// c↵\xEF\xBB\xBF\xA1x;↵", " \xEF\xBB\xBF\xA1x;↵"},
    {"feff_after_a_written_line_stays", "l", "x;↵// c↵\xEF\xBB\xBFy;↵", "x;↵\xEF\xBB\xBFy;↵"},
    {"feff_after_a_splice_stays", "le", "// c↵\\↵\xEF\xBB\xBFy;↵", "\\↵\xEF\xBB\xBFy;↵"},
    {"single_byte_codepage", "", "// \x81\\↵x↵y", "↵y", 1252},
    {"gbk_character_ends_an_exponent", "", "1P\x81+a'b' // c↵", "1P\x81+a'b' ↵"},
    {"gbk_escape_of_double_byte", "", "\"\\\x81\x5C\" // c↵", "\"\\\x81\x5C\" ↵"},
    // A trail byte 0x5C before a line end is no line splice on a directive line
    // either, nor does it end a word there; a backslash behind a whole double-byte
    // character is one, and the code page tells which byte pairs with which.
    {"trail_backslash_ends_header_name_line", "", "#include <a\x81\\␊// c␊", "#include <a\x81\\␊␊", 932},
    {"trail_backslash_ends_header_name_line_gbk", "", "#include <a\x81\\↵// c↵", "#include <a\x81\\↵↵"},
    {"trail_backslash_ends_has_include_line", "", "#if __has_include(<a\x81\\␊// c␊", "#if __has_include(<a\x81\\␊␊"},
    {"trail_backslash_ends_literal_on_if_line", "", "#if \"\x81\\␊__has_include(<a//b.h>)␊",
     "#if \"\x81\\␊__has_include(<a␊"},
    {"trail_backslash_ends_define_line", "", "#define A \x81\\␊#include <a//b.h>␊",
     "#define A \x81\\␊#include <a//b.h>␊"},
    {"trail_backslash_inside_if_word", "", "#if X\x81\\__has_include(<a//b.h>)␊", "#if X\x81\\__has_include(<a␊"},
    {"backslash_after_double_byte_splices", "", "#include <a\x81\x40\\␊// c␊", "#include <a\x81\x40\\␊// c␊"},
    {"backslash_after_lead_pair_splices", "", "#include <a\x81\x81\\␊// c␊", "#include <a\x81\x81\\␊// c␊"},
    {"trail_backslash_after_lead_pair", "", "#include <a\x81\x81\x81\\␊// c␊", "#include <a\x81\x81\x81\\␊␊"},
    {"big5_lead_that_is_no_trail", "", "#include <a\x81\x81\\␊// c␊", "#include <a\x81\x81\\␊␊", 950},
    // Kept licences: the leading comments stay byte for byte when one names a licence.
    {"licence_after_byte_order_mark", "bk", "\xEF\xBB\xBF/* Copyright (c) 2024 ACME */␊int a; /* x */␊",
     "\xEF\xBB\xBF/* Copyright (c) 2024 ACME */␊int a; ␊"},
    {"byte_order_mark_then_directive", "be", "\xEF\xBB\xBF#define X/**/,␊#include <a//b.h>␊",
     "\xEF\xBB\xBF#define X ,␊#include <a//b.h>␊"},
    {"licence_in_line_comments", "k", "// Copyright 2024 Acme↵// Licensed MIT↵int a; // note↵",
     "// Copyright 2024 Acme↵// Licensed MIT↵int a; ↵"},
    {"licence_in_one_block", "bk", "/*␊ * SPDX-License-Identifier: MIT␊ */␊int a; /* x */␊",
     "/*␊ * SPDX-License-Identifier: MIT␊ */␊int a; ␊"},
    {"licence_after_pragma_once", "k", "#pragma once␊// (C) Acme␊int a;␊", "#pragma once␊// (C) Acme␊int a;␊"},
    // ... and after an include guard; a comment inside a directive line is no leading one.
    {"licence_after_include_guard", "k", "#ifndef A_H // guard␊#define A_H␊/* Licensed MIT */␊int a;␊",
     "#ifndef A_H ␊#define A_H␊/* Licensed MIT */␊int a;␊"},
    {"licence_words_inside_a_directive_count_not", "k", "#define C 1 // (c)␊// plain␊int a;␊", "#define C 1 ␊␊int a;␊"},
    {"licence_not_first_goes", "k", "int a;␊// Copyright Acme␊", "int a;␊␊"},
    {"plain_first_comment_goes", "k", "// helper functions␊int a;␊", "␊int a;␊"},
    {"all_leading_comments_or_none", "k", "// tools␊/* licence: MIT */␊int a;␊", "// tools␊/* licence: MIT */␊int a;␊"},
    {"bang_comment_in_the_middle", "bek", "int a; /*! keep⇥ me */ int b; /* x */␊", "int a; /*! keep⇥ me */ int b; ␊"},
    {"bang_line_comment_keeps_its_blanks", "kl", "int a; //! keep  ␊", "int a; //! keep  ␊"},
    {"whitespace_rules_around_a_kept_licence", "lek", "/* Copyright⇥⇥A */   ␊int  a;␊", "/* Copyright⇥⇥A */␊int a;␊"},
    {"chinese_licence_utf8", "k", "// \xE7\x89\x88\xE6\x9D\x83\xE6\x89\x80\xE6\x9C\x89␊// second␊int a;␊",
     "// \xE7\x89\x88\xE6\x9D\x83\xE6\x89\x80\xE6\x9C\x89␊// second␊int a;␊"},
    {"chinese_licence_gbk", "k", "// \xB0\xE6\xC8\xA8\xCB\xF9\xD3\xD0␊// second␊int a;␊",
     "// \xB0\xE6\xC8\xA8\xCB\xF9\xD3\xD0␊// second␊int a;␊"},
    // The same bytes are other characters in Big5, and GBK words are matched on
    // character boundaries only: the trail 0xB0 and lead 0xE6 of "\xA4\xB0\xE6..." are no word.
    {"gbk_words_only_in_gbk", "k", "// \xB0\xE6\xC8\xA8␊int a;␊", "␊int a;␊", 950},
    {"gbk_word_across_characters", "k", "// \x81\xB0\xE6\xC8\xA8\x41␊int a;␊", "␊int a;␊"},
    // Kept lines: a removed comment leaves its line ends, as splices where its line
    // goes on, so that a directive keeps its tokens.
    {"block_comment_leaves_its_line_ends", "bn", "int a; /* one␊two␍three↵ */ int b;␊", "int a; \\␊\\␍\\↵ int b;␊"},
    {"block_comment_first_on_its_line", "bn", "/* one␊two */int a;␊", "␊int a;␊"},
    {"block_comment_in_a_directive", "bn", "#define X 1 /* a␊b */ + 2␊", "#define X 1 \\␊ + 2␊"},
    {"hash_behind_a_comment_starts_no_directive", "bn", "a /*␊*/#define X␊", "a \\␊#define X␊"},
    {"define_name_behind_a_splice_keeps_its_blank", "eb", "#define \\␊O ,␊#define /* a␊ */ P ,␊",
     "#define \\␊O ,␊#define P ,␊"},
    {"spliced_line_comment_leaves_its_line_ends", "n", "// a \\␊b␊int c;␊", "␊␊int c;␊"},
    {"blank_lines_keep_empty_lines", "ln", "a;␊␊  ␊b;␊", "a;␊␊␊b;␊"},

    // Comments that tools read stay byte for byte; the whitespace rules apply around them.
    {"nolint_stays", "m", "int *p = 0; // NOLINT(modernize-use-nullptr)␊// note␊",
     "int *p = 0; // NOLINT(modernize-use-nullptr)␊␊"},
    {"nolint_next_line_block", "bm", "/* NOLINTNEXTLINE */␊int  x; /* x */␊", "/* NOLINTNEXTLINE */␊int  x; ␊"},
    {"nolint_begin_end", "bm", "// NOLINTBEGIN␊a;␊// NOLINTEND␊", "// NOLINTBEGIN␊a;␊// NOLINTEND␊"},
    {"clang_format_off_on", "bm", "/* clang-format off */␊a;␊// clang-format on␊",
     "/* clang-format off */␊a;␊// clang-format on␊"},
    {"iwyu_pragma", "m", "#include \"a.h\"  // IWYU pragma: keep␊", "#include \"a.h\"  // IWYU pragma: keep␊"},
    {"cppcheck_suppress", "m", "// cppcheck-suppress nullPointer␊*p;␊", "// cppcheck-suppress nullPointer␊*p;␊"},
    {"coverity", "m", "// coverity[overrun-local]␊", "// coverity[overrun-local]␊"},
    {"lcov_and_gcovr", "bm", "a; // LCOV_EXCL_LINE␊/* LCOV_EXCL_START */ /* LCOV_EXCL_STOP */ // GCOVR_EXCL_BR_LINE␊",
     "a; // LCOV_EXCL_LINE␊/* LCOV_EXCL_START */ /* LCOV_EXCL_STOP */ // GCOVR_EXCL_BR_LINE␊"},
    // Every lcov marker, the branch and exception ones too.
    {"lcov_branch_markers", "bm", "a; // LCOV_EXCL_BR_LINE␊/* LCOV_EXCL_BR_START */ // LCOV_EXCL_EXCEPTION_BR_STOP␊",
     "a; // LCOV_EXCL_BR_LINE␊/* LCOV_EXCL_BR_START */ // LCOV_EXCL_EXCEPTION_BR_STOP␊"},
    {"lint_words", "bm",
     "/*NOTREACHED*/ /* ARGSUSED */ /*VARARGS2*/ /* LINTED */ /*PRINTFLIKE1*/ /*SCANFLIKE2*/ /*x*/␊",
     "/*NOTREACHED*/ /* ARGSUSED */ /*VARARGS2*/ /* LINTED */ /*PRINTFLIKE1*/ /*SCANFLIKE2*/ ␊"},
    {"tool_words_are_case_sensitive", "bm", "a; // nolint␊/* Clang-format off */␊", "a; ␊␊"},
    {"marker_kept_byte_for_byte", "blem", "a;⇥/*  FALLTHRU⇥*/   ␊b;⇥// fall through␊",
     "a; /*  FALLTHRU⇥*/␊b; // fall through␊"},
    {"marker_with_kept_lines", "bnm", "a; /* NOLINT␊ */ b; /* x␊ */ c;␊", "a; /* NOLINT␊ */ b; \\␊ c;␊"},
    {"marker_with_kept_licence", "bkm", "// Copyright A␊int a; /* FALLTHRU */ /* x */␊",
     "// Copyright A␊int a; /* FALLTHRU */ ␊"},
    {"marker_closing_star_after_splices", "bm", "/* FALLTHRU *\\␊/ a;␊", "/* FALLTHRU *\\␊/ a;␊"},
    {"marker_at_the_end_without_line_end", "m", "a; // NOLINT", "a; // NOLINT"},
    {"marker_in_a_spliced_line_comment", "m", "a; // x \\␊ NOLINT␊b;␊", "a; // x \\␊ NOLINT␊b;␊"},
    {"markers_not_asked", "b", "a; // NOLINT␊/* FALLTHRU */␊", "a; ␊␊"},
    {"block_comments_not_removed_stay_as_ever", "m", "/*⇥NOLINT */ // x␊", "/* NOLINT */ ␊"},

    // Comments whose text matches a pattern stay the same way.
    {"pattern_keeps_ticket", "bp", "a; // see TICKET-12␊b; /* TICKET-x */␊", "a; // see TICKET-12␊b; ␊"},
    {"pattern_anchors_at_the_text_of_a_line_comment", "p", "// keep␊//  keep␊// keep it␊", "// keep␊␊␊"},
    {"pattern_anchors_at_the_text_of_a_block_comment", "bp", "/* keep*/ /* keep */ /*keep */", "/* keep*/  "},
    {"pattern_and_markers", "bmp", "/* NOLINT */ /* TICKET-1 */ /* x */;", "/* NOLINT */ /* TICKET-1 */ ;"},
    // Nothing follows a comment that ends the text: its line ends go out as they are,
    // not as splices, which would end the text in a backslash and a line end.
    {"block_comment_ends_the_text", "bn", "int v = 1; /* a␊ b */", "int v = 1; ␊"},
    {"block_comment_ends_a_directive_and_the_text", "bn", "#define X 1 /* a↵ b */", "#define X 1 ↵"},
    {"spliced_line_comment_ends_the_text", "n", "int a; // x \\␊ y", "int a; ␊"},
    {"something_follows_the_comment", "bn", "int v = 1; /* a␊ b */␊", "int v = 1; \\␊␊"},
    {"a_blank_behind_the_splice_stays", "bln", "int v = 1; /* a␊ b */ x /* c␊ */  ", "int v = 1; \\␊ x \\␊  "},
    {"comment_behind_backslash_ends_the_text", "n", "a\\// c \\␊ d", "a\\// c \\␊ d"},
};

// A file of many lines, each line end chosen by `line_end(k)`, cleaned in pieces of
// several sizes: every line keeps its own line end, and a CR at the end of one piece
// with an LF at the start of the next stays one line end.
void CheckLineEnds(std::string (*line_end)(int)) {
  std::string text, expected;
  for (int k = 0; k < 60; ++k) {
    const std::string n = std::to_string(k), end = line_end(k);
    text += "  int v" + n + " ,  w; // note " + n + " \\" + end + "still the note" + end;
    expected += (k == 0 ? " int v" : "int v") + n + ",w;" + end;
    if (k % 5 == 0) text += "  " + end;  // a line of blanks, which goes
  }
  for (std::size_t chunk : {1, 2, 3, 7, 13, 4096}) {
    EXPECT_EQ(test_support::CleanInChunks(text, Opts("ble"), nullptr, chunk), expected) << "chunk " << chunk;
  }
}

TEST(LineEnds, CrOnly) {
  CheckLineEnds([](int) { return std::string("\r"); });
}

TEST(LineEnds, EveryThirteenthLoneCrAmongCrLfAndLf) {
  CheckLineEnds([](int k) { return std::string(k % 13 == 12 ? "\r" : k % 2 == 0 ? "\r\n" : "\n"); });
}

// GCC's fall-through comments: kept exactly when gcc 12 with -Wimplicit-fallthrough=3
// (the level -Wextra gives) takes the comment for one, so a build that passed with
// -Werror still does. Each stands where gcc looks for it, before the next case label.
// Wherever the pieces are cut, also right behind a trail byte 0x5C or between it and
// its line end, the directive line reads it as the whole text does.
TEST(DirectiveLine, TrailBackslashWhereverThePiecesAreCut) {
  const struct {
    unsigned codepage;
    std::string_view input, expected;
  } kTexts[] = {
      {936, "#include <a\x81\\↵// c↵x; // d↵", "#include <a\x81\\↵↵x; ↵"},
      {932, "#include <a\x81\\␍// c␍", "#include <a\x81\\␍␍"},
      {936, "#include <a\x81\x40\\↵// c↵x; // d↵", "#include <a\x81\x40\\↵// c↵x; ↵"},
  };
  for (const auto& t : kTexts) {
    const std::string text = Bytes(t.input);
    for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
      EXPECT_EQ(test_support::CleanInChunks(text, Opts(""), DbcsTableFor(t.codepage), chunk), Bytes(t.expected))
          << t.input << " in pieces of " << chunk;
    }
  }
}

// A line splice of any form may stand between the two bytes of "/*", "*/" and "//":
// compilers read the opener all the same (gcc -E gives the tokens of each output as of
// its input), wherever the pieces are cut. Behind more splices than the cleaner reads
// at once, the comment stays.
TEST(SplicedOpeners, AreReadAsCompilersReadThemWhereverThePiecesAreCut) {
  const struct {
    const char* flags;
    std::string_view input, expected;
  } kTexts[] = {
      {"b", "int a = 4 /\\␊* half *\\␊// 2;␊", "int a = 4 / 2;␊"},
      {"b", "int a = 4 /\\↵* half *\\↵// 2;␊", "int a = 4 / 2;␊"},
      {"b", "int a = 4 /\\␍* half *\\␍// 2;␊", "int a = 4 / 2;␊"},
      {"b", "int a = 4 /\\␊\\↵\\␍* half */ 2;␊", "int a = 4  2;␊"},
      {"", "x = 1 /\\␊/ c␊y;␊", "x = 1 ␊y;␊"},
      {"", "x = 1 /\\↵\\␊/ c\\␊y;␊z;␊", "x = 1 ␊z;␊"},
      {"b", "#define X 1 /\\␊* c */ + 2␊", "#define X 1  + 2␊"},
      {"b", "#include /\\␊* c */ <a//b.h>␊", "#include  <a//b.h>␊"},
      {"", "#include /\\␊* c */ <a//b.h> // d␊", "#include /\\␊* c */ <a//b.h> ␊"},
      {"", "a /\\␊* kept */ b; // c␊", "a /\\␊* kept */ b; ␊"},
      {"bn", "a /\\␊* c */ b;␊c;␊", "a \\␊ b;␊c;␊"},
      {"n", "a /\\␊/ c␊b;␊", "a \\␊␊b;␊"},
      {"b", "a = b /\\␊ c; /**/␊", "a = b /\\␊ c; ␊"},
      {"b", "a /\\␊* open␊", "a /\\␊* open␊"},
      {"bm", "a; /\\↵* NOLINT *\\↵/ b; /\\␊* x */␊", "a; /\\↵* NOLINT *\\↵/ b; ␊"},
      {"bk", "/\\␊* Copyright A */␊int a; /\\␊*! k */ /\\␊* x */␊", "/\\␊* Copyright A */␊int a; /\\␊*! k */ ␊"},
      {"bl", "a /\\␊\\␊\\␊\\␊\\␊* long */ b;␊", "a /\\␊\\␊\\␊\\␊\\␊* long */ b;␊"},
      {"e", "a /\\␊\\␊\\␊\\␊\\␊/ long␊b;␊", "a /\\␊\\␊\\␊\\␊\\␊/ long␊b;␊"},
      {"b", "a /\\␊\\␊\\␊\\␊\\␊ b;␊", "a /\\␊\\␊\\␊\\␊\\␊ b;␊"},
      // Such a comment is still a blank before a directive or an import.
      {"", "/\\␊\\␊\\␊\\␊\\␊* c */ #include <a//b.h>␊", "/\\␊\\␊\\␊\\␊\\␊* c */ #include <a//b.h>␊"},
      {"bl", "/\\␊\\␊\\␊\\␊\\␊* c */ #include <a//b.h>␊", "/\\␊\\␊\\␊\\␊\\␊* c */ #include <a//b.h>␊"},
      {"bn", "/\\␊\\␊\\␊\\␊\\␊* c */ #include <a//b.h>␊", "/\\␊\\␊\\␊\\␊\\␊* c */ #include <a//b.h>␊"},
      {"b", "/\\␊\\␊\\␊\\␊\\␊**/import<a//b.h>;␊", "/\\␊\\␊\\␊\\␊\\␊**/import<a//b.h>;␊"},
  };
  for (const auto& t : kTexts) {
    const std::string text = Bytes(t.input);
    for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
      EXPECT_EQ(test_support::CleanInChunks(text, Opts(t.flags), nullptr, chunk), Bytes(t.expected))
          << t.flags << " " << t.input << " in pieces of " << chunk;
    }
  }
}

TEST(KeptMarkers, FallThroughCommentsAsGccReadsThem) {
  struct Form {
    const char* comment;
    bool gcc_reads_it;
  };
  const Form forms[] = {
      {"// fall through", true},
      {"// Fall through.", true},
      {"// fallthrough", true},
      {"// FALLTHROUGH - reason", true},
      {"// FALLTHRU", true},
      {"/* FALLTHRU */", true},
      {"/* falls through */", true},
      {"// falls through", true},
      {"// Falls through", true},
      {"// Fall-through", true},
      {"// fall-through", true},
      {"// Fallthrough", true},
      {"// FallThrough", false},
      {"// Fallthru", true},
      {"// else fall through", true},
      {"// Else, fall through", true},
      {"// ELSE FALLTHROUGH", true},
      {"// intentional fall through", true},
      {"// Intentionally fall through", true},
      {"// INTENTIONALLY FALLTHRU", true},
      {"// Intentional fallthrough", true},
      {"// fall through!", true},
      {"// ...fall through...", true},
      {"//-fallthrough", true},
      {"//@fallthrough@", true},
      {"// lint -fallthrough", false},
      {"/*lint -fallthrough */", true},
      {"// -fallthrough", false},
      {"// fall through - to the next case", true},
      {"// fall thru", true},
      {"// fall through here", false},
      {"// XXX Really fallthru?", false},
      {"// FALL THROUGH", true},
      {"// Fall Through", true},
      {"// FALLS THROUGH", true},
      {"// fall  through", false},
      {"//⇥fall through", true},
      {"// FALLTHROUGH.", true},
      {"// intentionally fall through", true},
      {"// else, fall through", true},
      {"/* FALLTHROUGH */", true},
      {"/**/", false},
      {"// fall through -", true},
      {"// FALLTHRU -- ok", true},
  };
  for (const Form& f : forms) {
    const std::string text = Bytes(std::string("switch (x) {␊case 1:␊  x++;␊  ") + f.comment + "␊case 2:␊  x--;␊}␊");
    const std::string cleaned = CleanText(text, Opts("bm"));
    EXPECT_EQ(cleaned.find(Bytes(f.comment)) != std::string::npos, f.gcc_reads_it) << f.comment;
  }
}

// A comment is kept or not at its end; when its start went by with an earlier piece,
// the text is read again from there, and what came between is written once.
TEST(KeptMarkers, KeptWhenTheirStartWentByWithAnEarlierPiece) {
  const std::string big(3000, 'x');
  const std::string text = Bytes("a; /* " + big + " NOLINT */ b; // " + big + " TICKET-1␊c; /* " + big + " */ d; // " +
                                 big + "␊e; /* FALLTHRU */ // NOLINT");
  const std::string expected =
      Bytes("a; /* " + big + " NOLINT */ b; // " + big + " TICKET-1␊c;  d; ␊e; /* FALLTHRU */ // NOLINT");
  for (std::size_t chunk : {1, 7, 1000, 4096, 100000}) {
    EXPECT_EQ(test_support::CleanInChunks(text, Opts("bmp"), nullptr, chunk), expected) << "chunk " << chunk;
  }
}

// A UTF-8 byte-order mark belongs to no line: every kept licence stays behind one.
TEST(KeptLicence, StaysBehindByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  int rows = 0;
  for (const Case& c : kCases) {
    if (std::string_view(c.flags).find('k') == std::string_view::npos || c.codepage != 936) continue;
    const std::string input = Bytes(c.input);
    // GBK text with a mark is read as UTF-8, where a GBK licence word is none.
    if (DetectEncoding(input) != TextEncoding::kUtf8 || input.starts_with(bom)) continue;
    ++rows;
    EXPECT_EQ(CleanText(bom + input, Opts(c.flags)), bom + Bytes(c.expected)) << c.name;
  }
  EXPECT_GT(rows, 10);
}

// With no whitespace option and no comment removed, tabs are copied inside runs of
// code and of kept comments and made spaces on the way: wherever a tab falls in the
// bytes copied at once, at every scan width and piece size, it becomes a space, the
// text counts as changed, and a backslash before tabs still keeps a line comment.
TEST(TextCleaner, TabsInsideRunsBecomeSpacesAndChangeTheText) {
  struct Cap {
    ScanWidth before = CurrentScanWidth();
    ~Cap() { LimitScanWidth(before); }
  } cap;
  struct Text {
    std::string input, expected;
  };
  std::vector<Text> texts = {
      {"a\\⇥// c␊b⇥␊", "a\\ // c␊b ␊"}, {"a\\⇥ ⇥// c␊", "a\\   // c␊"},
      {"/*⇥x⇥*/⇥y;␊", "/* x */ y;␊"},   {"x⇥⇥\"a⇥b\"⇥'⇥'⇥#⇥define⇥A⇥1␊", "x  \"a⇥b\" '⇥' # define A 1␊"},
      {"a\\⇥␊b⇥", "a\\ ␊b "},
  };
  // Long runs, and runs short enough to be copied 32 bytes at once, with more bytes behind.
  const std::string tail = "␊" + std::string(40, 'w');
  for (std::size_t at = 0; at < 70; ++at) {
    const std::string before(at, 'x'), after(75 - at, 'y');
    texts.push_back({before + "⇥" + after + "␊/*" + before + "⇥" + after + "*/" + tail,
                     before + " " + after + "␊/*" + before + " " + after + "*/" + tail});
    const std::string shorter(at % 31, 'x');
    texts.push_back({"a/" + shorter + "⇥z/b" + tail, "a/" + shorter + " z/b" + tail});
  }
  // The output in a window of 5 bytes or of 4096: the bytes are copied in pieces, or
  // 16 and 32 at once.
  auto clean = [](const std::string& input, std::size_t chunk, bool wide, bool& changed) {
    TextCleaner cleaner(Opts(""), nullptr);
    test_support::StringOut<> narrow;
    test_support::StringOut<4096> wide_out;
    OutBuffer& out = wide ? static_cast<OutBuffer&>(wide_out) : narrow;
    auto feed_from = [&](std::uint64_t offset) {
      for (std::size_t i = static_cast<std::size_t>(offset); i < input.size(); i += chunk)
        cleaner.Feed(input.data() + i, std::min(chunk, input.size() - i), out);
    };
    feed_from(0);
    FinishCleaning(cleaner, out, feed_from);
    changed = cleaner.changed();
    out.Drain();
    return wide ? wide_out.text : narrow.text;
  };
  // Tabs inside literals stay, also where they lie among the bytes copied at once.
  const std::string plain = "int a = 1;  /* b */ \"\t\" '\t' \"\\t\"\r\n" + std::string(40, 'z');
  for (const ScanWidth width : {ScanWidth::kScalar, ScanWidth::kSse2, ScanWidth::kAvx2}) {
    if (width > WidestScan()) continue;
    LimitScanWidth(width);
    for (const bool wide : {false, true}) {
      for (const Text& t : texts) {
        const std::string input = Bytes(t.input);
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, input.size()}) {
          SCOPED_TRACE(t.input + " in pieces of " + std::to_string(chunk) + " at width " +
                       std::to_string(static_cast<int>(width)) + (wide ? " into a wide window" : ""));
          bool changed = false;
          EXPECT_EQ(clean(input, chunk, wide, changed), Bytes(t.expected));
          EXPECT_TRUE(changed);
        }
      }
      bool changed = true;
      EXPECT_EQ(clean(plain, plain.size(), wide, changed), plain);
      EXPECT_FALSE(changed);
    }
  }
}

// A text is read as UTF-8 only when the whole of it is UTF-8 or it starts with a
// byte-order mark: a byte that rules UTF-8 out far behind the start, or a sequence cut
// off by the end, has the code page read the whole text, its start too. In GBK
// "\x81\\" and "\xAD\\" are characters; read as UTF-8, the backslash splices the
// comment's line onto the next one.
TEST(CleanText, ReadsTheWholeTextInTheCodePageThatTheWholeTextFits) {
  const std::string big = std::string(100000, 'a') + "\r\n";
  const std::string gbk_comment = "// \x81\\\r\nint x;\r\n";
  struct Row {
    const char* name;
    std::string input, expected;
    unsigned codepage = 936;
  } const rows[] = {
      {"gbk_far_behind_the_start", big + gbk_comment, big + "\r\nint x;\r\n"},
      {"utf8_but_cut_off_at_the_end", "// \xE4\xB8\xAD\\\r\nint x;\r\n" + big + "\xE4",
       "\r\nint x;\r\n" + big + "\xE4"},
      {"byte_order_mark_makes_utf8", "\xEF\xBB\xBF" + big + gbk_comment, "\xEF\xBB\xBF" + big + "\r\n"},
      {"single_byte_code_page", big + gbk_comment, big + "\r\n", 1252},
  };
  for (const Row& r : rows) EXPECT_EQ(CleanText(r.input, Opts(""), r.codepage), r.expected) << r.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CleanTextCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gorvane
