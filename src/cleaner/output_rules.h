// The output side of the cleaner: what a run of blanks, a line end, a comma or a
// removed comment becomes under the whitespace options, and the blank behind
// "#define NAME" that always stays. It sees only what the lexer hands it, and
// remembers of the output what the next decision needs. Inline throughout, so that
// the rules fold into the lexer's loops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cleaner/byte_classes.h"
#include "cleaner/directive_line.h"
#include "cleaner/out_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gorvane {

// The '(' less the ')' in [p, p + n); the bytes up to `readable` may all be read. Most
// runs of code hold neither, so 16 bytes are looked at a time where they can be.
[[gnu::always_inline]] inline std::int64_t ParenBalance(const unsigned char* p, std::size_t n,
                                                        [[maybe_unused]] const unsigned char* readable) {
  std::int64_t balance = 0;
#if defined(__SSE2__)
  while (n > 0 && readable - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned in = n >= 16 ? 0xFFFFu : (1u << n) - 1;
    const unsigned open = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('(')))) & in;
    const unsigned close = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(')')))) & in;
    if ((open | close) != 0) balance += __builtin_popcount(open) - __builtin_popcount(close);
    const std::size_t k = n >= 16 ? 16 : n;
    p += k;
    n -= k;
  }
#endif
  for (; n > 0; --n, ++p) balance += (*p == '(') - (*p == ')');
  return balance;
}

class OutputRules {
 public:
  using Byte = unsigned char;
  // The kind of the last thing written.
  enum class Last : std::uint8_t { kStart, kSpace, kLineEnd, kSplice, kCode, kComma };

  // `blank`: blanks at line ends and empty lines go; `extra`: surplus blanks go;
  // `keep_lines`: every line keeps its number, so no line goes. `trail`: the bytes
  // that may follow a lead byte, in a double-byte code page; else nullptr.
  OutputRules(bool blank, bool extra, bool keep_lines, const bool* trail)
      : blank_(blank), extra_(extra), drop_empty_(blank && !keep_lines), spaces_wait_(blank || extra), trail_(trail) {}

  // Whether the directive lines are read here, from what is written; where they are
  // not, `directive()` stays at kNone and the lexer reads them from its input.
  void ReadDirectives(bool read) { read_directives_ = read; }
  // Whether tabs come inside runs of code, to be written as the spaces they become,
  // rather than one run at a time through Spaces(). Only where blanks never wait and
  // nothing reads the output side's directive state or what a removed block comment
  // leaves, so that a tab inside a run and one on its own give the same bytes.
  void TabsInRuns(bool in_runs) { tabs_in_runs_ = in_runs; }
  // Whether a removed block comment that alone kept two tokens apart leaves a blank
  // inside parentheses and on a directive line, where stringizing and the rule that a
  // macro is redefined only identically see it: block comments removed, and blanks not
  // squeezed. The parentheses of code are counted only then.
  void KeepCommentBlanks(bool keep) { comment_blanks_ = keep; }
  // How many parentheses of code are open; a kept comment's own are none of them.
  std::int64_t parens() const { return parens_; }
  void set_parens(std::int64_t parens) { parens_ = parens; }
  DirectiveLine& directive() { return directive_; }
  const DirectiveLine& directive() const { return directive_; }

  bool changed() const { return changed_; }
  void MarkChanged() { changed_ = true; }
  // Whether blanks wait for what follows them, and how many wait now.
  bool spaces_wait() const { return spaces_wait_; }
  std::uint64_t pending_spaces() const { return pending_spaces_; }
  // Back to the blanks and the verdict as they stood at a line comment that stays after all.
  void Restore(std::uint64_t pending_spaces, bool changed) {
    pending_spaces_ = pending_spaces;
    changed_ = changed;
  }
  // Something other than blanks was written since the last line end.
  bool line_content() const { return line_content_; }
  // The last non-blank byte written is a backslash: a comment removed behind it
  // would leave the backslash and blanks before a line end, a splice to some compilers.
  bool solid_backslash() const { return solid_backslash_; }
  // Whether a line end written now follows a backslash directly: a splice, which a
  // kept comment keeps like code does, so no rule can join a '*' to a '/' across it.
  bool SplicedHere() const { return last_ == Last::kCode && last_backslash_ && pending_spaces_ == 0; }

  [[gnu::always_inline]] void Spaces(std::uint64_t n, OutBuffer& out) {
    gap_ = false;  // a blank on the right: the removed comment needs no stand-in
    if (!spaces_wait_) {
      for (std::uint64_t i = 0; i < n; ++i) out.Put(' ');
      last_ = Last::kSpace;
      last_backslash_ = false;
      last_cr_ = false;
      directive_.Blank();
      return;
    }
    pending_spaces_ += n;
  }

  // `first` is the first byte of the token, or '\n' for a line end.
  [[gnu::always_inline]] void BeginToken(Last kind, Byte first, OutBuffer& out) {
    if (dropped_at_start_) [[unlikely]] {
      dropped_at_start_ = false;
      // Behind empty lines that went, the text's first byte is still to be written:
      // one that may start a byte-order mark is kept apart from the start as a
      // removed comment there keeps it.
      if (first == 0xEF) {
        last_ = Last::kStart;
        gap_ = true;
      }
    }
    if (gap_) {
      gap_ = false;
      // A removed comment leaves a blank only where the bytes on its two sides could
      // join, and behind the name in "#define NAME", where a blank tells an
      // object-like macro.
      // First in the text, it keeps apart only a byte-order mark, which would read
      // as the text's own behind nothing.
      // A lead byte without its trail would take a trail behind the comment for one.
      // Inside parentheses and on a directive line it is the blank it was to the
      // compiler: "#x" and a macro's body see it.
      if (last_ == Last::kStart ? first == 0xEF
                                : byte_class::CouldJoinAfter(prev_byte_, last_byte_, first) ||
                                      directive_.at() == DirectiveLine::At::kName || (lone_lead_ && trail_[first]) ||
                                      (comment_blanks_ && (parens_ > 0 || directive_line_)))
        ++pending_spaces_;
    }
    lone_lead_ = false;
    if (pending_spaces_ != 0) FlushSpaces(kind, first, out);
    if (!line_content_) {
      line_content_ = true;
      // A directive's parentheses end with its line.
      directive_line_ = first == '#' || first == '%' || first == '\\';
      parens_before_directive_ = parens_;
      // A backslash first may be a splice in front of the '#'; an 'i' or 'e' may begin
      // "import" or "export import".
      directive_.set(read_directives_ && (first == '#' || first == '%' || first == '\\' || first == 'i' ||
                                          first == 'e' || byte_class::IsBlank(first))
                         ? DirectiveLine::At::kLineStart
                         : DirectiveLine::At::kNone);
    }
    last_ = kind;
    last_backslash_ = false;
    solid_backslash_ = false;
    last_cr_ = false;
  }

  // kWithin: the bytes from p up to `readable` may all be read.
  template <bool kWithin = false>
  [[gnu::always_inline]] void Code(const Byte* p, std::size_t n, OutBuffer& out, const Byte* readable = nullptr) {
    const bool solid = solid_backslash_;
    BeginToken(Last::kCode, p[0], out);
    if (tabs_in_runs_) {
      const char* const end = reinterpret_cast<const char*>(kWithin ? readable : p + n);
      if (out.WriteTabsAsSpaces(reinterpret_cast<const char*>(p), n, end)) changed_ = true;
    } else if constexpr (kWithin) {
      out.Write(reinterpret_cast<const char*>(p), n, reinterpret_cast<const char*>(readable));
    } else {
      out.Write(reinterpret_cast<const char*>(p), n);
    }
    // What was written: a tab went out as a space.
    auto written = [](Byte c) { return c == '\t' ? Byte{' '} : c; };
    const Byte b = written(p[n - 1]);
    prev_byte_ = n >= 2 ? written(p[n - 2]) : last_byte_;
    last_byte_ = b;
    last_backslash_ = b == '\\';
    solid_backslash_ = b == '\\';
    // Without waiting spaces, CR, LF and spaces come inside runs of code.
    last_cr_ = b == '\r';
    if (directive_.open()) directive_.Step(p, n);
    if (comment_blanks_) parens_ += ParenBalance(p, n, kWithin ? readable : p + n);
    if (!spaces_wait_ && b == ' ') {
      last_ = Last::kSpace;
      std::size_t k = n - 1;
      while (k > 0 && (p[k - 1] == ' ' || p[k - 1] == '\t')) --k;
      solid_backslash_ = k > 0 ? p[k - 1] == '\\' : solid;
    }
  }

  // A kept comment, or the part of one: written as it stands.
  void Kept(const Byte* p, std::size_t n, OutBuffer& out) {
    BeginToken(Last::kCode, p[0], out);
    out.Write(reinterpret_cast<const char*>(p), n);
    prev_byte_ = last_byte_ = ' ';  // no token goes on behind a comment
    directive_.set(DirectiveLine::At::kNone);
  }

  // A byte-order mark first in the text: as a word it would join a name behind it,
  // so a removed comment there still leaves a blank.
  void Mark(const Byte* p, std::size_t n, OutBuffer& out) {
    out.Write(reinterpret_cast<const char*>(p), n);
    last_ = Last::kCode;
    prev_byte_ = p[n - 2];
    last_byte_ = p[n - 1];
  }

  // The quote that opens a literal: a token of the directive too.
  void Quote(Byte quote, OutBuffer& out) {
    BeginToken(Last::kCode, quote, out);
    if (directive_.open()) directive_.Step(&quote, 1);
    out.Put(static_cast<char>(quote));
    prev_byte_ = last_byte_;
    last_byte_ = quote;
  }

  // A double-byte character (n = 2) or a lead byte without its trail (n = 1).
  void DoubleByte(const Byte* p, std::size_t n, OutBuffer& out) {
    // Blanks before the character go out first, so that the directive has taken
    // them in before it steps over the character.
    BeginToken(Last::kCode, p[0], out);
    const DirectiveLine::At at = directive_.at();
    Code(p, n, out);
    // A trail byte is no ASCII character: 0x5C is no backslash, 0x7E no '~'; the
    // character goes on a name like a letter.
    last_backslash_ = false;
    solid_backslash_ = false;
    last_byte_ = 0x80;
    lone_lead_ = n == 1;
    if (at != DirectiveLine::At::kNone) {
      directive_.set(at);
      directive_.DoubleByte(n);
    }
  }

  // A line splice in code: the backslash at p and its line end, n bytes in all.
  void Splice(const Byte* p, std::size_t n, OutBuffer& out) {
    // The directive goes on through a splice as if it were not there. Blanks still
    // waiting before it have ended a word ("#define \", then the name) by then.
    const bool fresh = !line_content_;
    if (pending_spaces_ != 0) directive_.Blank();
    const DirectiveLine::At at = directive_.at();
    Code(p, 1, out);
    directive_.set(!fresh ? at : read_directives_ ? DirectiveLine::At::kLineStart : DirectiveLine::At::kNone);
    LineEnd(p + 1, n - 1, true, out);
  }

  [[gnu::always_inline]] void Comma(OutBuffer& out) {
    BeginToken(Last::kComma, ',', out);
    out.Put(',');
    prev_byte_ = last_byte_;
    last_byte_ = ',';
    if (directive_.open()) directive_.Step(reinterpret_cast<const Byte*>(","), 1);
  }

  [[gnu::always_inline]] void LineEnd(const Byte* bytes, std::size_t n, bool splice, OutBuffer& out) {
    gap_ = false;
    if (pending_spaces_ != 0) FlushSpaces(Last::kLineEnd, '\n', out);
    // An empty line goes, but the first line of the text when it was empty already.
    const bool drop = !splice && drop_empty_ && !line_content_ && (any_line_end_ || comment_line_);
    if (!drop) {
      // A CR that ends a line and an LF behind it, with the bytes between them
      // removed, would become one line end.
      if (last_cr_ && bytes[0] == '\n') {
        out.Put(' ');
        changed_ = true;
      }
      out.Write(reinterpret_cast<const char*>(bytes), n);
      last_cr_ = bytes[n - 1] == '\r';
    }
    last_backslash_ = false;
    solid_backslash_ = false;
    dropped_at_start_ = drop && (last_ == Last::kStart || dropped_at_start_);
    if (splice) {
      // The splice leaves out of sight: the bytes on its two sides meet.
      splice_left_ = prev_byte_;
      last_byte_ = prev_byte_;
      last_ = Last::kSplice;
      return;
    }
    if (drop) changed_ = true;
    any_line_end_ = true;
    comment_line_ = false;
    line_content_ = false;
    if (directive_line_) parens_ = parens_before_directive_;
    directive_line_ = false;
    directive_.set(DirectiveLine::At::kNone);
    prev_byte_ = last_byte_;
    last_byte_ = '\n';
    last_ = Last::kLineEnd;
  }

  // A removed comment's line end, left behind: as a splice (" \\" and the line end)
  // where the logical line goes on.
  void LeftLineEnd(const Byte* p, std::size_t n, bool as_splice, OutBuffer& out) {
    if (!as_splice) {
      LineEnd(p, n, false, out);
      return;
    }
    // When no spaces wait, blanks and splices go out inside runs of code that
    // last_byte_ does not see into: a blank then goes in unless one was written last.
    const bool spaced = last_ == Last::kSpace;
    BeginToken(Last::kCode, ' ', out);
    if (spaces_wait_ ? !byte_class::kNeverJoins[last_byte_] : !spaced && last_byte_ != ' ') out.Put(' ');
    out.Put('\\');
    prev_byte_ = ' ';
    last_byte_ = '\\';
    directive_.Blank();
    changed_ = true;
    LineEnd(p, n, true, out);
  }

  void RemovedLineComment() {
    changed_ = true;
    comment_line_ = true;
  }
  void RemovedBlockComment() {
    changed_ = true;
    comment_line_ = true;
    if (pending_spaces_ == 0 && last_ != Last::kSpace && last_ != Last::kLineEnd) gap_ = true;
  }

  // The end of the text ends its last line, so blanks before it go with blank lines,
  // but behind a splice, where the text would end in a backslash and a line end.
  void EndText(OutBuffer& out) {
    gap_ = false;
    if (pending_spaces_ != 0) FlushSpaces(last_ == Last::kSplice ? Last::kStart : Last::kLineEnd, '\n', out);
  }

 private:
  void FlushSpaces(Last next, Byte first, OutBuffer& out);

  // Options, fixed for the text.
  bool blank_, extra_;
  bool drop_empty_;   // empty lines go: blank lines, and line numbers not kept
  bool spaces_wait_;  // spaces wait for what follows them
  bool read_directives_ = false;
  bool tabs_in_runs_ = false;
  const bool* trail_;

  bool changed_ = false;  // the output differs from the input so far
  Last last_ = Last::kStart;
  bool dropped_at_start_ = false;  // only dropped lines so far: nothing is written yet
  // The last code byte written is a backslash: it would join a line end behind it.
  bool last_backslash_ = false;
  bool solid_backslash_ = false;
  bool last_cr_ = false;  // the last byte written is a CR that ends a line
  Byte last_byte_ = 0;    // the last byte written, splices left out
  Byte prev_byte_ = 0;    // the byte before it
  Byte splice_left_ = 0;  // the last byte before the latest line splice
  bool line_content_ = false;
  bool any_line_end_ = false;
  bool comment_line_ = false;  // a comment was removed from the line
  bool gap_ = false;           // a removed comment had a non-blank on its left
  bool lone_lead_ = false;     // the last byte written is a lead byte that took no trail
  std::uint64_t pending_spaces_ = 0;
  DirectiveLine directive_{DirectiveLine::At::kNone};
  bool comment_blanks_ = false;
  bool directive_line_ = false;  // the logical line may be a directive
  std::int64_t parens_ = 0;
  std::int64_t parens_before_directive_ = 0;
};

}  // namespace gorvane
