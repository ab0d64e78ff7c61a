#include "cleaner/text_cleaner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>

#include "cleaner/kept_comments.h"
#include "cleaner/stop_scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gorvane {

enum class TextCleaner::Lex : std::uint8_t {
  kCode,
  kLine,           // inside a // comment
  kSkip,           // the rest waits until the text is read again, for the reason in replay_
  kKeptLine,       // a kept // comment, read again
  kBlock,          // inside a /* comment
  kLiteral,        // inside a string or character literal
  kRawBody,        // inside a raw string, behind its '('
  kReplayedLines,  // a removed comment read again: only its line ends go out
  kSlashSplices,   // behind a '/' that went out, only line splices so far
};

// What the '/' before kSlashSplices opens: a kept block comment whose '*' is still to
// come, or (kLong) what the byte behind the splices tells.
enum class TextCleaner::Opener : std::uint8_t { kKept, kVerbatim, kLong };

// Why the text is read again: from a kept // comment, for a removed comment's line
// ends, from its start once the leading comments are settled, or from a /* comment
// that its text keeps.
enum class TextCleaner::Replay : std::uint8_t { kKeptLine, kLineEnds, kFromStart, kKeptBlock };

enum class TextCleaner::Word : std::uint8_t { kNone, kDot, kNumber, kNumberExp, kIdent };

// A block comment also ends at a '*' and a '/' with whole line splices between them,
// and such a chain of splices has no bound: kStar says the comment's bytes so far end
// in a '*' and splices only.
enum class TextCleaner::StarEnd : std::uint8_t { kOther, kStar };

// How the bytes of a comment line so far end: in a backslash (a splice if the line
// end comes next), in a backslash and blanks (a splice to GCC and Clang only).
enum class TextCleaner::CommentTail : std::uint8_t { kOther, kBackslash, kBackslashBlanks };

namespace {

using Byte = unsigned char;
using byte_class::IsBlank;
using byte_class::IsDigit;
using byte_class::IsIdentByte;
using byte_class::kEndsWord;
using byte_class::kNeverJoins;

// The bytes each state stops at. The scans are unrolled for the number of stop bytes,
// and the SIMD path compares only as many as it was unrolled for: the counts below
// name the instances, so a byte added to a set moves its instance with it.
constexpr Byte kCodeStops[] = {'/', '"', '\''};
// ... and a tab, which becomes a space, but where tabs come inside runs of code.
constexpr Byte kTab = '\t';
// ... where blanks and line ends may change, or a removed comment could leave a
// backslash before a line end.
constexpr Byte kCodeSpacingStops[] = {' ', '\r', '\n', '\\'};
constexpr Byte kCommentStops[] = {'/'};  // in a kept block comment, and a tab as in code
constexpr Byte kCommentSpacingStops[] = {' ', '\r', '\n'};
constexpr Byte kDoubleQuotedStops[] = {'"', '\\', '\r', '\n'};
constexpr Byte kSingleQuotedStops[] = {'\'', '\\', '\r', '\n'};
constexpr Byte kLineCommentStops[] = {'\r', '\n'};
// Where the directive state is brought up to date lazily: only these can start one.
constexpr Byte kDirectiveStarts[] = {'#', '%'};
// With extra spaces, ',' joins the code and comment sets.
constexpr int kCodeFew = static_cast<int>(std::size(kCodeStops)) + 1;
constexpr int kCodeMore = kCodeFew + static_cast<int>(std::size(kCodeSpacingStops));
constexpr int kCodeMost = kCodeMore + 1;
constexpr int kCommentBare = static_cast<int>(std::size(kCommentStops));
constexpr int kCommentFew = kCommentBare + 1;
constexpr int kCommentMore = kCommentFew + static_cast<int>(std::size(kCommentSpacingStops));
constexpr int kCommentMost = kCommentMore + 1;
constexpr int kQuotedStops = static_cast<int>(std::size(kDoubleQuotedStops));
constexpr int kLineStops = static_cast<int>(std::size(kLineCommentStops));
constexpr int kDirectiveStops = static_cast<int>(std::size(kDirectiveStarts));
// ... and where the directive state is brought up to date lazily, '#' and '%', with
// tabs inside the runs.
constexpr int kCodeLazy = kCodeFew - 1 + kDirectiveStops;
static_assert(kCodeLazy != kCodeFew && kCodeLazy != kCodeMore && kCodeLazy != kCodeMost);
static_assert(kCodeMost <= StopScanner::kMaxStops && kCommentMost <= StopScanner::kMaxStops,
              "the SIMD scan would skip the stop bytes past kMaxStops");
static_assert(std::size(kSingleQuotedStops) == std::size(kDoubleQuotedStops));

// The length of the run of blanks (spaces and tabs) at p, short of `end`, and whether
// it holds a tab; a run ends at an unpredictable place, so it is measured 16 bytes at
// a time where it can be.
[[gnu::always_inline]] inline std::size_t BlankRun(const Byte* p, const Byte* end, bool& tab) {
  std::size_t n = 0;
#if defined(__SSE2__)
  while (end - (p + n) >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    const unsigned tabs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\t'))));
    const unsigned blanks = tabs | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))));
    const unsigned len = static_cast<unsigned>(__builtin_ctz(~blanks));  // bit 16 of ~blanks is set
    tab |= (tabs & ((1u << len) - 1)) != 0;
    n += len;
    if (len < 16) return n;
  }
#endif
  while (p + n < end && (p[n] == ' ' || p[n] == '\t')) tab |= p[n++] == '\t';
  return n;
}

// Where the output goes while nothing is to be written.
class DiscardOut : public OutBuffer {
 public:
  DiscardOut() : OutBuffer(window_, window_ + sizeof(window_)) {}
  void Drain() override { Rewind(); }

 private:
  char window_[256];
};

// Words that make a leading comment a licence, in lower case, and which of their
// bytes begin a character (bit 0: the last byte). The UTF-8 forms are looked for in
// UTF-8 and single-byte text, the GBK forms in code page 936 text, where the UTF-8
// bytes of a word would be other characters (and there is no copyright sign).
struct LicenceWord {
  const char* bytes;
  std::uint8_t size;
  std::uint16_t starts;
};
constexpr LicenceWord kAsciiWords[] = {{"copyright", 9, 0x1FF}, {"licen", 5, 0x1F}, {"(c)", 3, 0x7}};
constexpr LicenceWord kUtf8Words[] = {
    {"\xC2\xA9", 2, 0x3}, {"\xE7\x89\x88\xE6\x9D\x83", 6, 0x3F}, {"\xE8\xAE\xB8\xE5\x8F\xAF", 6, 0x3F}};
constexpr LicenceWord kGbkWords[] = {{"\xB0\xE6\xC8\xA8", 4, 0xA}, {"\xD0\xED\xBF\xC9", 4, 0xA}};

}  // namespace

TextCleaner::TextCleaner(const CleanOptions& options, const DbcsTable* dbcs)
    : block_(options.m_bBlockComments != 0),
      license_(options.m_bKeepLicense != 0),
      lines_(options.m_bKeepLines != 0),
      options_(options),
      dbcs_(dbcs),
      width_(CurrentScanWidth()),
      lex_(Lex::kCode),
      word_(Word::kNone),
      rules_(options.m_bBlankLines != 0, options.m_bExtraSpaces != 0, lines_, dbcs != nullptr ? dbcs->trail : nullptr) {
  if (license_) {
    leading_.state = Leading::kOpen;
    leading_.region = true;
  }
  rules_.KeepCommentBlanks(block_ && options.m_bExtraSpaces == 0);
  if (auto kept = KeptComments::For(options)) keeper_ = std::make_shared<CommentKeeper>(std::move(kept));
  PickScanners();
}

// Picks the scanners, and the runs made for them, for the options and for whether the
// leading comments are read.
void TextCleaner::PickScanners() {
  // A few fixed scanner sets, chosen once per option set and encoding.
  static StopScanner sets[3][2][2][2][2][6];
  static bool built = [] {
    for (int width = 0; width < 3; ++width)
      for (int blk = 0; blk < 2; ++blk)
        for (int pend = 0; pend < 2; ++pend)
          for (int ext = 0; ext < 2; ++ext)
            for (int high = 0; high < 2; ++high) {
              StopScanner* s = sets[width][blk][pend][ext][high];
              for (int i = 0; i < 6; ++i) s[i].SetWidth(static_cast<ScanWidth>(width));
              // Where line ends are no stops, neither are tabs: see TabsInRuns.
              const bool lazy = !blk && !pend;
              for (Byte c : kCodeStops) s[0].Add(c);
              if (!lazy) {
                s[0].Add(kTab);
                for (Byte c : kCodeSpacingStops) s[0].Add(c);
              } else {
                for (Byte c : kDirectiveStarts) s[0].Add(c);
              }
              if (ext) s[0].Add(',');
              for (Byte c : kCommentStops) s[1].Add(c);
              if (!lazy) s[1].Add(kTab);
              if (pend) {
                for (Byte c : kCommentSpacingStops) s[1].Add(c);
              }
              if (ext) s[1].Add(',');
              for (Byte c : kDoubleQuotedStops) s[2].Add(c);
              for (Byte c : kSingleQuotedStops) s[3].Add(c);
              for (Byte c : kLineCommentStops) s[4].Add(c);
              for (Byte c : kDirectiveStarts) s[5].Add(c);
              if (high) {
                s[0].AddHigh();
                s[2].AddHigh();
                s[3].AddHigh();
              }
            }
    return true;
  }();
  (void)built;
  // Block comments, kept lines and the leading comments that may be a licence stop at
  // every line end and blank: whether a line holds code so far must be known there.
  const bool extra = options_.m_bExtraSpaces != 0;
  StopScanner* s = sets[static_cast<int>(width_)][block_ || lines_ || leading_.region][rules_.spaces_wait()][extra]
                       [dbcs_ != nullptr];
  // Where line ends are no stops, code runs over them, and the directive state is
  // brought up to date from the input only where a "//" needs it.
  lazy_directives_ = !(block_ || lines_ || leading_.region || rules_.spaces_wait());
  rules_.ReadDirectives(!lazy_directives_);
  rules_.TabsInRuns(lazy_directives_);
  code_scan_ = &s[0];
  comment_scan_ = &s[1];
  dquote_scan_ = &s[2];
  squote_scan_ = &s[3];
  line_end_scan_ = &s[4];
  directive_scan_ = &s[5];
  // Extra spaces always make spaces wait, so a ',' comes only on top of the blanks.
  switch (code_scan_->count()) {
    case kCodeFew: code_run_ = CodeRunFor<kCodeFew>(width_); break;
    case kCodeLazy: code_run_ = CodeRunFor<kCodeLazy>(width_); break;
    case kCodeMore: code_run_ = CodeRunFor<kCodeMore>(width_); break;
    case kCodeMost: code_run_ = CodeRunFor<kCodeMost>(width_); break;
    default: __builtin_trap();  // a set no instance was made for
  }
  switch (comment_scan_->count()) {
    case kCommentBare: kept_comment_run_ = KeptCommentRunFor<kCommentBare>(width_); break;
    case kCommentFew: kept_comment_run_ = KeptCommentRunFor<kCommentFew>(width_); break;
    case kCommentMore: kept_comment_run_ = KeptCommentRunFor<kCommentMore>(width_); break;
    case kCommentMost: kept_comment_run_ = KeptCommentRunFor<kCommentMost>(width_); break;
    default: __builtin_trap();
  }
}

template <int N>
TextCleaner::Run_ TextCleaner::CodeRunFor(ScanWidth width) {
  switch (width) {
#if defined(GORVANE_AVX2_SCAN)
    case ScanWidth::kAvx2: return &TextCleaner::CodeRunAvx2<N>;
#endif
    case ScanWidth::kScalar: return &TextCleaner::CodeRunN<N, ScanWidth::kScalar>;
    default: return &TextCleaner::CodeRunN<N, ScanWidth::kSse2>;
  }
}

template <int N>
TextCleaner::Run_ TextCleaner::KeptCommentRunFor(ScanWidth width) {
  switch (width) {
#if defined(GORVANE_AVX2_SCAN)
    case ScanWidth::kAvx2: return &TextCleaner::KeptCommentRunAvx2<N>;
#endif
    case ScanWidth::kScalar: return &TextCleaner::KeptCommentRunN<N, ScanWidth::kScalar>;
    default: return &TextCleaner::KeptCommentRunN<N, ScanWidth::kSse2>;
  }
}

#if defined(GORVANE_AVX2_SCAN)
// The body is forced inline, so that it is built for AVX2 here and its 64-byte blocks
// are classified with AVX2 instructions.
template <int N>
[[gnu::target("avx2")]] const TextCleaner::Byte* TextCleaner::CodeRunAvx2(const Byte* p, const Byte* end,
                                                                          OutBuffer& out) {
  return CodeRunN<N, ScanWidth::kAvx2>(p, end, out);
}

template <int N>
[[gnu::target("avx2")]] const TextCleaner::Byte* TextCleaner::KeptCommentRunAvx2(const Byte* p, const Byte* end,
                                                                                 OutBuffer& out) {
  return KeptCommentRunN<N, ScanWidth::kAvx2>(p, end, out);
}
#endif

// ---------------------------------------------------------------------------
// The input side: every construct may look a few bytes ahead, also across the end
// of a buffer. What it cannot see yet stays behind in stage_, and the next buffer's
// first bytes are copied behind it; once the constructs have read into those, they go
// on in the buffer itself.

void TextCleaner::Feed(const char* data, std::size_t size, OutBuffer& out) {
  if (LeadingOpen()) {
    FeedLeading(data, size, out);
    return;
  }
  FeedBytes(data, size, out);
}

void TextCleaner::FeedBytes(const char* data, std::size_t size, OutBuffer& out) {
  const Byte* p = reinterpret_cast<const Byte*>(data);
  const Byte* const end = p + size;
  const Byte* q;
  if (staged_ != 0) {
    const std::size_t held = staged_;
    const std::size_t take = size < kLookAhead ? size : kLookAhead;
    std::memcpy(stage_ + held, p, take);
    Byte* const stage_end = stage_ + held + take;
    q = Run(stage_, stage_, stage_end, total_ - held, out);
    if (take == size) {
      // A short buffer: all of it is in stage_ already.
      staged_ = static_cast<std::size_t>(stage_end - q);
      std::memmove(stage_, q, staged_);
      total_ += size;
      return;
    }
    // With kLookAhead bytes behind the held ones, every decision about a held byte
    // could be taken, so q lies in this buffer's part.
    p += q - (stage_ + held);
  }
  q = Run(reinterpret_cast<const Byte*>(data), p, end, total_, out);
  staged_ = static_cast<std::size_t>(end - q);
  if (staged_ >= kLookAhead) __builtin_trap();  // a construct waited on more than it may look ahead
  std::memcpy(stage_, q, staged_);
  total_ += size;
}

const TextCleaner::Byte* TextCleaner::Run(const Byte* begin, const Byte* p, const Byte* end, std::uint64_t base,
                                          OutBuffer& out) {
  return LeadingOpen() ? RunAs<true>(begin, p, end, base, out) : RunAs<false>(begin, p, end, base, out);
}

template <bool kLeading>
const TextCleaner::Byte* TextCleaner::RunAs(const Byte* begin, const Byte* p, const Byte* end, std::uint64_t base,
                                            OutBuffer& out) {
  feed_begin_ = begin;
  feed_end_ = end;
  base_ = base;
  if (bom_open_) {
    p = ByteOrderMark(p, end, out);
    if (bom_open_) return p;  // its bytes are still to come
  }
  while (p < end) {
    const Byte* q;
    [[maybe_unused]] const bool comment = lex_ == Lex::kLine || lex_ == Lex::kBlock;
    switch (lex_) {
      case Lex::kCode: q = CodeRun(p, end, out); break;
      case Lex::kLine: q = LineComment(p, end, out); break;
      case Lex::kSkip: q = end; break;
      case Lex::kReplayedLines: q = ReplayedLineEnds(p, end, out); break;
      case Lex::kKeptLine: q = KeptLine(p, end, out); break;
      case Lex::kBlock: q = BlockComment(p, end, out); break;
      case Lex::kSlashSplices: q = SlashSplices(p, end, out); break;
      case Lex::kLiteral: q = Literal(p, end, out); break;
      case Lex::kRawBody: q = RawBody(p, end, out); break;
      default: __builtin_unreachable();
    }
    if constexpr (kLeading) {
      if (comment) MatchLicence(p, q);
      if (!LeadingOpen()) {
        p = end;  // settled: what follows is read again
        break;
      }
    }
    if (q == p) break;  // waits for the bytes behind `end`
    p = q;
  }
  if (run_start_ != nullptr) UpdateWord(run_start_, p);
  run_start_ = nullptr;
  // The bytes of a kept block comment are passed over as a whole once it closes.
  if (lazy_directives_ && lex_ != Lex::kBlock && !(lex_ == Lex::kSlashSplices && opener_ != Opener::kLong))
    CatchUpDirective(p);
  return p;
}

// A kept block comment closed just before `after`: it is one blank to the directive,
// and the line ends inside it end nothing.
void TextCleaner::PassCommentForDirective(const Byte* after) {
  lazy_directive_.Blank();
  lazy_at_ = Offset(after);
  directive_mark_ = false;
  lazy_tail_[0] = '*';
  lazy_tail_[1] = '/';
}

// A UTF-8 byte-order mark first in the text stays as it stands and belongs to no
// line: it neither ends the leading comments nor is a line's first token.
const TextCleaner::Byte* TextCleaner::ByteOrderMark(const Byte* p, const Byte* end, OutBuffer& out) {
  static constexpr Byte kMark[] = {0xEF, 0xBB, 0xBF};
  const std::size_t have = std::min(static_cast<std::size_t>(end - p), sizeof(kMark));
  if (dbcs_ != nullptr || std::memcmp(p, kMark, have) != 0 || (have < sizeof(kMark) && at_end_)) {
    bom_open_ = false;
    return p;
  }
  if (have < sizeof(kMark)) return p;
  bom_open_ = false;
  rules_.Mark(p, sizeof(kMark), out);
  lazy_at_ = sizeof(kMark);
  directive_mark_ = false;
  lazy_tail_[0] = kMark[1];
  lazy_tail_[1] = kMark[2];
  return p + sizeof(kMark);
}

// A directive line begins with a '#' or "%:" in code, or in the body of a raw string
// to the raw reading: without one read since lazy_at_, a state that waits for one
// cannot come to a header name, whatever line ends stand between, and the state is
// brought up to date only once one comes.
bool TextCleaner::NoDirectiveSince() const {
  return !directive_mark_ &&
         (lazy_directive_.at() == Directive::kNone || lazy_directive_.at() == Directive::kLineStart);
}

// Whether the physical line of `to` may hold a header name before `to` that no '#'
// began: it begins with 'i' or 'e' ("import", "export import"), or a comment, and holds a '<', or it
// goes on from the line before through a splice, or back beyond the buffer being read.
bool TextCleaner::HeaderNameMayStand(const Byte* to) const {
  // Mostly only blanks stand before a comment on its line.
  const Byte* k = to;
  while (k > feed_begin_ && (k[-1] == ' ' || k[-1] == '\t')) --k;
  const Byte* const e = k > feed_begin_ && (k[-1] == '\n' || k[-1] == '\r')
                            ? k - 1
                            : line_end_scan_->FindLast<kLineStops>(feed_begin_, k);
  if (e == nullptr) return true;
  const Byte* const line_end = *e == '\n' && e > feed_begin_ && e[-1] == '\r' ? e - 1 : e;
  if (line_end == feed_begin_ || line_end[-1] == '\\') return true;
  const Byte* s = e + 1;
  while (s < to && IsBlank(*s)) ++s;
  if (s == to || (*s != 'i' && *s != 'e' && *s != '/')) return false;
  return std::memchr(s, '<', static_cast<std::size_t>(to - s)) != nullptr;
}

void TextCleaner::DirectiveAt(const Byte* to) {
  if (!NoDirectiveSince()) CatchUpDirective(to);
}

void TextCleaner::DirectiveInHeaderName(const Byte* to) {
  if (!NoDirectiveSince() || HeaderNameMayStand(to)) CatchUpDirective(to);
}

// Where no directive can have begun since lazy_at_, the state at `to` is kLineStart
// when only blanks stand between the line's start and `to`, and kNone when the raw
// reading has a byte on the line that is neither a blank nor a backslash: the bytes
// right before `to` mostly tell which, without looking for the line's start.
void TextCleaner::DirectiveBeforeComment(const Byte* to) {
  const std::uint64_t at = Offset(to);
  if (NoDirectiveSince() && at > lazy_at_ && lazy_at_ >= base_) {
    const Byte* const seen = feed_begin_ + (lazy_at_ - base_);
    const Byte* k = to;
    while (k > seen && (k[-1] == ' ' || k[-1] == '\t')) --k;
    // Three bytes to look at, all read raw since lazy_at_.
    if (k - seen >= 3) {
      const Byte c = k[-1];
      const bool line_end = c == '\n' || c == '\r';
      const Byte* const before = c == '\n' && k[-2] == '\r' ? k - 2 : k - 1;
      // A word before the comment may be the "import" or "export" that a header name follows.
      if (!line_end ? !IsBlank(c) && c != '\\' && !IsIdentByte(c) : before[-1] != '\\') {
        lazy_directive_.set(line_end ? Directive::kLineStart : Directive::kNone);
        lazy_at_ = at;
        lazy_tail_[0] = to[-2];
        lazy_tail_[1] = to[-1];
        return;
      }
    }
  }
  CatchUpDirective(to);
}

bool TextCleaner::InHeaderName() const {
  return lazy_directives_ ? lazy_directive_.InHeaderName() : rules_.directive().InHeaderName();
}

// Only the bytes behind the last line end before `to` that is no splice can matter;
// they are read raw, which is what the output holds where nothing but line comments
// go. `seen` is a character boundary, as every place the main lexer stops at is, so
// the trail byte of a double-byte character is told from a backslash as the lexer
// tells it; the two bytes kept from before `seen` hold no such trail as a backslash,
// so that the verdict does not depend on where the buffers were cut.
void TextCleaner::CatchUpDirective(const Byte* to) {
  const std::uint64_t at = Offset(to);
  if (at <= lazy_at_) return;
  const Byte* const seen = lazy_at_ >= base_ ? feed_begin_ + (lazy_at_ - base_) : feed_begin_;
  // The byte at seen + i, for i from -2 on: the two before `seen` are kept from the last call.
  auto byte_at = [&](std::ptrdiff_t i) { return i >= 0 ? seen[i] : lazy_tail_[2 + i]; };
  auto backslash_at = [&](std::ptrdiff_t i) { return byte_at(i) == '\\' && (i < 0 || RealBackslash(seen, seen + i)); };
  const Byte* from = seen;
  for (const Byte* k = to; const Byte* e = line_end_scan_->FindLast<kLineStops>(seen, k);) {
    const std::ptrdiff_t i = e - seen;
    const std::ptrdiff_t first = *e == '\n' && byte_at(i - 1) == '\r' ? i - 1 : i;
    if (!backslash_at(first - 1)) {
      from = e + 1;
      // Only a line that begins with '#', "%:", a splice, "import" or "export import"
      // can hold a header name.
      while (from < to && IsBlank(*from)) ++from;
      const bool may = from == to || *from == '#' || *from == '%' || *from == '\\' || *from == 'i' || *from == 'e';
      lazy_directive_.set(may ? Directive::kLineStart : Directive::kNone);
      break;
    }
    // A splice: the line goes on before it.
    if (first - 1 <= 0) break;
    k = seen + first - 1;
  }
  // Every line end left in [from, to) is part of a splice, which the directive goes on through.
  for (const Byte* p = from; p < to && lazy_directive_.open();) {
    const Byte* q = line_end_scan_->Find<kLineStops>(p, to);
    // The backslash of a splice is none of the directive's bytes.
    StepLazyDirective(p, q - (q < to && q > p && q[-1] == '\\' ? 1 : 0));
    p = q + (q < to ? 1 : 0);
  }
  const std::ptrdiff_t n = to - seen;
  // A trail 0x5C is kept as a byte that is no backslash.
  auto tail_byte = [&](std::ptrdiff_t i) {
    return i >= 0 && byte_at(i) == '\\' && !backslash_at(i) ? Byte{0x80} : byte_at(i);
  };
  lazy_tail_[0] = tail_byte(n - 2);
  lazy_tail_[1] = tail_byte(n - 1);
  lazy_at_ = at;
  directive_mark_ = false;
}

// Raw bytes [p, end) of a directive line, p a character boundary: a double-byte
// character goes on a word like a letter, as the main lexer reads it, even where its
// trail byte is an ASCII one such as '\\' or '~'.
void TextCleaner::StepLazyDirective(const Byte* p, const Byte* end) {
  if (dbcs_ != nullptr) {
    for (const Byte* c = p; c + 1 < end; ++c) {
      if (!dbcs_->lead[*c] || !dbcs_->trail[c[1]]) continue;
      if (!IsIdentByte(c[1])) {
        lazy_directive_.Step(p, static_cast<std::size_t>(c - p));
        lazy_directive_.DoubleByte(2);
        p = c + 2;
      }
      ++c;
    }
  }
  lazy_directive_.Step(p, static_cast<std::size_t>(end - p));
}

int TextCleaner::LineEndLength(const Byte* p, const Byte* end) const {
  if (*p == '\n') return 1;
  if (p + 1 < end) return p[1] == '\n' ? 2 : 1;
  return at_end_ ? 1 : -1;
}

int TextCleaner::SpliceLength(const Byte* p, const Byte* end) const {
  if (p + 1 == end) return at_end_ ? 0 : -1;
  if (p[1] != '\r' && p[1] != '\n') return 0;
  const int n = LineEndLength(p + 1, end);
  return n < 0 ? n : n + 1;
}

const TextCleaner::Byte* TextCleaner::BeforeOpenSplice(const Byte* from, const Byte* end) const {
  if (at_end_ || end == from) return end;
  if (end[-1] == '\\') return end - 1;
  if (end[-1] == '\r' && end - from >= 2 && end[-2] == '\\') return end - 2;
  return end;
}

void TextCleaner::SkipRest(Replay why) {
  lex_ = Lex::kSkip;
  replay_ = why;
}

// The text is read again from `offset`: nothing held back counts any more.
void TextCleaner::Restart(std::uint64_t offset) {
  replay_from_ = total_ = offset;
  staged_ = 0;
  // Read again from inside a comment: no directive is open there.
  lazy_at_ = offset;
  directive_mark_ = false;
  lazy_directive_.set(Directive::kNone);
  lazy_tail_[0] = lazy_tail_[1] = 0;
}

// ---------------------------------------------------------------------------
// Kept licences. The leading comments (those before the first line of code, a line
// that is no directive, and not inside a directive line) are read first with nothing
// written, and looked through for a licence word; at the first line of code, or at
// the end, the text is cleaned again from its start, with them kept byte for byte or
// not.

void TextCleaner::FeedLeading(const char* data, std::size_t size, OutBuffer& out) {
  const bool first = total_ == 0;
  DiscardOut sink;
  // In small pieces: once settled, the lexer would read on to the next comment that
  // stays open, for nothing.
  constexpr std::size_t kPiece = 4096;
  for (std::size_t i = 0; i < size && LeadingOpen(); i += kPiece) FeedBytes(data + i, std::min(kPiece, size - i), sink);
  if (LeadingOpen()) return;
  if (first) {
    Reset(leading_.state);
    FeedBytes(data, size, out);
    return;
  }
  SkipRest(Replay::kFromStart);
  staged_ = 0;
}

void TextCleaner::Reset(Leading settled) {
  TextCleaner fresh(options_, dbcs_);
  fresh.leading_.state = settled;
  fresh.leading_.region = settled == Leading::kKeep;
  fresh.PickScanners();
  *this = fresh;
}

// The first token of a logical line ends the leading comments unless it begins a
// directive ('#', "%:", or a splice before one).
void TextCleaner::LeadingToken(Byte first) {
  if (leading_.line_has_token) return;
  leading_.line_has_token = true;
  if (first != '#' && first != '%' && first != '\\') EndLeadingComments();
}

void TextCleaner::EndLeadingComments() {
  leading_.region = false;
  if (LeadingOpen()) leading_.state = leading_.found ? Leading::kKeep : Leading::kDrop;
}

void TextCleaner::MatchLicence(const Byte* p, const Byte* end) {
  static const DbcsTable* const gbk = DbcsTableFor(936);
  if (!leading_.reading) return;
  for (; p < end && !leading_.found; ++p) {
    Byte c = *p;
    const bool start = !(leading_.after_lead_byte && dbcs_->trail[c]);
    leading_.after_lead_byte = dbcs_ != nullptr && start && dbcs_->lead[c];
    if (c >= 'A' && c <= 'Z') c = static_cast<Byte>(c - 'A' + 'a');
    std::memmove(leading_.tail, leading_.tail + 1, sizeof(leading_.tail) - 1);
    leading_.tail[sizeof(leading_.tail) - 1] = c;
    leading_.tail_starts = static_cast<std::uint16_t>(((leading_.tail_starts << 1) | (start ? 1 : 0)) & 0x1FF);
    auto match = [&](std::span<const LicenceWord> words) {
      for (const LicenceWord& w : words) {
        if (std::memcmp(leading_.tail + sizeof(leading_.tail) - w.size, w.bytes, w.size) == 0 &&
            (leading_.tail_starts & ((1u << w.size) - 1)) == w.starts)
          return true;
      }
      return false;
    };
    leading_.found = match(kAsciiWords) || (dbcs_ == nullptr ? match(kUtf8Words) : dbcs_ == gbk && match(kGbkWords));
  }
}

// ---------------------------------------------------------------------------
// What came before a quote: a number (so that a quote may be a digit separator) or
// the first bytes of a name (so that a quote may open a raw string). A line splice
// goes on the word as if it were not there.

void TextCleaner::StepWord(Byte c) {
  switch (word_) {
    case Word::kNone:
    case Word::kDot:
      if (IsDigit(c)) {
        word_ = Word::kNumber;
      } else if (c == '.') {
        word_ = Word::kDot;
      } else if (IsIdentByte(c)) {
        word_ = Word::kIdent;
        ident_len_ = 1;
        ident_[0] = c;
      } else {
        word_ = Word::kNone;
      }
      break;
    case Word::kNumber:
    case Word::kNumberExp:
      if (IsIdentByte(c) || c == '.') {
        word_ = (c == 'e' || c == 'E' || c == 'p' || c == 'P') ? Word::kNumberExp : Word::kNumber;
      } else if ((c == '+' || c == '-') && word_ == Word::kNumberExp) {
        word_ = Word::kNumber;
      } else {
        word_ = Word::kNone;
      }
      break;
    case Word::kIdent:
      if (IsIdentByte(c)) {
        if (ident_len_ < 3) ident_[ident_len_] = c;
        if (ident_len_ < 4) ++ident_len_;
      } else {
        word_ = c == '.' ? Word::kDot : Word::kNone;
      }
      break;
  }
}

// `to` cuts no line splice: a backslash (and CR) last in [from, to) has no line end
// behind it.
void TextCleaner::UpdateWord(const Byte* from, const Byte* to) {
  // Only the bytes behind the last byte that ends every word can matter.
  for (const Byte* p = to; p > from; --p) {
    if (kEndsWord[p[-1]]) {
      word_ = Word::kNone;
      from = p;
      break;
    }
  }
  for (const Byte* p = from; p < to;) {
    if (*p == '\\' && p + 1 < to && (p[1] == '\n' || p[1] == '\r')) {
      p += p[1] == '\r' && p + 2 < to && p[2] == '\n' ? 3 : 2;
      continue;
    }
    StepWord(*p++);
  }
}

bool TextCleaner::RawPrefix() const {
  if (word_ != Word::kIdent) return false;
  switch (ident_len_) {
    case 1: return ident_[0] == 'R';
    case 2: return ident_[1] == 'R' && (ident_[0] == 'L' || ident_[0] == 'u' || ident_[0] == 'U');
    case 3: return ident_[0] == 'u' && ident_[1] == '8' && ident_[2] == 'R';
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Code.

void TextCleaner::OpenLiteral(Byte quote, OutBuffer& out) {
  rules_.Quote(quote, out);
  NoteToken(quote);
  lex_ = Lex::kLiteral;
  quote_ = quote;
  word_ = Word::kNone;
}

const TextCleaner::Byte* TextCleaner::CodeRun(const Byte* p, const Byte* end, OutBuffer& out) {
  return (this->*code_run_)(p, end, out);
}

// N is the number of stop bytes in the code scanner, fixed per option set, so the
// scan is unrolled for it. Every stop but a quote, a backslash or a double-byte
// character ends the word before it. A lone space between two bytes that are no
// stops stays whatever the options (no line end, comma or backslash beside it), so
// the finder passes it over and it is written with the run around it; so it is in a
// kept comment.
template <int N, ScanWidth W>
[[gnu::always_inline]] inline const TextCleaner::Byte* TextCleaner::CodeRunN(const Byte* p, const Byte* end,
                                                                             OutBuffer& out) {
  if (run_start_ == nullptr) run_start_ = p;
  StopScanner::BlockFinder<N, W> finder(*code_scan_);
  while (p < end) {
    const Byte* q = finder.Find(p, end);
    if (q == end) {
      // Without blank rules a backslash is no stop, and its line end may come next.
      q = BeforeOpenSplice(p, end);
      if (q > p) CodeBytesIn(p, static_cast<std::size_t>(q - p), end, out);
      return q;
    }
    if (q > p) CodeBytesIn(p, static_cast<std::size_t>(q - p), end, out);
    const Byte c = *q;
    switch (c) {
      case '/':
        word_ = Word::kNone;
        run_start_ = nullptr;
        p = Slash(q, end, out);
        if (p == q || lex_ != Lex::kCode) return p;
        run_start_ = p;
        continue;
      case '"':
      case '\'':
        UpdateWord(run_start_, q);
        run_start_ = nullptr;
        p = QuoteInCode(q, end, out);
        if (p == q || lex_ != Lex::kCode) return p;
        if (run_start_ == nullptr) run_start_ = p;
        continue;
      case '\t':
      case ' ': p = BlanksAt(q, end, out); break;
      case '\r':
      case '\n': {
        const int n = LineEndLength(q, end);
        if (n < 0) return q;
        LineEnd(q, static_cast<std::size_t>(n), false, out);
        // Mostly indentation follows; blanks stop every set that line ends stop.
        p = BlanksAt(q + n, end, out);
        break;
      }
      case '\\':
        UpdateWord(run_start_, q);
        run_start_ = nullptr;
        p = Backslash(q, end, out);
        if (p == q) return q;
        run_start_ = p;
        continue;
      case ',':
        Comma(out);
        p = BlanksAt(q + 1, end, out);  // as above: commas stop only where blanks do
        break;
      case '#':
      case '%':  // stops only where the directive state is brought up to date lazily
        directive_mark_ = true;
        CodeBytes(q, 1, out);
        p = q + 1;
        break;
      default:  // a byte from 0x80 on, in a double-byte code page
        UpdateWord(run_start_, q);
        run_start_ = nullptr;
        p = LeadInCode(q, end, out);
        if (p == q) return q;
        run_start_ = p;
        continue;
    }
    word_ = Word::kNone;
    run_start_ = p;
  }
  return p;
}

// The run of blanks at p in code or a kept comment, if one begins there: handed on as
// the spaces it becomes, and passed over.
[[gnu::always_inline]] inline const TextCleaner::Byte* TextCleaner::BlanksAt(const Byte* p, const Byte* end,
                                                                             OutBuffer& out) {
  if (p == end || (*p != ' ' && *p != '\t')) return p;
  bool tab = false;
  const Byte* const q = p + BlankRun(p, end, tab);
  if (tab) rules_.MarkChanged();
  Spaces(static_cast<std::uint64_t>(q - p), out);
  return q;
}

// A '/' in code: a line comment, a block comment, or a '/' of its own.
const TextCleaner::Byte* TextCleaner::Slash(const Byte* q, const Byte* end, OutBuffer& out) {
  if (lazy_directives_) {
    // No '#' since the state was read: only a '<' on the line, behind an "import",
    // can have opened a header name, and only a comment's opener needs to know.
    const bool opener = q + 1 < end && (q[1] == '/' || q[1] == '*');
    if (opener) {
      DirectiveInHeaderName(q);
    } else {
      DirectiveAt(q);
    }
  }
  if (InHeaderName()) {
    CodeBytes(q, 1, out);
    return q + 1;
  }
  // Line splices may stand between the two bytes of an opener: k is the byte behind
  // the '/' once they are taken out. Behind more than kOpenerSplices of them the '/'
  // goes out at once, and a comment that follows stays.
  const Byte* k = q + 1;
  for (int splices = 0; k < end && *k == '\\';) {
    const int n = SpliceLength(k, end);
    if (n < 0) return q;
    if (n == 0) break;
    k += n;
    if (++splices > kOpenerSplices) {
      // Should a comment follow, it is a blank to the directive: what the line was
      // before the '/' is what it is behind the comment.
      long_directive_ = rules_.line_content() || lazy_directives_ ? rules_.directive().at() : Directive::kLineStart;
      if (lazy_directives_) {
        DirectiveBeforeComment(q);
        long_lazy_ = {lazy_directive_, lazy_at_, directive_mark_, {lazy_tail_[0], lazy_tail_[1]}};
      }
      rules_.Code(q, 1, out);  // no token to the leading comments, should a comment follow
      lex_ = Lex::kSlashSplices;
      opener_ = Opener::kLong;
      return q + 1;
    }
  }
  if (Lacks(k, end, license_ ? 2 : 1)) return q;
  const int next = k < end ? *k : -1;
  const Byte* const body = k + 1;
  // "//!" and "/*!" mark comments that must stay.
  // A comment inside a directive line is no leading comment.
  const bool bang = license_ && ((k + 1 < end && k[1] == '!') || (leading_.region && !leading_.line_has_token));
  if (LeadingOpen() && (next == '/' || next == '*')) {
    // Leading comments are only read for now: each one whole, by Run.
    std::memset(leading_.tail, 0, sizeof(leading_.tail));
    leading_.tail_starts = 0;
    leading_.after_lead_byte = false;
    leading_.reading = !leading_.line_has_token;
    verbatim_ = false;
    by_text_ = false;
    if (next == '/') {
      StartLineComment(q, body);
    } else {
      OpenBlockComment(q, body, out);
    }
    return body;
  }
  by_text_ = keeper_ != nullptr && !bang && (next == '/' || next == '*');
  if (by_text_) keeper_->Begin();
  if (next == '/') {
    StartLineComment(q, body);
    line_.keep |= bang;
    line_.verbatim = bang;
    return LineComment(body, end, out);
  }
  if (next == '*') {
    // The comment is passed over as one blank to the state where it begins.
    if (lazy_directives_) DirectiveBeforeComment(q);
    verbatim_ = bang;
    OpenBlockComment(q, body, out);
    by_text_ &= !keep_comment_;  // only a comment to remove is asked
    // A kept comment's opener with splices in it goes out a byte at a time.
    if (lex_ == Lex::kSlashSplices) return q + 1;
    return BlockComment(body, end, out);
  }
  CodeBytes(q, 1, out);
  return q + 1;
}

// Behind the '/' of an opener that went out, only line splices so far: they go out
// too, as the comment's bytes or as code, up to the '*' or '/' that makes it an
// opener; behind more than kOpenerSplices of them, any other byte makes it none.
const TextCleaner::Byte* TextCleaner::SlashSplices(const Byte* p, const Byte* end, OutBuffer& out) {
  while (p < end && *p == '\\') {
    const int n = SpliceLength(p, end);
    if (n < 0) return p;
    if (n == 0) break;
    if (opener_ == Opener::kVerbatim) {
      out.Write(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    } else {
      rules_.Splice(p, static_cast<std::size_t>(n), out);
    }
    p += n;
  }
  if (p == end) return p;
  if (opener_ == Opener::kVerbatim) {
    out.Put('*');
    lex_ = Lex::kBlock;
    return p + 1;
  }
  if (opener_ == Opener::kKept || *p == '*') {
    if (opener_ == Opener::kLong) {
      RestoreLongDirective();
      verbatim_ = by_text_ = leading_.reading = false;
      OpenKeptBlock();
      directive_around_comment_ = long_directive_;
    }
    rules_.Code(p, 1, out);
    lex_ = Lex::kBlock;
    return p + 1;
  }
  if (*p == '/') {
    if (opener_ == Opener::kLong) RestoreLongDirective();
    by_text_ = leading_.reading = false;
    StartLineComment(p, p + 1);
    line_.keep = true;
    return LineComment(p + 1, end, out);
  }
  lex_ = Lex::kCode;
  word_ = Word::kNone;
  return p;
}

// Behind a long opener's '/', the directive was read on through it as code where a
// piece ended: a comment after all is a blank to it, as it was before the '/'.
void TextCleaner::RestoreLongDirective() {
  if (!lazy_directives_) return;
  lazy_directive_ = long_lazy_.directive;
  lazy_at_ = long_lazy_.at;
  directive_mark_ = long_lazy_.mark;
  lazy_tail_[0] = long_lazy_.tail[0];
  lazy_tail_[1] = long_lazy_.tail[1];
}

// A backslash that is a stop: a line splice leaves the word as it was, any other
// backslash ends it.
const TextCleaner::Byte* TextCleaner::Backslash(const Byte* q, const Byte* end, OutBuffer& out) {
  const int n = SpliceLength(q, end);
  if (n < 0) return q;
  if (n == 0) {  // a stray backslash, a token of its own to the directive too
    CodeBytes(q, 1, out);
    word_ = Word::kNone;
    return q + 1;
  }
  rules_.Splice(q, static_cast<std::size_t>(n), out);
  NoteToken('\\');
  return q + n;
}

// A byte from 0x80 on in code: a lead takes the trail behind it, if one follows.
const TextCleaner::Byte* TextCleaner::LeadInCode(const Byte* q, const Byte* end, OutBuffer& out) {
  const Byte c = *q;
  if (!dbcs_->lead[c]) {
    CodeBytes(q, 1, out);
    StepWord(c);
    return q + 1;
  }
  if (Lacks(q, end, 2)) return q;
  const bool whole = q + 1 < end && dbcs_->trail[q[1]];
  rules_.DoubleByte(q, whole ? 2 : 1, out);
  NoteToken(c);
  // A double-byte character goes on a word like a letter that is no exponent.
  if (word_ == Word::kNumberExp) {
    word_ = Word::kNumber;
  } else if (word_ != Word::kNumber) {
    StepWord(0x80);
  }
  return q + (whole ? 2 : 1);
}

// A quote in code, with word_ telling what came before it: a digit separator inside
// a number (1'000), a raw string (R"x(...)x"), or an ordinary literal.
const TextCleaner::Byte* TextCleaner::QuoteInCode(const Byte* q, const Byte* end, OutBuffer& out) {
  // A quote inside the header name of an "import" line, which no '#' began, is a byte
  // of the name, as it is after "#include", however the text was cut.
  if (lazy_directives_) DirectiveInHeaderName(q);
  if (InHeaderName()) {  // a byte of the name
    CodeBytes(q, 1, out);
    return q + 1;
  }
  if (*q == '\'' && (word_ == Word::kNumber || word_ == Word::kNumberExp)) {
    if (Lacks(q, end, 2)) return q;
    if (q + 1 < end && IsIdentByte(q[1])) {
      CodeBytes(q, 1, out);
      run_start_ = q + 1;  // the number goes on
      return q + 1;
    }
    OpenLiteral('\'', out);
    return Literal(q + 1, end, out);
  }
  if (*q == '"' && RawPrefix()) {
    // The delimiter: up to 16 bytes other than blanks, controls, parentheses,
    // backslash and quote, then '('.
    const Byte* d = q + 1;
    while (d < end && d - (q + 1) < static_cast<std::ptrdiff_t>(sizeof(delim_)) && *d > ' ' && *d < 0x7F && *d != '(' &&
           *d != ')' && *d != '\\' && *d != '"')
      ++d;
    if (d == end && !at_end_) return q;
    if (d < end && *d == '(') {
      OpenLiteral('"', out);
      delim_len_ = static_cast<std::uint8_t>(d - (q + 1));
      std::memcpy(delim_, q + 1, delim_len_);
      out.Write(reinterpret_cast<const char*>(q + 1), static_cast<std::size_t>(d + 1 - (q + 1)));
      lex_ = Lex::kRawBody;
      return RawBody(d + 1, end, out);
    }
    // Not a raw string after all: an ordinary string that begins at the quote.
  }
  OpenLiteral(*q, out);
  return Literal(q + 1, end, out);
}

// ---------------------------------------------------------------------------
// Line comments.

void TextCleaner::StartLineComment(const Byte* slash, const Byte* body) {
  lex_ = Lex::kLine;
  line_.from = Offset(slash);
  line_.pending_spaces = rules_.pending_spaces();
  line_.changed = rules_.changed();
  line_.keep = rules_.solid_backslash();
  line_.tail = CommentTail::kOther;
  // Line ends in its opener count as those of its splices.
  line_.spliced = body - slash > 2;
  rules_.RemovedLineComment();
}

// Whether the backslash at `at` is a character of its own rather than the trail of a
// double-byte character; `from` is a character boundary.
bool TextCleaner::RealBackslash(const Byte* from, const Byte* at) const {
  if (dbcs_ == nullptr) return true;
  // A byte that is no lead ends a character: the pairs are counted from behind the
  // last one, not from `from`, which may lie a long way back.
  const Byte* p = at;
  while (p > from && dbcs_->lead[p[-1]]) --p;
  while (p < at) p += (dbcs_->lead[*p] && p + 1 <= at && dbcs_->trail[p[1]]) ? 2 : 1;
  return p == at;
}

// How the bytes [from, at) of a comment line end, `from` being a character
// boundary; the bytes before `from` ended as line_.tail says.
TextCleaner::CommentTail TextCleaner::LineTail(const Byte* from, const Byte* at) const {
  const Byte* k = at;
  while (k > from && IsBlank(k[-1])) --k;
  const bool blanks = k < at;
  if (k == from) return line_.tail != CommentTail::kOther && blanks ? CommentTail::kBackslashBlanks : line_.tail;
  if (k[-1] != '\\' || !RealBackslash(from, k - 1)) return CommentTail::kOther;
  return blanks ? CommentTail::kBackslashBlanks : CommentTail::kBackslash;
}

// From behind the "//" (or where the last buffer left it) to its line end: a
// backslash right before the line end splices the next line on.
const TextCleaner::Byte* TextCleaner::LineComment(const Byte* p, const Byte* end, OutBuffer& out) {
  const Byte* from = p;  // a character boundary
  const Byte* const text = p;
  for (;;) {
    const Byte* q = line_end_scan_->Find<kLineStops>(p, end);
    if (q == end) {
      // A lead byte last waits for its trail, to keep `from` on a character boundary.
      if (dbcs_ != nullptr && !at_end_) {
        const Byte* c = from;
        while (c < end && !(dbcs_->lead[*c] && c + 1 == end)) c += dbcs_->lead[*c] && dbcs_->trail[c[1]] ? 2 : 1;
        q = c;
      }
      line_.tail = LineTail(from, q);
      if (by_text_) keeper_->Line(text, static_cast<std::size_t>(q - text));
      return q;
    }
    const CommentTail tail = LineTail(from, q);
    const int n = LineEndLength(q, end);
    if (n < 0) {
      line_.tail = tail;
      if (by_text_) keeper_->Line(text, static_cast<std::size_t>(q - text));
      return q;
    }
    if (tail == CommentTail::kBackslash) {  // the comment goes on in the next line
      line_.tail = CommentTail::kOther;
      line_.spliced = true;
      p = from = q + n;
      continue;
    }
    if (by_text_) keeper_->Line(text, static_cast<std::size_t>(q - text));
    if (!SettleLineComment(q, tail, out)) return end;
    EndLineComment(q, n, out);
    return q + n;
  }
}

bool TextCleaner::SettleLineComment(const Byte* at, CommentTail tail, OutBuffer& out) {
  // A backslash and blanks before the line end splice the lines to GCC and Clang,
  // not to MSVC: the comment stays as it stands, so that every compiler reads on as before.
  line_.soft_splice = tail == CommentTail::kBackslashBlanks;
  if (LeadingOpen()) return true;  // nothing is written yet
  if (by_text_ && !line_.keep) line_.keep = keeper_->LineKept();
  if (!line_.keep && !line_.soft_splice) {
    if (!lines_ || !line_.spliced) return true;
    return LeaveLineEnds(line_.from + 1, at, true, out);
  }
  rules_.Restore(line_.pending_spaces, line_.changed);
  if (line_.from >= base_) {
    const Byte* from = feed_begin_ + (line_.from - base_);
    KeptBytes(from, static_cast<std::size_t>(at - from), out);
    return true;
  }
  // Its start went by with an earlier buffer: it is written when the text is read
  // again from there, and until then nothing more is.
  replay_to_ = Offset(at);
  SkipRest(Replay::kKeptLine);
  return false;
}

// A kept line comment whose start went by, read again: its bytes up to replay_to_ as
// they stand, then its line end.
const TextCleaner::Byte* TextCleaner::KeptLine(const Byte* p, const Byte* end, OutBuffer& out) {
  const std::uint64_t left = replay_to_ - Offset(p);
  if (left >= static_cast<std::uint64_t>(end - p)) {
    KeptBytes(p, static_cast<std::size_t>(end - p), out);
    return end;
  }
  const Byte* q = p + left;
  if (q > p) KeptBytes(p, static_cast<std::size_t>(left), out);
  const int n = LineEndLength(q, end);
  if (n < 0) return q;
  EndLineComment(q, n, out);
  return q + n;
}

void TextCleaner::EndLineComment(const Byte* line_end, int n, OutBuffer& out) {
  lex_ = Lex::kCode;
  word_ = Word::kNone;
  LineEnd(line_end, static_cast<std::size_t>(n), line_.soft_splice, out);
  // Behind a backslash and blanks the next line goes on the comment to GCC and
  // Clang, and starts afresh to MSVC: a directive there is read as MSVC reads it.
  if (line_.soft_splice && !lazy_directives_) rules_.directive().set(Directive::kLineStart);
  if (lazy_directives_ && !line_.soft_splice) {
    // The comment saw where its line ends, also behind the trail byte of a double-byte
    // character, which the raw reading would take for a backslash.
    lazy_at_ = Offset(line_end + n);
    directive_mark_ = false;
    lazy_directive_.set(Directive::kLineStart);
    lazy_tail_[0] = lazy_tail_[1] = '\n';
  }
  line_.soft_splice = false;
}

// ---------------------------------------------------------------------------
// Block comments.

void TextCleaner::OpenBlockComment(const Byte* slash, const Byte* body, OutBuffer& out) {
  lex_ = Lex::kBlock;
  star_ = StarEnd::kOther;
  // Removed behind a backslash, it would leave the backslash before a line end.
  keep_comment_ = !LeadingOpen() && (!block_ || rules_.solid_backslash() || verbatim_);
  comment_from_ = Offset(slash);
  comment_body_ = Offset(body);
  // Line ends in its opener count as those inside it.
  line_ends_.in_block = lines_ && body - slash > 2;
  if (keep_comment_) {
    OpenKeptBlock();
    if (body - slash > 2) {
      // The '/' now, the splices and the '*' behind it as they come.
      if (verbatim_) {
        KeptBytes(slash, 1, out);
      } else {
        CodeBytes(slash, 1, out);
      }
      lex_ = Lex::kSlashSplices;
      opener_ = verbatim_ ? Opener::kVerbatim : Opener::kKept;
    } else if (verbatim_) {
      KeptBytes(slash, 2, out);
    } else {
      CodeBytes(reinterpret_cast<const Byte*>("/*"), 2, out);
    }
  }
}

// A block comment that stays, before its opener goes out.
void TextCleaner::OpenKeptBlock() {
  keep_comment_ = true;
  parens_around_comment_ = rules_.parens();
  star_ = StarEnd::kOther;
  rules_.directive().Blank();
  // First on its line, the comment is a blank before what may yet be a directive.
  directive_around_comment_ =
      rules_.line_content() || lazy_directives_ ? rules_.directive().at() : Directive::kLineStart;
}

const TextCleaner::Byte* TextCleaner::BlockComment(const Byte* p, const Byte* end, OutBuffer& out) {
  if (!keep_comment_) return RemovedComment(p, end, out);
  return verbatim_ ? VerbatimComment(p, end, out) : (this->*kept_comment_run_)(p, end, out);
}

// Whether a '/' at `at` closes the comment: the bytes before it, back to `from`, are
// a '*' and any number of whole line splices ("\\\n", "\\\r\n", "\\\r"), or only
// splices with star_ saying that the bytes before `from` end so. No splice spans `from`.
bool TextCleaner::ClosesAfterStar(const Byte* from, const Byte* at) const {
  const Byte* k = at;
  while (k > from) {
    if (k[-1] == '*') return true;
    if (k - from >= 2 && k[-2] == '\\' && (k[-1] == '\n' || k[-1] == '\r')) {
      k -= 2;
    } else if (k - from >= 3 && k[-3] == '\\' && k[-2] == '\r' && k[-1] == '\n') {
      k -= 3;
    } else {
      return false;
    }
  }
  return star_ == StarEnd::kStar;
}

const TextCleaner::Byte* TextCleaner::CommentEnd(const Byte* p, const Byte* end, bool& closed) {
  const Byte* const from = p;
  for (;;) {
    const Byte* slash = static_cast<const Byte*>(std::memchr(p, '/', static_cast<std::size_t>(end - p)));
    if (slash == nullptr) {
      const Byte* stop = BeforeOpenSplice(from, end);
      star_ = ClosesAfterStar(from, stop) ? StarEnd::kStar : StarEnd::kOther;
      closed = false;
      return stop;
    }
    if (ClosesAfterStar(from, slash)) {
      closed = true;
      return slash + 1;
    }
    p = slash + 1;
  }
}

// A removed comment: only its end matters, a '/' after a '*', and with kept lines
// whether a line end came.
const TextCleaner::Byte* TextCleaner::RemovedComment(const Byte* p, const Byte* end, OutBuffer& out) {
  bool closed;
  const Byte* q = CommentEnd(p, end, closed);
  if (by_text_) keeper_->Block(p, static_cast<std::size_t>(q - p));
  if (lines_ && !line_ends_.in_block) line_ends_.in_block = line_end_scan_->Find<kLineStops>(p, q) != q;
  if (!closed) return q;
  if (lines_ && line_ends_.in_block && rules_.line_content() && q == end && !at_end_ && !LeadingOpen()) {
    // Whether anything follows decides how its line ends go out: the closing '/'
    // waits for the next bytes, or for the end.
    star_ = StarEnd::kStar;
    return q - 1;
  }
  lex_ = Lex::kCode;
  word_ = Word::kNone;
  if (by_text_ && !LeadingOpen() && keeper_->BlockKept()) return KeptByText(q, end, out);
  rules_.RemovedBlockComment();
  if (line_ends_.in_block && !LeadingOpen() && !LeaveLineEnds(ReopenAt(), q, false, out)) return end;
  return q;
}

// A block comment read as one to remove, which its text keeps after all: written
// from its "/*" to `q` as it stands, now, or when the text is read again from there.
const TextCleaner::Byte* TextCleaner::KeptByText(const Byte* q, const Byte* end, OutBuffer& out) {
  if (comment_from_ < base_) {
    SkipRest(Replay::kKeptBlock);
    return end;
  }
  rules_.directive().Blank();
  const Directive at = rules_.directive().at();
  const Byte* const from = feed_begin_ + (comment_from_ - base_);
  KeptBytes(from, static_cast<std::size_t>(q - from), out);
  rules_.directive().set(at);
  return q;
}

// A comment that stays byte for byte: the whitespace rules stop at its edges.
const TextCleaner::Byte* TextCleaner::VerbatimComment(const Byte* p, const Byte* end, OutBuffer& out) {
  bool closed;
  const Byte* q = CommentEnd(p, end, closed);
  if (q > p)
    out.Write(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p), reinterpret_cast<const char*>(end));
  if (closed) {
    lex_ = Lex::kCode;
    word_ = Word::kNone;
    verbatim_ = false;
    rules_.directive().set(directive_around_comment_);
    if (lazy_directives_) PassCommentForDirective(q);
  }
  return q;
}

// ---------------------------------------------------------------------------
// Kept lines. A removed comment leaves its line ends behind. Where the logical line
// had something before the comment, they go out as splices (" \\" and the line end),
// so that the line goes on as it did: a directive keeps its tokens, and a '#' behind
// the comment starts none.

bool TextCleaner::LeaveLineEnds(std::uint64_t from, const Byte* to, bool line_comment, OutBuffer& out) {
  // Nothing follows a comment that ends the text: a splice there would end the text
  // in a backslash and a line end, which compilers warn of.
  line_ends_.as_splices = rules_.line_content() && !(at_end_ && to == feed_end_);
  if (from >= base_) {
    CommentLineEnds(feed_begin_ + (from - base_), to, out);
    return true;
  }
  // The comment began in an earlier buffer: its line ends are written when the text
  // is read again from there, and until then nothing more is.
  line_ends_.from = from;
  line_ends_.of_line_comment = line_comment;
  replay_to_ = Offset(to);
  SkipRest(Replay::kLineEnds);
  return false;
}

void TextCleaner::CommentLineEnds(const Byte* p, const Byte* end, OutBuffer& out) {
  while ((p = line_end_scan_->Find<kLineStops>(p, end)) != end) {
    const int n = p + 1 < end && p[0] == '\r' && p[1] == '\n' ? 2 : 1;
    CommentLineEnd(p, n, out);
    p += n;
  }
}

void TextCleaner::CommentLineEnd(const Byte* p, int n, OutBuffer& out) {
  rules_.LeftLineEnd(p, static_cast<std::size_t>(n), line_ends_.as_splices, out);
  if (!line_ends_.as_splices) leading_.line_has_token = false;
}

// A removed comment read again from line_ends_.from: its line ends up to replay_to_, then
// for a line comment its own line end.
const TextCleaner::Byte* TextCleaner::ReplayedLineEnds(const Byte* p, const Byte* end, OutBuffer& out) {
  const std::uint64_t left = replay_to_ - Offset(p);
  const Byte* const stop = left < static_cast<std::uint64_t>(end - p) ? p + left : end;
  while ((p = line_end_scan_->Find<kLineStops>(p, stop)) != stop) {
    const int n = LineEndLength(p, end);
    if (n < 0) return p;
    CommentLineEnd(p, n, out);
    p += n;
  }
  if (p == end) return p;
  if (!line_ends_.of_line_comment) {
    lex_ = Lex::kCode;
    word_ = Word::kNone;
    return CodeRun(p, end, out);
  }
  const int n = LineEndLength(p, end);
  if (n < 0) return p;
  EndLineComment(p, n, out);
  return p + n;
}

// A kept comment: its text goes through the whitespace rules like code.
template <int N, ScanWidth W>
[[gnu::always_inline]] inline const TextCleaner::Byte* TextCleaner::KeptCommentRunN(const Byte* p, const Byte* end,
                                                                                    OutBuffer& out) {
  const Byte* const from = p;
  StopScanner::BlockFinder<N, W> finder(*comment_scan_);
  for (;;) {
    const Byte* q = finder.Find(p, end);
    if (q == end) {
      q = BeforeOpenSplice(p, end);
      if (q > p) CodeBytesIn(p, static_cast<std::size_t>(q - p), end, out);
      star_ = ClosesAfterStar(from, q) ? StarEnd::kStar : StarEnd::kOther;
      return q;
    }
    if (*q == '\r' && LineEndLength(q, end) < 0) {
      // A CR last: whether an LF belongs to it is yet to come, and so is where a
      // splice through it ends, so a backslash before it waits with it.
      if (q > p && q[-1] == '\\') --q;
      if (q > p) CodeBytesIn(p, static_cast<std::size_t>(q - p), end, out);
      star_ = ClosesAfterStar(from, q) ? StarEnd::kStar : StarEnd::kOther;
      return q;
    }
    if (q > p) CodeBytesIn(p, static_cast<std::size_t>(q - p), end, out);
    const Byte c = *q;
    switch (c) {
      case '/':
        CodeBytes(q, 1, out);
        if (ClosesAfterStar(from, q)) {
          lex_ = Lex::kCode;
          word_ = Word::kNone;
          rules_.directive().set(directive_around_comment_);
          rules_.set_parens(parens_around_comment_);
          if (lazy_directives_) PassCommentForDirective(q + 1);
          return q + 1;
        }
        break;
      case '\t':
      case ' ': q = BlanksAt(q, end, out) - 1; break;
      case '\r':
      case '\n': {
        const int n = LineEndLength(q, end);
        LineEnd(q, static_cast<std::size_t>(n), rules_.SplicedHere(), out);
        q += n - 1;
        break;
      }
      case ',': Comma(out); break;
    }
    p = q + 1;
  }
}

// ---------------------------------------------------------------------------
// Literals.

// From behind the opening quote (or where the last buffer left it) to the closing
// quote or the line end, which ends an unterminated literal too. An escape takes the
// byte behind it, with a CR its LF, with a lead its trail; so does a lead outside one.
const TextCleaner::Byte* TextCleaner::Literal(const Byte* p, const Byte* end, OutBuffer& out) {
  const StopScanner* scan = quote_ == '"' ? dquote_scan_ : squote_scan_;
  for (;;) {
    const Byte* q = scan->Find<kQuotedStops>(p, end);
    if (q > p)
      out.Write(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p), reinterpret_cast<const char*>(end));
    if (q == end) return q;
    const Byte c = *q;
    std::size_t n = 1;
    if (c == quote_) {
      out.Put(static_cast<char>(c));
      lex_ = Lex::kCode;
      word_ = Word::kNone;
      return q + 1;
    }
    if (c == '\r' || c == '\n') {
      const int k = LineEndLength(q, end);
      if (k < 0) return q;
      lex_ = Lex::kCode;
      LineEnd(q, static_cast<std::size_t>(k), false, out);
      return q + k;
    }
    if (c == '\\') {
      if (Lacks(q, end, 2)) return q;
      if (q + 1 < end) {
        const Byte e = q[1];
        n = 2;
        if (e == '\r' || (dbcs_ != nullptr && dbcs_->lead[e])) {
          if (Lacks(q, end, 3)) return q;
          if (q + 2 < end && (e == '\r' ? q[2] == '\n' : dbcs_->trail[q[2]])) n = 3;
        }
      }
    } else if (dbcs_->lead[c]) {  // from 0x80 on, in a double-byte code page
      if (Lacks(q, end, 2)) return q;
      if (q + 1 < end && dbcs_->trail[q[1]]) n = 2;
    }
    out.Write(reinterpret_cast<const char*>(q), n);
    p = q + n;
  }
}

// The raw reading of directives reads a raw string's lines as any others.
void TextCleaner::RawBytes(const Byte* p, const Byte* end, OutBuffer& out) {
  if (lazy_directives_ && !directive_mark_) directive_mark_ = directive_scan_->Find<kDirectiveStops>(p, end) != end;
  out.Write(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

// From behind the '(' (or where the last buffer left it) to the ')' that the
// delimiter and a quote follow.
const TextCleaner::Byte* TextCleaner::RawBody(const Byte* p, const Byte* end, OutBuffer& out) {
  const Byte* const from = p;
  const std::size_t closing = delim_len_ + 2u;
  for (;;) {
    const Byte* paren = static_cast<const Byte*>(std::memchr(p, ')', static_cast<std::size_t>(end - p)));
    if (paren == nullptr || static_cast<std::size_t>(end - paren) < closing) {
      const Byte* stop = paren != nullptr && !at_end_ ? paren : end;
      RawBytes(from, stop, out);
      return stop;
    }
    if (std::memcmp(paren + 1, delim_, delim_len_) == 0 && paren[closing - 1] == '"') {
      RawBytes(from, paren + closing, out);
      lex_ = Lex::kCode;
      word_ = Word::kNone;
      return paren + closing;
    }
    p = paren + 1;
  }
}

// ---------------------------------------------------------------------------

bool TextCleaner::Finish(OutBuffer& out) {
  if (LeadingOpen()) {
    DiscardOut sink;
    at_end_ = true;
    Run(stage_, stage_, stage_ + staged_, total_ - staged_, sink);
    at_end_ = false;
    EndLeadingComments();  // ended among them
    Reset(leading_.state);
    return false;
  }
  // Settled in an earlier buffer, the leading comments leave nothing to read to the end.
  if (lex_ == Lex::kSkip && replay_ == Replay::kFromStart) return Replaying(out);
  // The text ends: what waited for bytes to look at is read with none behind it.
  at_end_ = true;
  Run(stage_, stage_, stage_ + staged_, total_ - staged_, out);
  at_end_ = false;
  staged_ = 0;
  switch (lex_) {
    case Lex::kSkip: return Replaying(out);
    case Lex::kLine:
      // A line comment runs to the end of the text: a "//!" one, one behind a backslash
      // and one its text keeps stay; a removed one continued by splices leaves their
      // line ends.
      if (line_.verbatim || line_.keep || (by_text_ && keeper_->LineKept())) {
        rules_.Restore(line_.pending_spaces, line_.changed);
        replay_to_ = total_;
        lex_ = Lex::kKeptLine;
        Restart(line_.from);
        return false;
      }
      if (lines_ && line_.spliced) {
        line_ends_.as_splices = false;  // the comment ends the text: nothing follows its line ends
        line_ends_.from = line_.from + 1;
        line_ends_.of_line_comment = true;
        replay_to_ = total_;
        lex_ = Lex::kReplayedLines;
        Restart(line_ends_.from);
        return false;
      }
      break;
    case Lex::kBlock:
      if (!keep_comment_) {
        // An unclosed comment is no comment to remove: give it back as it stands. A
        // removed comment touches the output side only once it closes, so that side
        // still stands as it did at its "/*".
        ReopenBlock(false, out);
        return false;
      }
      break;
    default:  // comments run to the end; literals were written as they came
      break;
  }
  lex_ = Lex::kCode;
  rules_.EndText(out);
  return true;
}

// A block comment read as one to remove stays after all: its opener goes out, and it
// is read again from behind it, or from behind its '/' where line splices stand in it.
void TextCleaner::ReopenBlock(bool verbatim, OutBuffer& out) {
  keep_comment_ = true;
  verbatim_ = verbatim;
  star_ = StarEnd::kOther;
  const Byte* const opener = reinterpret_cast<const Byte*>("/*");
  const std::size_t n = SplicedOpener() ? 1 : 2;
  if (verbatim) {
    KeptBytes(opener, n, out);
  } else {
    CodeBytes(opener, n, out);
  }
  lex_ = SplicedOpener() ? Lex::kSlashSplices : Lex::kBlock;
  opener_ = verbatim ? Opener::kVerbatim : Opener::kKept;
  Restart(ReopenAt());
}

// The text ended with the rest skipped: it is read again from where that began.
bool TextCleaner::Replaying(OutBuffer& out) {
  switch (replay_) {
    case Replay::kKeptLine:
      // A kept line comment began in an earlier buffer: read again from its "//".
      lex_ = Lex::kKeptLine;
      Restart(line_.from);
      break;
    case Replay::kLineEnds:
      lex_ = Lex::kReplayedLines;
      Restart(line_ends_.from);
      break;
    case Replay::kKeptBlock:
      // A block comment that its text keeps began in an earlier buffer: read again
      // from behind its "/*", which goes out now.
      rules_.directive().Blank();
      directive_around_comment_ = rules_.directive().at();
      ReopenBlock(true, out);
      break;
    case Replay::kFromStart: Reset(leading_.state); break;
  }
  return false;
}

std::uint64_t TextCleaner::open_comment_from() const {
  if (LeadingOpen()) return 0;
  switch (lex_) {
    case Lex::kBlock: return keep_comment_ ? kNoReplay : ReopenAt();
    // A line comment may yet turn out to end in a backslash and blanks, and stay.
    case Lex::kLine: return line_.from;
    case Lex::kSkip:
      switch (replay_) {
        case Replay::kKeptLine: return line_.from;
        case Replay::kLineEnds: return line_ends_.from;
        case Replay::kFromStart: return 0;
        case Replay::kKeptBlock: return ReopenAt();
      }
      return 0;
    case Lex::kCode:
      // Code waits on a '/' only while it is the last byte fed: it may open one.
      return staged_ != 0 && stage_[0] == '/' ? total_ - staged_ : kNoReplay;
    default: return kNoReplay;
  }
}

}  // namespace gorvane
