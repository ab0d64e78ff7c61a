// The streaming comment and whitespace cleaner: one pass over bytes, with all of
// its lexical state carried from one Feed to the next, so the result never
// depends on where the input was cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cleaner/clean_options.h"
#include "cleaner/dbcs.h"
#include "cleaner/out_buffer.h"
#include "cleaner/output_rules.h"
#include "cleaner/scan_width.h"

namespace gorvane {

class StopScanner;
class CommentKeeper;

class TextCleaner {
 public:
  // `dbcs` is nullptr for UTF-8 and single-byte text.
  TextCleaner(const CleanOptions& options, const DbcsTable* dbcs);

  void Feed(const char* data, std::size_t size, OutBuffer& out);
  // Settles what the end of the text decides; call after the last Feed. False when
  // the cleaner needs bytes again that went by with earlier buffers: a block comment
  // left open at the end, or a line comment that stays as it stands. The caller then
  // feeds the text again from replay_from() to its end and calls Finish again, until
  // it returns true; FinishCleaning below does that.
  bool Finish(OutBuffer& out);
  std::uint64_t replay_from() const { return replay_from_; }
  // Where replay_from() could point if the text ended now or later: just behind the
  // "/*" of a removed block comment still open (behind its '/' where line splices stand
  // in it), or at the "//" of the line comment being read; kNoReplay while neither is. A caller that cannot read its
  // input twice keeps the bytes from here on.
  static constexpr std::uint64_t kNoReplay = ~std::uint64_t{0};
  std::uint64_t open_comment_from() const;
  // Whether the output differs from the input so far.
  bool changed() const { return rules_.changed(); }

 private:
  using Byte = unsigned char;
  // What the bytes read so far leave open; each is a construct that may run on
  // through any number of buffers.
  enum class Lex : std::uint8_t;
  // Why the rest of the text is skipped until it is read again.
  enum class Replay : std::uint8_t;
  // What the code before a quote was, to tell literal prefixes and digit separators.
  enum class Word : std::uint8_t;
  enum class StarEnd : std::uint8_t;
  enum class CommentTail : std::uint8_t;
  enum class Opener : std::uint8_t;
  // The most line splices read at once between the two bytes of a comment's opener:
  // the bytes held back hold them all.
  static constexpr int kOpenerSplices = 4;
  using Directive = DirectiveLine::At;
  // Kept licences: the comments before the first line of code stay when one of them
  // names a licence. kOpen: that is still to be read, and nothing is written yet.
  enum class Leading : std::uint8_t { kOff, kOpen, kKeep, kDrop };

  // The input side. The most any decision looks ahead, counted from its first byte:
  // a quote, up to 16 delimiter bytes and the '(' of a raw string.
  static constexpr std::size_t kLookAhead = 18;
  // Runs the constructs over [p, end) until the bytes run out or a decision needs
  // bytes behind `end`; returns where it stopped. `base` is the input offset of `begin`.
  const Byte* Run(const Byte* begin, const Byte* p, const Byte* end, std::uint64_t base, OutBuffer& out);
  template <bool kLeading>
  const Byte* RunAs(const Byte* begin, const Byte* p, const Byte* end, std::uint64_t base, OutBuffer& out);
  void FeedBytes(const char* data, std::size_t size, OutBuffer& out);
  // Reads the leading comments with nothing written; once they are settled, the
  // text is cleaned from its start again, at once when this is its first buffer.
  void FeedLeading(const char* data, std::size_t size, OutBuffer& out);
  // Back to the start of the text, with the leading comments settled.
  void Reset(Leading settled);
  // Whether the leading comments are still being read, with nothing written.
  bool LeadingOpen() const { return leading_.state == Leading::kOpen; }
  void PickScanners();
  void LeadingToken(Byte first);
  void EndLeadingComments();
  void MatchLicence(const Byte* p, const Byte* end);
  // Whether fewer than `n` bytes from p are there and more may come: the construct
  // then stops before p and takes it up again with the next buffer.
  bool Lacks(const Byte* p, const Byte* end, std::size_t n) const {
    return static_cast<std::size_t>(end - p) < n && !at_end_;
  }
  std::uint64_t Offset(const Byte* p) const { return base_ + static_cast<std::uint64_t>(p - feed_begin_); }
  // Lengths of what starts at p, or -1 while the bytes to tell are still to come: a
  // line end at a CR or LF, a line splice at a backslash (0: none).
  int LineEndLength(const Byte* p, const Byte* end) const;
  int SpliceLength(const Byte* p, const Byte* end) const;
  // `end`, or where a backslash (and CR) at the end of [from, end) begins while its
  // line end may yet come.
  const Byte* BeforeOpenSplice(const Byte* from, const Byte* end) const;
  void Restart(std::uint64_t offset);
  // Nothing more is read until the text is read again, for `why`.
  void SkipRest(Replay why);
  bool Replaying(OutBuffer& out);

  // One helper per construct; each reads from p to the construct's end or to the
  // end of the bytes, and returns where it stopped.
  const Byte* CodeRun(const Byte* p, const Byte* end, OutBuffer& out);
  // Instances for N stop bytes and a scan width W; the AVX2 ones are built for AVX2
  // around the same body, and picked only where the CPU has it.
  template <int N, ScanWidth W>
  const Byte* CodeRunN(const Byte* p, const Byte* end, OutBuffer& out);
  template <int N>
  const Byte* CodeRunAvx2(const Byte* p, const Byte* end, OutBuffer& out);
  using Run_ = const Byte* (TextCleaner::*)(const Byte*, const Byte*, OutBuffer&);
  template <int N>
  static Run_ CodeRunFor(ScanWidth width);
  Run_ code_run_;
  const Byte* BlanksAt(const Byte* p, const Byte* end, OutBuffer& out);
  const Byte* Slash(const Byte* q, const Byte* end, OutBuffer& out);
  const Byte* Backslash(const Byte* q, const Byte* end, OutBuffer& out);
  const Byte* LeadInCode(const Byte* q, const Byte* end, OutBuffer& out);
  const Byte* QuoteInCode(const Byte* q, const Byte* end, OutBuffer& out);
  const Byte* LineComment(const Byte* p, const Byte* end, OutBuffer& out);
  const Byte* KeptLine(const Byte* p, const Byte* end, OutBuffer& out);
  // `slash` is the opener's '/', `body` just behind its '*' (line splices may stand between).
  void OpenBlockComment(const Byte* slash, const Byte* body, OutBuffer& out);
  void OpenKeptBlock();
  const Byte* SlashSplices(const Byte* p, const Byte* end, OutBuffer& out);
  void RestoreLongDirective();
  // Whether line splices stand inside the opener of the open block comment, and where
  // it is read again from when it stays after all or leaves its line ends: behind its
  // "/*", or behind its '/', so that the line ends in the opener count.
  bool SplicedOpener() const { return comment_body_ - comment_from_ > 2; }
  std::uint64_t ReopenAt() const { return SplicedOpener() ? comment_from_ + 1 : comment_body_; }
  void ReopenBlock(bool verbatim, OutBuffer& out);
  const Byte* BlockComment(const Byte* p, const Byte* end, OutBuffer& out);
  const Byte* RemovedComment(const Byte* p, const Byte* end, OutBuffer& out);
  const Byte* KeptByText(const Byte* q, const Byte* end, OutBuffer& out);
  // Behind the closing '/' of the block comment read from p (closed), or where the
  // bytes run out short of a splice still open.
  const Byte* CommentEnd(const Byte* p, const Byte* end, bool& closed);
  const Byte* VerbatimComment(const Byte* p, const Byte* end, OutBuffer& out);
  // Kept lines: the line ends of a removed comment, from input offset `from` to `to`,
  // written now, or (false) when the text is read again from `from`.
  bool LeaveLineEnds(std::uint64_t from, const Byte* to, bool line_comment, OutBuffer& out);
  void CommentLineEnds(const Byte* p, const Byte* end, OutBuffer& out);
  void CommentLineEnd(const Byte* p, int n, OutBuffer& out);
  const Byte* ReplayedLineEnds(const Byte* p, const Byte* end, OutBuffer& out);
  template <int N, ScanWidth W>
  const Byte* KeptCommentRunN(const Byte* p, const Byte* end, OutBuffer& out);
  template <int N>
  const Byte* KeptCommentRunAvx2(const Byte* p, const Byte* end, OutBuffer& out);
  template <int N>
  static Run_ KeptCommentRunFor(ScanWidth width);
  Run_ kept_comment_run_;
  bool ClosesAfterStar(const Byte* from, const Byte* at) const;
  const Byte* Literal(const Byte* p, const Byte* end, OutBuffer& out);
  const Byte* RawBody(const Byte* p, const Byte* end, OutBuffer& out);
  void RawBytes(const Byte* p, const Byte* end, OutBuffer& out);

  void OpenLiteral(Byte quote, OutBuffer& out);
  void StartLineComment(const Byte* slash, const Byte* body);
  // Settles a line comment that ends at `at` (its line end): true when it is
  // removed or written, false when the text must be read again from its "//".
  bool SettleLineComment(const Byte* at, CommentTail tail, OutBuffer& out);
  void EndLineComment(const Byte* line_end, int n, OutBuffer& out);
  bool RealBackslash(const Byte* from, const Byte* at) const;
  CommentTail LineTail(const Byte* from, const Byte* at) const;
  void UpdateWord(const Byte* from, const Byte* to);
  void StepWord(Byte c);
  bool RawPrefix() const;

  // The output side, with the leading comments told of each token and line end.
  // What is not code (a kept comment, a splice left for a comment's line end) ends
  // no leading comments.
  void NoteToken(Byte first) {
    if (leading_.region) LeadingToken(first);
  }
  [[gnu::always_inline]] void CodeBytes(const Byte* p, std::size_t n, OutBuffer& out) {
    rules_.Code(p, n, out);
    NoteToken(p[0]);
  }
  // The same for bytes inside the buffer being read, which ends at `end`.
  [[gnu::always_inline]] void CodeBytesIn(const Byte* p, std::size_t n, const Byte* end, OutBuffer& out) {
    rules_.Code<true>(p, n, out, end);
    NoteToken(p[0]);
  }
  void KeptBytes(const Byte* p, std::size_t n, OutBuffer& out) { rules_.Kept(p, n, out); }
  [[gnu::always_inline]] void Spaces(std::uint64_t n, OutBuffer& out) { rules_.Spaces(n, out); }
  [[gnu::always_inline]] void Comma(OutBuffer& out) {
    rules_.Comma(out);
    NoteToken(',');
  }
  [[gnu::always_inline]] void LineEnd(const Byte* bytes, std::size_t n, bool splice, OutBuffer& out) {
    rules_.LineEnd(bytes, n, splice, out);
    if (!splice) leading_.line_has_token = false;
  }
  // Inside a header name ("#include <...>" and the like): "//" and "/*" are no comments there.
  bool InHeaderName() const;
  void CatchUpDirective(const Byte* to);
  void StepLazyDirective(const Byte* p, const Byte* end);
  // Whether the state at lazy_at_ waits for a '#' or "%:" and none was read since.
  bool NoDirectiveSince() const;
  void DirectiveAt(const Byte* to);  // CatchUpDirective, where the state could change
  bool HeaderNameMayStand(const Byte* to) const;
  // DirectiveAt, and also where an "import" line's header name may stand before `to`.
  void DirectiveInHeaderName(const Byte* to);
  // CatchUpDirective before a kept block comment, which needs the state where it begins.
  void DirectiveBeforeComment(const Byte* to);
  const Byte* ByteOrderMark(const Byte* p, const Byte* end, OutBuffer& out);
  bool bom_open_ = true;  // whether the text may yet start with a byte-order mark
  void PassCommentForDirective(const Byte* after);

  // Options, fixed for the text.
  bool block_ = false, license_ = false, lines_ = false;
  CleanOptions options_;
  const DbcsTable* dbcs_;
  const StopScanner* code_scan_;
  const StopScanner* comment_scan_;
  const StopScanner* dquote_scan_;
  const StopScanner* squote_scan_;
  const StopScanner* line_end_scan_;
  const StopScanner* directive_scan_;
  ScanWidth width_;

  // The reader: the buffer being read, and up to kLookAhead - 1 bytes held back from
  // the last one with the first bytes of the next behind them.
  const Byte* feed_begin_ = nullptr;
  const Byte* feed_end_ = nullptr;
  std::uint64_t base_ = 0;   // input offset of feed_begin_[0]
  std::uint64_t total_ = 0;  // input offset behind the last byte fed
  bool at_end_ = false;      // no byte follows the buffer being read
  std::size_t staged_ = 0;
  Byte stage_[2 * kLookAhead];

  // Replays: the text is read again from replay_from_, and what was read already
  // ends at replay_to_.
  std::uint64_t replay_from_ = 0;
  std::uint64_t replay_to_ = 0;
  Replay replay_{};  // while lex_ is kSkip

  // The open block comment.
  bool keep_comment_ = false;       // it stays in the output
  bool verbatim_ = false;           // it stays byte for byte
  std::uint64_t comment_from_ = 0;  // input offset of its '/'
  std::uint64_t comment_body_ = 0;  // input offset just behind its "/*"
  Opener opener_{};                 // while lex_ is kSlashSplices
  Directive long_directive_{};      // kLong: the directive as it was before the '/'
  struct {
    DirectiveLine directive{Directive::kLineStart};
    std::uint64_t at = 0;
    bool mark = false;
    Byte tail[2] = {};
  } long_lazy_;  // kLong: the lazy directive's state before the '/'

  // The open line comment.
  struct OpenLineComment {
    std::uint64_t from = 0;            // input offset of its "//"
    std::uint64_t pending_spaces = 0;  // output state at its "//"
    bool changed = false;
    // It stays as it stands: it follows a backslash, so that removing it would leave
    // a backslash before the line end.
    bool keep = false;
    bool verbatim = false;     // it is a "//!" one
    bool spliced = false;      // it runs on through a splice
    CommentTail tail{};        // how the bytes of its current line so far end
    bool soft_splice = false;  // its line end follows a backslash and blanks
  };
  OpenLineComment line_;

  // Kept comments by their text (markers, patterns): whether the open comment is
  // one that its text decides, and what reads it.
  bool by_text_ = false;
  std::shared_ptr<CommentKeeper> keeper_;

  // Kept lines: the removed comment whose line ends are left behind.
  struct LeftLineEnds {
    bool in_block = false;    // the open removed block comment holds a line end
    bool as_splices = false;  // they go out as splices: the logical line goes on
    bool of_line_comment = false;
    std::uint64_t from = 0;  // input offset where they are looked for
  };
  LeftLineEnds line_ends_;

  // Kept licences: the comments before the first line of code.
  struct LeadingComments {
    Leading state = Leading::kOff;
    bool region = false;          // no line of code yet
    bool line_has_token = false;  // the logical line has a token other than a kept comment
    bool found = false;           // a leading comment names a licence
    bool reading = false;         // the comment being read is a leading one
    // The last bytes of the comment being read (lower case), and which of them begin
    // a character (bit 0: the last byte).
    Byte tail[9] = {};
    std::uint16_t tail_starts = 0;
    bool after_lead_byte = false;  // the last byte is a double-byte lead that began a character
  };
  LeadingComments leading_;

  // Lexer.
  Lex lex_;
  Byte quote_ = 0;  // '"' or '\'' inside a string or character literal
  StarEnd star_{};  // whether a block comment's bytes so far end in a '*' and splices
  char delim_[16];  // raw string delimiter
  std::uint8_t delim_len_ = 0;
  Word word_;
  std::uint8_t ident_len_ = 0;  // capped at 4
  Byte ident_[3] = {};
  const Byte* run_start_ = nullptr;  // code bytes since here are not yet in word_

  OutputRules rules_;
  // Where code runs over line ends, the directive lines are read from the input, not
  // on the output side, and only where a "//", a "/*" or a quote needs them: the
  // state up to date to input offset lazy_at_.
  bool lazy_directives_ = false;
  DirectiveLine lazy_directive_{Directive::kLineStart};
  std::uint64_t lazy_at_ = 0;
  bool directive_mark_ = false;  // a '#' or '%' may stand behind lazy_at_
  Byte lazy_tail_[2] = {};       // the two bytes before lazy_at_
  // Where "#define NAME" stood before the open kept comment: a comment is a blank to it.
  Directive directive_around_comment_{};
  std::int64_t parens_around_comment_ = 0;  // ... and how many parentheses were open
};

// Ends a cleaning after the last Feed: `feed_from(offset)` feeds the text again from
// `offset` to its end, as often as the cleaner needs bytes that went by before.
template <class FeedFrom>
void FinishCleaning(TextCleaner& cleaner, OutBuffer& out, FeedFrom&& feed_from) {
  while (!cleaner.Finish(out)) feed_from(cleaner.replay_from());
}

}  // namespace gorvane
