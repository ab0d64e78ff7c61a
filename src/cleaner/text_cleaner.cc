#include "cleaner/text_cleaner.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "cleaner/stop_scanner.h"

namespace gorvane {

enum class TextCleaner::Lex : std::uint8_t {
  kCode,
  kSlash,           // '/' that may open a comment
  kCR,              // CR that ends a line, alone or with an LF behind it
  kBackslash,       // '\' that may splice the line
  kBackslashCR,     // '\' CR: a splice, with an LF behind it or without
  kLead,            // double-byte lead in code
  kQuoteInNumber,   // '\'' behind a number: a digit separator or a character literal
  kLine,            // inside a // comment
  kLineBackslashCR, // a splice of a // comment up to its CR
  kLineCR,          // the CR that ends a // comment
  kLineLead,
  kSkip,            // the rest waits until the text is read again from a kept // comment
  kKeptLine,        // a kept // comment, read again
  kKeptLineEnd,     // the line end behind it
  kBlock,           // inside a /* comment
  kBlockCR,         // CR inside a kept block comment
  kQuoted,          // inside a string or character literal
  kQuotedEsc,
  kQuotedEscCR,
  kQuotedEscLead,
  kQuotedCR,
  kQuotedLead,
  kRawDelim,        // between R" and (
  kRawBody,
};

// kSplice1 and kSplice2 sit on a backslash (and CR) that may splice the line; a
// splice leaves the word as it was.
enum class TextCleaner::Word : std::uint8_t { kNone, kDot, kNumber, kNumberExp, kIdent, kSplice1, kSplice2 };

enum class TextCleaner::Last : std::uint8_t { kStart, kSpace, kLineEnd, kSplice, kCode, kComma, kLiteral };

// How the bytes of a block comment so far end, for a '/' that may follow: in a '*'
// with whole line splices behind it, in that and a '\\', in that and a '\\' CR.
enum class TextCleaner::StarEnd : std::uint8_t { kOther, kStar, kStarBackslash, kStarBackslashCR };

// How the bytes of a comment line so far end: in a backslash (a splice if the line
// end comes next), in a backslash and blanks (a splice to GCC and Clang only).
enum class TextCleaner::CommentTail : std::uint8_t { kOther, kBackslash, kBackslashBlanks };

// "#define NAME" on the output side: at the start of a line, after a '%', after the
// '#' (or "%:"), inside "define", after it, inside the name.
enum class TextCleaner::Define : std::uint8_t { kNone, kLineStart, kPercent, kHash, kDefine1 /* ...kDefine1 + 6 */, kAfterDefine = kDefine1 + 7, kName };

namespace {

using Byte = unsigned char;

constexpr bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }
// Blanks in the sense of a line splice: GCC and Clang also take a backslash and
// these before a line end for one.
constexpr bool IsBlank(Byte c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
constexpr bool IsIdentByte(Byte c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsDigit(c) || c >= 0x80;
}

// Bytes that form no longer token with any byte beside them.
constexpr auto kNeverJoins = [] {
  std::array<bool, 256> t{};
  for (Byte c : {' ', '\t', '\f', '\v', '\r', '\n', '(', ')', '[', ']', '{', '}', ';', ',', '~'}) t[c] = true;
  return t;
}();

// Bytes after which no word goes on, whatever came before them.
constexpr auto kEndsWord = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = !IsIdentByte(static_cast<Byte>(c)) && c != '.' && c != '+' && c != '-' && c != '\\' && c != '\r' &&
           c != '\n';
  return t;
}();

// The bytes each state stops at. The scans are unrolled for the number of stop bytes,
// and the SIMD path compares only as many as it was unrolled for: the counts below
// name the instances, so a byte added to a set moves its instance with it.
constexpr Byte kCodeStops[] = {'/', '"', '\'', '\t'};
// ... where blanks and line ends may change, or a removed comment could leave a
// backslash before a line end.
constexpr Byte kCodeSpacingStops[] = {' ', '\r', '\n', '\\'};
constexpr Byte kCommentStops[] = {'/', '\t'};  // in a kept block comment
constexpr Byte kCommentSpacingStops[] = {' ', '\r', '\n'};
constexpr Byte kDoubleQuotedStops[] = {'"', '\\', '\r', '\n'};
constexpr Byte kSingleQuotedStops[] = {'\'', '\\', '\r', '\n'};
constexpr Byte kLineCommentStops[] = {'\r', '\n'};
// With extra spaces, ',' joins the code and comment sets.
constexpr int kCodeFew = static_cast<int>(std::size(kCodeStops));
constexpr int kCodeMore = kCodeFew + static_cast<int>(std::size(kCodeSpacingStops));
constexpr int kCodeMost = kCodeMore + 1;
constexpr int kCommentFew = static_cast<int>(std::size(kCommentStops));
constexpr int kCommentMore = kCommentFew + static_cast<int>(std::size(kCommentSpacingStops));
constexpr int kCommentMost = kCommentMore + 1;
constexpr int kQuotedStops = static_cast<int>(std::size(kDoubleQuotedStops));
constexpr int kLineStops = static_cast<int>(std::size(kLineCommentStops));
static_assert(kCodeMost <= StopScanner::kMaxStops && kCommentMost <= StopScanner::kMaxStops,
              "the SIMD scan would skip the stop bytes past kMaxStops");
static_assert(std::size(kSingleQuotedStops) == std::size(kDoubleQuotedStops));

// The next stop at or after p, in code or a kept comment. A lone space between two
// bytes that are no stops stays whatever the options (no line end, comma or
// backslash beside it), so it is passed over and written with the run around it.
// `p` must not be a stop itself.
template <int N>
[[gnu::always_inline]] inline const Byte* NextStop(StopScanner::BlockFinder<N>& finder, const Byte* p,
                                                   const Byte* end) {
  const Byte* q = finder.Find(p, end);
  while (q > p && q + 1 < end && *q == ' ' && !finder.scanner().Stops(q[1])) q = finder.Find(q + 1, end);
  return q;
}

}  // namespace

TextCleaner::TextCleaner(const CleanOptions& options, const DbcsTable* dbcs)
    : block_(options.m_bBlockComments != 0),
      blank_(options.m_bBlankLines != 0),
      extra_(options.m_bExtraSpaces != 0),
      spaces_pending_(blank_ || extra_),
      dbcs_(dbcs),
      lex_(Lex::kCode),
      word_(Word::kNone),
      word_saved_(Word::kNone),
      last_(Last::kStart),
      define_(Define::kNone) {
  // A few fixed scanner sets, chosen once per option set and encoding.
  static StopScanner sets[2][2][2][2][5];
  static bool built = [] {
    for (int blk = 0; blk < 2; ++blk)
      for (int pend = 0; pend < 2; ++pend)
        for (int ext = 0; ext < 2; ++ext)
          for (int high = 0; high < 2; ++high) {
            StopScanner* s = sets[blk][pend][ext][high];
            for (Byte c : kCodeStops) s[0].Add(c);
            if (blk || pend) {
              for (Byte c : kCodeSpacingStops) s[0].Add(c);
            }
            if (ext) s[0].Add(',');
            for (Byte c : kCommentStops) s[1].Add(c);
            if (pend) {
              for (Byte c : kCommentSpacingStops) s[1].Add(c);
            }
            if (ext) s[1].Add(',');
            for (Byte c : kDoubleQuotedStops) s[2].Add(c);
            for (Byte c : kSingleQuotedStops) s[3].Add(c);
            for (Byte c : kLineCommentStops) s[4].Add(c);
            if (high) {
              s[0].AddHigh();
              s[2].AddHigh();
              s[3].AddHigh();
            }
          }
    return true;
  }();
  (void)built;
  StopScanner* s = sets[block_][spaces_pending_][extra_][dbcs_ != nullptr];
  code_scan_ = &s[0];
  comment_scan_ = &s[1];
  dquote_scan_ = &s[2];
  squote_scan_ = &s[3];
  line_end_scan_ = &s[4];
  // Extra spaces always make spaces wait, so a ',' comes only on top of the blanks.
  switch (code_scan_->count()) {
    case kCodeFew: code_run_ = &TextCleaner::CodeRunN<kCodeFew>; break;
    case kCodeMore: code_run_ = &TextCleaner::CodeRunN<kCodeMore>; break;
    case kCodeMost: code_run_ = &TextCleaner::CodeRunN<kCodeMost>; break;
    default: __builtin_trap();  // a set no instance was made for
  }
  switch (comment_scan_->count()) {
    case kCommentFew: kept_comment_run_ = &TextCleaner::KeptCommentRunN<kCommentFew>; break;
    case kCommentMore: kept_comment_run_ = &TextCleaner::KeptCommentRunN<kCommentMore>; break;
    case kCommentMost: kept_comment_run_ = &TextCleaner::KeptCommentRunN<kCommentMost>; break;
    default: __builtin_trap();
  }
}

void TextCleaner::Feed(const char* data, std::size_t size, OutBuffer& out) {
  const Byte* p = reinterpret_cast<const Byte*>(data);
  const Byte* end = p + size;
  feed_begin_ = p;
  while (p < end) p = Step(p, end, out);
  if (run_start_ != nullptr) UpdateWord(run_start_, end);
  run_start_ = nullptr;
  consumed_ += size;
}

// ---------------------------------------------------------------------------
// Output side: the whitespace rules.

void TextCleaner::FlushSpaces(Last next, Byte first, OutBuffer& out) {
  const std::uint64_t n = pending_spaces_;
  pending_spaces_ = 0;
  std::uint64_t keep = n;
  if (extra_) {
    keep = (last_ == Last::kLineEnd || last_ == Last::kComma || next == Last::kComma) ? 0 : 1;
    // The indentation of a continued line only matters where the bytes on both
    // sides of the splice could form one token.
    if (last_ == Last::kSplice && (kNeverJoins[splice_left_] || kNeverJoins[first])) keep = 0;
  }
  if (blank_ && next == Last::kLineEnd) keep = 0;
  // A backslash right before a line end would splice the lines.
  if (keep == 0 && last_ == Last::kCode && last_glue_) keep = 1;
  // A blank behind the name in "#define NAME" tells an object-like macro.
  if (define_ != Define::kNone) {
    if (keep == 0 && define_ == Define::kName && next != Last::kLineEnd) keep = 1;
    const Byte blank = ' ';
    DefineStep(&blank, 1);
  }
  if (keep != n) changed_ = true;
  if (keep != 0) {
    last_cr_ = false;
    prev_byte_ = last_byte_;
    last_byte_ = ' ';
  }
  static constexpr char kSpaces[] = "                                                                ";
  while (keep > 0) {
    const std::size_t k = keep < sizeof(kSpaces) - 1 ? static_cast<std::size_t>(keep) : sizeof(kSpaces) - 1;
    out.Write(kSpaces, k);
    keep -= k;
  }
}

[[gnu::always_inline]] inline void TextCleaner::Spaces(std::uint64_t n, OutBuffer& out) {
  gap_ = false;  // a blank on the right: the removed comment needs no stand-in
  if (!spaces_pending_) {
    for (std::uint64_t i = 0; i < n; ++i) out.Put(' ');
    last_ = Last::kSpace;
    last_glue_ = false;
    last_backslash_ = false;
    last_cr_ = false;
    if (define_ != Define::kNone) {
      const Byte blank = ' ';
      DefineStep(&blank, 1);
    }
    return;
  }
  pending_spaces_ += n;
}

[[gnu::always_inline]] inline void TextCleaner::BeginToken(Last kind, Byte first, OutBuffer& out) {
  if (gap_) {
    gap_ = false;
    ++pending_spaces_;
  }
  if (pending_spaces_ != 0) FlushSpaces(kind, first, out);
  if (!line_content_) {
    line_content_ = true;
    // A backslash first may be a splice in front of the '#'.
    define_ = first == '#' || first == '%' || first == '\\' ? Define::kLineStart : Define::kNone;
  }
  last_ = kind;
  last_glue_ = false;
  last_backslash_ = false;
  solid_backslash_ = false;
  last_cr_ = false;
}

void TextCleaner::DefineStep(const Byte* p, std::size_t n) {
  static constexpr char kWord[] = "define";
  for (std::size_t i = 0; i < n && define_ != Define::kNone; ++i) {
    const Byte c = p[i];
    if (c == '\\') continue;  // the start of a splice, or a stray byte: either way no blank
    const bool blank = c == ' ';
    switch (define_) {
      case Define::kNone:
        break;
      case Define::kLineStart:
        if (c == ' ') break;
        define_ = c == '#' ? Define::kHash : c == '%' ? Define::kPercent : Define::kNone;
        break;
      case Define::kPercent:
        define_ = c == ':' ? Define::kHash : Define::kNone;
        break;
      case Define::kHash:
        if (!blank) define_ = c == 'd' ? static_cast<Define>(static_cast<int>(Define::kDefine1) + 1) : Define::kNone;
        break;
      case Define::kAfterDefine:
        if (!blank) define_ = IsIdentByte(c) && !IsDigit(c) ? Define::kName : Define::kNone;
        break;
      case Define::kName:
        if (!IsIdentByte(c)) define_ = Define::kNone;
        break;
      default: {  // inside "define"
        const int k = static_cast<int>(define_) - static_cast<int>(Define::kDefine1);
        if (k == 6) {
          define_ = blank ? Define::kAfterDefine : Define::kNone;
        } else {
          define_ = c == static_cast<Byte>(kWord[k]) ? static_cast<Define>(static_cast<int>(define_) + 1)
                                                    : Define::kNone;
        }
        break;
      }
    }
  }
}

[[gnu::always_inline]] inline void TextCleaner::LineEnd(const char* bytes, std::size_t n, bool splice, OutBuffer& out) {
  gap_ = false;
  if (pending_spaces_ != 0) FlushSpaces(Last::kLineEnd, '\n', out);
  const bool drop = !splice && blank_ && !line_content_ && any_line_end_;
  if (!drop) {
    // A CR that ends a line and an LF behind it, with the bytes between them
    // removed, would become one line end.
    if (last_cr_ && bytes[0] == '\n') {
      out.Put(' ');
      changed_ = true;
    }
    out.Write(bytes, n);
    last_cr_ = bytes[n - 1] == '\r';
  }
  last_glue_ = false;
  last_backslash_ = false;
  solid_backslash_ = false;
  if (splice) {
    // The splice leaves out of sight: the bytes on its two sides meet.
    splice_left_ = prev_byte_;
    last_byte_ = prev_byte_;
    last_ = Last::kSplice;
    return;
  }
  if (drop) {
    changed_ = true;
  } else {
    any_line_end_ = true;
  }
  line_content_ = false;
  define_ = Define::kNone;
  prev_byte_ = last_byte_;
  last_byte_ = '\n';
  last_ = Last::kLineEnd;
}

bool TextCleaner::SplicedHere() const { return last_ == Last::kCode && last_backslash_ && pending_spaces_ == 0; }

void TextCleaner::RemovedLineComment() { changed_ = true; }

void TextCleaner::RemovedBlockComment() {
  changed_ = true;
  if (pending_spaces_ == 0 && last_ != Last::kStart && last_ != Last::kSpace && last_ != Last::kLineEnd)
    gap_ = true;
}

[[gnu::always_inline]] inline void TextCleaner::CodeBytes(const Byte* p, std::size_t n, OutBuffer& out) {
  const bool solid = solid_backslash_;
  BeginToken(Last::kCode, p[0], out);
  out.Write(reinterpret_cast<const char*>(p), n);
  const Byte b = p[n - 1];
  prev_byte_ = n >= 2 ? p[n - 2] : last_byte_;
  last_byte_ = b;
  last_glue_ = b == '\\';
  last_backslash_ = b == '\\';
  solid_backslash_ = b == '\\';
  // Without pending spaces, CR, LF and spaces come inside runs of code.
  last_cr_ = b == '\r';
  if (define_ != Define::kNone) DefineStep(p, n);
  if (!spaces_pending_ && b == ' ') {
    last_ = Last::kSpace;
    std::size_t k = n - 1;
    while (k > 0 && p[k - 1] == ' ') --k;
    solid_backslash_ = k > 0 ? p[k - 1] == '\\' : solid;
  }
}

// ---------------------------------------------------------------------------
// What came before a quote.

void TextCleaner::StepWord(Byte c) {
  if (word_ == Word::kSplice1 || word_ == Word::kSplice2) {
    if (c == '\n') {
      word_ = word_saved_;
      return;
    }
    if (c == '\r' && word_ == Word::kSplice1) {
      word_ = Word::kSplice2;
      return;
    }
    // A backslash and a CR without an LF are a whole splice too.
    word_ = word_ == Word::kSplice2 ? word_saved_ : Word::kNone;
  }
  if (c == '\\') {
    word_saved_ = word_;
    word_ = Word::kSplice1;
    return;
  }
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
    case Word::kSplice1:
    case Word::kSplice2:
      break;
  }
}

void TextCleaner::UpdateWord(const Byte* from, const Byte* to) {
  // Only the bytes behind the last byte that ends every word can matter.
  for (const Byte* p = to; p > from; --p) {
    if (kEndsWord[p[-1]]) {
      word_ = Word::kNone;
      from = p;
      break;
    }
  }
  for (const Byte* p = from; p < to; ++p) StepWord(*p);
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

void TextCleaner::OpenQuote(Byte quote, OutBuffer& out) {
  BeginToken(Last::kLiteral, quote, out);
  out.Put(static_cast<char>(quote));
  prev_byte_ = last_byte_;
  last_byte_ = quote;
  if (quote == '"' && RawPrefix()) {
    lex_ = Lex::kRawDelim;
    delim_len_ = 0;
  } else {
    lex_ = Lex::kQuoted;
    quote_ = quote;
  }
  word_ = Word::kNone;
}

// ---------------------------------------------------------------------------
// Code.

const TextCleaner::Byte* TextCleaner::CodeRun(const Byte* p, const Byte* end, OutBuffer& out) {
  return (this->*code_run_)(p, end, out);
}

// N is the number of stop bytes in the code scanner, fixed per option set, so the
// scan is unrolled for it.
template <int N>
const TextCleaner::Byte* TextCleaner::CodeRunN(const Byte* p, const Byte* end, OutBuffer& out) {
  if (run_start_ == nullptr) run_start_ = p;
  StopScanner::BlockFinder<N> finder(*code_scan_);
  while (p < end) {
    const Byte* q = NextStop(finder, p, end);
    if (q > p) CodeBytes(p, static_cast<std::size_t>(q - p), out);
    if (q == end) return q;
    const Byte c = *q;
    p = q + 1;
    // Every stop but a quote, a backslash or a double-byte character ends the word before it.
    switch (c) {
      case '/':
        word_ = Word::kNone;
        run_start_ = nullptr;
        // The common cases are settled here rather than through the state machine.
        if (p < end && *p == '/') {
          StartLineComment(consumed_ + static_cast<std::uint64_t>(q - feed_begin_));
          p = LineCommentRun(p + 1, end, out);
          if (lex_ != Lex::kCode) return p;
          run_start_ = p;
          continue;
        }
        if (p < end && *p != '*') {
          CodeBytes(q, 1, out);
          run_start_ = p;
          continue;
        }
        lex_ = Lex::kSlash;
        return p;
      case '"':
      case '\'':
        UpdateWord(run_start_, q);
        run_start_ = nullptr;
        if (word_ == Word::kSplice2) word_ = word_saved_;  // a splice by a lone CR
        if (c == '\'' && (word_ == Word::kNumber || word_ == Word::kNumberExp)) {
          lex_ = Lex::kQuoteInNumber;
          return p;
        }
        OpenQuote(c, out);
        while (p < end && lex_ == Lex::kQuoted) p = QuotedRun(p, end, out);
        if (lex_ != Lex::kCode) return p;
        run_start_ = p;
        continue;
      case '\t':
      case ' ': {
        bool tab = c == '\t';
        while (p < end && (*p == ' ' || *p == '\t')) tab |= *p++ == '\t';
        if (tab) changed_ = true;
        Spaces(static_cast<std::uint64_t>(p - q), out);
        break;
      }
      case '\r':
        if (p == end) {
          lex_ = Lex::kCR;
          word_ = Word::kNone;
          run_start_ = nullptr;
          return p;
        }
        if (*p == '\n') {
          LineEnd("\r\n", 2, false, out);
          ++p;
        } else {
          LineEnd("\r", 1, false, out);
        }
        break;
      case '\n':
        LineEnd("\n", 1, false, out);
        break;
      case '\\':
        UpdateWord(run_start_, q);
        StepWord('\\');
        run_start_ = nullptr;
        lex_ = Lex::kBackslash;
        return p;
      case ',':
        BeginToken(Last::kComma, ',', out);
        out.Put(',');
        prev_byte_ = last_byte_;
        last_byte_ = ',';
        break;
      default:  // a byte from 0x80 on, in a double-byte code page
        UpdateWord(run_start_, q);
        if (dbcs_->lead[c]) {
          lead_ = c;
          lex_ = Lex::kLead;
          run_start_ = nullptr;
          return p;
        }
        CodeBytes(q, 1, out);
        StepWord(c);
        run_start_ = p;
        continue;
    }
    word_ = Word::kNone;
    run_start_ = p;
  }
  return p;
}

// One step of the machine: consumes at least one byte, or settles a pending state
// without consuming (the byte is then looked at again in the new state).
const TextCleaner::Byte* TextCleaner::Step(const Byte* p, const Byte* end, OutBuffer& out) {
  const Byte c = *p;
  switch (lex_) {
    case Lex::kCode:
      return CodeRun(p, end, out);

    case Lex::kSlash:
      if (c == '/') {
        StartLineComment(consumed_ + static_cast<std::uint64_t>(p - feed_begin_) - 1);
        return p + 1;
      }
      if (c == '*') {
        lex_ = Lex::kBlock;
        star_ = StarEnd::kOther;
        // Removed behind a backslash, it would leave the backslash before a line end.
        keep_comment_ = !block_ || solid_backslash_;
        if (keep_comment_) {
          CodeBytes(reinterpret_cast<const Byte*>("/*"), 2, out);
        } else {
          at_comment_ = {last_, last_glue_, last_backslash_, line_content_, any_line_end_, gap_, changed_, pending_spaces_};
          comment_body_ = consumed_ + static_cast<std::uint64_t>(p + 1 - feed_begin_);
        }
        return p + 1;
      }
      CodeBytes(reinterpret_cast<const Byte*>("/"), 1, out);
      lex_ = Lex::kCode;
      return p;

    case Lex::kCR:
      lex_ = Lex::kCode;
      if (c == '\n') {
        LineEnd("\r\n", 2, false, out);
        return p + 1;
      }
      LineEnd("\r", 1, false, out);
      return p;

    case Lex::kBackslash:
      if (c == '\r') {
        lex_ = Lex::kBackslashCR;
        StepWord(c);
        return p + 1;
      }
      lex_ = Lex::kCode;
      CodeBytes(reinterpret_cast<const Byte*>("\\"), 1, out);
      if (c == '\n') {
        StepWord(c);
        LineEnd("\n", 1, true, out);
        return p + 1;
      }
      word_ = Word::kNone;
      return p;

    case Lex::kBackslashCR:
      lex_ = Lex::kCode;
      CodeBytes(reinterpret_cast<const Byte*>("\\"), 1, out);
      if (c == '\n') {
        StepWord(c);
        LineEnd("\r\n", 2, true, out);
        return p + 1;
      }
      LineEnd("\r", 1, true, out);
      return p;

    case Lex::kLead: {
      lex_ = Lex::kCode;
      const Byte pair[2] = {lead_, c};
      const bool whole = dbcs_->trail[c];
      const Define define = line_content_ ? define_ : Define::kNone;
      CodeBytes(pair, whole ? 2 : 1, out);
      // A trail byte is no ASCII character: 0x5C is no backslash, 0x7E no '~'; the
      // character goes on a name like a letter.
      last_glue_ = false;
      last_backslash_ = false;
      solid_backslash_ = false;
      last_byte_ = 0x80;
      if (define != Define::kNone) {
        static constexpr Byte kLetters[2] = {0x80, 0x80};
        define_ = define;
        DefineStep(kLetters, whole ? 2 : 1);
      }
      // A double-byte character goes on a word like a letter that is no exponent.
      if (word_ == Word::kNumberExp) {
        word_ = Word::kNumber;
      } else if (word_ != Word::kNumber) {
        StepWord(0x80);
      }
      if (whole) {
        run_start_ = p + 1;
        return p + 1;
      }
      run_start_ = p;
      return p;
    }

    case Lex::kQuoteInNumber:
      if (IsIdentByte(c)) {  // 1'000, 0xFF'FF
        CodeBytes(reinterpret_cast<const Byte*>("'"), 1, out);
        lex_ = Lex::kCode;
        run_start_ = p;
        return p;
      }
      word_ = Word::kNone;
      OpenQuote('\'', out);
      return p;

    case Lex::kLine:
    case Lex::kLineBackslashCR:
    case Lex::kLineCR:
    case Lex::kLineLead:
      return LineCommentRun(p, end, out);

    case Lex::kSkip:
      return end;

    case Lex::kKeptLine:
      return KeptLineRun(p, end, out);

    case Lex::kKeptLineEnd:
      if (c == '\r') {
        lex_ = Lex::kLineCR;
        return p + 1;
      }
      EndLineComment("\n", 1, out);
      return p + 1;

    case Lex::kBlock:
      return BlockCommentRun(p, end, out);

    case Lex::kBlockCR:
      lex_ = Lex::kBlock;
      // A '*' and a spliced line: the comment may still close.
      star_ = star_ == StarEnd::kStarBackslashCR ? StarEnd::kStar : StarEnd::kOther;
      if (c == '\n') {
        LineEnd("\r\n", 2, SplicedHere(), out);
        return p + 1;
      }
      LineEnd("\r", 1, SplicedHere(), out);
      return p;

    case Lex::kQuoted:
      return QuotedRun(p, end, out);

    case Lex::kQuotedEsc:
      out.Put(static_cast<char>(c));
      if (c == '\r') {
        lex_ = Lex::kQuotedEscCR;
      } else if (dbcs_ != nullptr && dbcs_->lead[c]) {
        lex_ = Lex::kQuotedEscLead;
      } else {
        lex_ = Lex::kQuoted;
      }
      return p + 1;

    case Lex::kQuotedEscCR:
      lex_ = Lex::kQuoted;
      if (c == '\n') {
        out.Put('\n');
        return p + 1;
      }
      return p;

    case Lex::kQuotedEscLead:
    case Lex::kQuotedLead:
      lex_ = Lex::kQuoted;
      if (dbcs_->trail[c]) {
        out.Put(static_cast<char>(c));
        return p + 1;
      }
      return p;

    case Lex::kQuotedCR:  // an unterminated literal ends with its line
      lex_ = Lex::kCode;
      if (c == '\n') {
        LineEnd("\r\n", 2, false, out);
        return p + 1;
      }
      LineEnd("\r", 1, false, out);
      return p;

    case Lex::kRawDelim:
      if (c == '(') {
        out.Put('(');
        lex_ = Lex::kRawBody;
        raw_match_ = -1;
        return p + 1;
      }
      if (c > ' ' && c < 0x7F && c != ')' && c != '\\' && c != '"' && delim_len_ < sizeof(delim_)) {
        out.Put(static_cast<char>(c));
        delim_[delim_len_++] = static_cast<char>(c);
        return p + 1;
      }
      // Not a raw string after all: an ordinary string that began at the quote.
      lex_ = Lex::kQuoted;
      quote_ = '"';
      return p;

    case Lex::kRawBody:
      return RawBodyRun(p, end, out);
  }
  return p + 1;
}

// ---------------------------------------------------------------------------
// Block comments.

// A block comment also ends at a '*' and a '/' with line splices between them. This
// looks backwards from `at` over the bytes from `from` on, the bytes before `from`
// having ended as `carried` says. The byte at `at` is no LF, so a CR right before it
// is a line end of its own.
bool TextCleaner::StarThenSplices(const Byte* from, const Byte* at, StarEnd carried) {
  const Byte* k = at;
  for (;;) {
    if (k == from) return carried == StarEnd::kStar || carried == StarEnd::kStarBackslashCR;
    if (k[-1] == '*') return true;
    if (k[-1] == '\r') {
      if (k - 1 == from) return carried == StarEnd::kStarBackslash;
      if (k[-2] != '\\') return false;
      k -= 2;
      continue;
    }
    if (k[-1] != '\n') return false;
    if (k - 1 == from) return carried == StarEnd::kStarBackslash || carried == StarEnd::kStarBackslashCR;
    if (k[-2] == '\\') {
      k -= 2;
      continue;
    }
    if (k[-2] != '\r') return false;
    if (k - 2 == from) return carried == StarEnd::kStarBackslash;
    if (k[-3] != '\\') return false;
    k -= 3;
  }
}

// How the block comment bytes [from, end) end, those before `from` having ended as
// `carried` says.
TextCleaner::StarEnd TextCleaner::StarTail(const Byte* from, const Byte* end, StarEnd carried) {
  if (end == from) return carried;
  if (end[-1] == '\\') return StarThenSplices(from, end - 1, carried) ? StarEnd::kStarBackslash : StarEnd::kOther;
  if (end[-1] == '\r') {
    if (end - 1 == from) return carried == StarEnd::kStarBackslash ? StarEnd::kStarBackslashCR : StarEnd::kOther;
    return end[-2] == '\\' && StarThenSplices(from, end - 2, carried) ? StarEnd::kStarBackslashCR : StarEnd::kOther;
  }
  return StarThenSplices(from, end, carried) ? StarEnd::kStar : StarEnd::kOther;
}

// ---------------------------------------------------------------------------
// Line comments.

bool TextCleaner::RealBackslash(const Byte* from, const Byte* at) const {
  if (dbcs_ == nullptr) return true;
  const Byte* p = from;
  while (p < at) p += (dbcs_->lead[*p] && p + 1 <= at && dbcs_->trail[p[1]]) ? 2 : 1;
  return p == at;
}

// How the bytes [from, at) of a comment line end, `from` being a character
// boundary; the bytes before `from` ended as line_tail_ says.
TextCleaner::CommentTail TextCleaner::LineTail(const Byte* from, const Byte* at) const {
  const Byte* k = at;
  while (k > from && IsBlank(k[-1])) --k;
  const bool blanks = k < at;
  if (k == from) return line_tail_ != CommentTail::kOther && blanks ? CommentTail::kBackslashBlanks : line_tail_;
  if (k[-1] != '\\' || !RealBackslash(from, k - 1)) return CommentTail::kOther;
  return blanks ? CommentTail::kBackslashBlanks : CommentTail::kBackslash;
}

// Leaves lex_ and line_tail_ as the bytes [from, end) of a comment line, which hold
// no line end, leave them: a lead or a backslash at the end may still matter.
void TextCleaner::SettleLineTail(const Byte* from, const Byte* end) {
  lex_ = Lex::kLine;
  if (from == end) return;
  if (dbcs_ != nullptr) {
    const Byte* p = from;
    while (p < end) {
      if (dbcs_->lead[*p]) {
        if (p + 1 == end) {
          lex_ = Lex::kLineLead;
          line_tail_ = CommentTail::kOther;
          return;
        }
        p += dbcs_->trail[p[1]] ? 2 : 1;
      } else {
        ++p;
      }
    }
  }
  line_tail_ = LineTail(from, end);
}

void TextCleaner::StartLineComment(std::uint64_t slash_at) {
  lex_ = Lex::kLine;
  line_from_ = slash_at;
  line_pending_spaces_ = pending_spaces_;
  line_changed_ = changed_;
  line_keep_ = solid_backslash_;
  line_tail_ = CommentTail::kOther;
  RemovedLineComment();
}

bool TextCleaner::SettleLineComment(const Byte* at, CommentTail tail, OutBuffer& out) {
  // A backslash and blanks before the line end splice the lines to GCC and Clang,
  // not to MSVC: the comment stays as it stands, so that every compiler reads on as before.
  line_soft_splice_ = tail == CommentTail::kBackslashBlanks;
  if (!line_keep_ && !line_soft_splice_) return true;
  pending_spaces_ = line_pending_spaces_;
  changed_ = line_changed_;
  if (line_from_ >= consumed_) {
    const Byte* from = feed_begin_ + (line_from_ - consumed_);
    KeptBytes(from, static_cast<std::size_t>(at - from), out);
    return true;
  }
  // Its start went by with an earlier buffer: it is written when the text is read
  // again from there, and until then nothing more is.
  kept_to_ = consumed_ + static_cast<std::uint64_t>(at - feed_begin_);
  lex_ = Lex::kSkip;
  return false;
}

void TextCleaner::KeptBytes(const Byte* p, std::size_t n, OutBuffer& out) {
  BeginToken(Last::kCode, p[0], out);
  out.Write(reinterpret_cast<const char*>(p), n);
  prev_byte_ = last_byte_ = ' ';  // no token goes on behind a comment
  define_ = Define::kNone;
}

const TextCleaner::Byte* TextCleaner::KeptLineRun(const Byte* p, const Byte* end, OutBuffer& out) {
  const std::uint64_t at = consumed_ + static_cast<std::uint64_t>(p - feed_begin_);
  const std::uint64_t left = kept_to_ - at;
  const std::size_t n = left < static_cast<std::uint64_t>(end - p) ? static_cast<std::size_t>(left)
                                                                    : static_cast<std::size_t>(end - p);
  if (n > 0) KeptBytes(p, n, out);
  if (n == left) lex_ = Lex::kKeptLineEnd;
  return p + n;
}

void TextCleaner::EndLineComment(const char* line_end, std::size_t n, OutBuffer& out) {
  lex_ = Lex::kCode;
  word_ = Word::kNone;
  LineEnd(line_end, n, line_soft_splice_, out);
  line_soft_splice_ = false;
}

const TextCleaner::Byte* TextCleaner::LineCommentRun(const Byte* p, const Byte* end, OutBuffer& out) {
  // States left open by the previous buffer first.
  switch (lex_) {
    case Lex::kLineLead:
      lex_ = Lex::kLine;
      line_tail_ = CommentTail::kOther;
      return dbcs_->trail[*p] ? p + 1 : p;
    case Lex::kLineBackslashCR:  // a splice; an LF here belongs to it
      lex_ = Lex::kLine;
      line_tail_ = CommentTail::kOther;
      return *p == '\n' ? p + 1 : p;
    case Lex::kLineCR:
      if (*p == '\n') {
        EndLineComment("\r\n", 2, out);
        return p + 1;
      }
      EndLineComment("\r", 1, out);
      return p;
    default:
      break;
  }
  const Byte* from = p;  // a character boundary
  for (;;) {
    const Byte* q = line_end_scan_->Find<kLineStops>(p, end);
    if (q == end) {
      SettleLineTail(from, end);
      return end;
    }
    const CommentTail tail = LineTail(from, q);
    if (tail == CommentTail::kBackslash) {  // the comment goes on in the next line
      line_tail_ = CommentTail::kOther;
      if (*q == '\r') {
        if (q + 1 == end) {
          lex_ = Lex::kLineBackslashCR;
          return end;
        }
        if (q[1] == '\n') ++q;
      }
      p = from = q + 1;
      if (p == end) return end;
      continue;
    }
    if (!SettleLineComment(q, tail, out)) return end;
    if (*q == '\r') {
      if (q + 1 == end) {
        lex_ = Lex::kLineCR;
        return end;
      }
      if (q[1] == '\n') {
        EndLineComment("\r\n", 2, out);
        return q + 2;
      }
    }
    EndLineComment(reinterpret_cast<const char*>(q), 1, out);
    return q + 1;
  }
}

const TextCleaner::Byte* TextCleaner::BlockCommentRun(const Byte* p, const Byte* end, OutBuffer& out) {
  const Byte* const from = p;
  if (!keep_comment_) {
    for (;;) {
      const Byte* slash = static_cast<const Byte*>(std::memchr(p, '/', static_cast<std::size_t>(end - p)));
      if (slash == nullptr) {
        star_ = StarTail(from, end, star_);
        return end;
      }
      if (StarThenSplices(from, slash, star_)) {
        lex_ = Lex::kCode;
        word_ = Word::kNone;
        RemovedBlockComment();
        return slash + 1;
      }
      p = slash + 1;
      if (p == end) {
        star_ = StarEnd::kOther;
        return end;
      }
    }
  }
  return (this->*kept_comment_run_)(p, end, out);
}

// A kept comment: its text goes through the whitespace rules like code.
template <int N>
const TextCleaner::Byte* TextCleaner::KeptCommentRunN(const Byte* p, const Byte* end, OutBuffer& out) {
  const Byte* const from = p;
  StopScanner::BlockFinder<N> finder(*comment_scan_);
  for (;;) {
    const Byte* q = NextStop(finder, p, end);
    if (q > p) CodeBytes(p, static_cast<std::size_t>(q - p), out);
    if (q == end) {
      star_ = StarTail(from, end, star_);
      return end;
    }
    const Byte c = *q;
    const bool after_star = StarThenSplices(from, q, star_);
    switch (c) {
      case '/':
        CodeBytes(q, 1, out);
        if (after_star) {
          lex_ = Lex::kCode;
          word_ = Word::kNone;
          return q + 1;
        }
        break;
      case '\t':
      case ' ': {
        const Byte* r = q + 1;
        bool tab = c == '\t';
        while (r < end && (*r == ' ' || *r == '\t')) tab |= *r++ == '\t';
        if (tab) changed_ = true;
        Spaces(static_cast<std::uint64_t>(r - q), out);
        q = r - 1;
        break;
      }
      case '\r':
        star_ = StarTail(from, q + 1, star_);
        lex_ = Lex::kBlockCR;
        return q + 1;
      case '\n':
        LineEnd("\n", 1, SplicedHere(), out);
        break;
      case ',':
        BeginToken(Last::kComma, ',', out);
        out.Put(',');
        prev_byte_ = last_byte_;
        last_byte_ = ',';
        break;
    }
    p = q + 1;
    if (p == end) {
      star_ = StarTail(from, end, star_);
      return end;
    }
  }
}

// ---------------------------------------------------------------------------
// Literals.

const TextCleaner::Byte* TextCleaner::QuotedRun(const Byte* p, const Byte* end, OutBuffer& out) {
  const StopScanner* scan = quote_ == '"' ? dquote_scan_ : squote_scan_;
  const Byte* q = scan->Find<kQuotedStops>(p, end);
  if (q > p) out.Write(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
  if (q == end) return q;
  const Byte c = *q;
  switch (c) {
    case '\\':
      out.Put('\\');
      lex_ = Lex::kQuotedEsc;
      break;
    case '\n':  // an unterminated literal ends with its line
      lex_ = Lex::kCode;
      LineEnd("\n", 1, false, out);
      break;
    case '\r':
      lex_ = Lex::kQuotedCR;
      break;
    default:
      if (c == quote_) {
        out.Put(static_cast<char>(c));
        lex_ = Lex::kCode;
        word_ = Word::kNone;
      } else {  // from 0x80 on, in a double-byte code page
        out.Put(static_cast<char>(c));
        if (dbcs_->lead[c]) lex_ = Lex::kQuotedLead;
      }
      break;
  }
  return q + 1;
}

const TextCleaner::Byte* TextCleaner::RawBodyRun(const Byte* p, const Byte* end, OutBuffer& out) {
  const Byte* const from = p;
  while (p < end) {
    if (raw_match_ < 0) {
      const Byte* paren = static_cast<const Byte*>(std::memchr(p, ')', static_cast<std::size_t>(end - p)));
      if (paren == nullptr) {
        p = end;
        break;
      }
      raw_match_ = 0;
      p = paren + 1;
      continue;
    }
    const Byte c = *p++;
    if (raw_match_ == delim_len_ && c == '"') {
      out.Write(reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from));
      lex_ = Lex::kCode;
      word_ = Word::kNone;
      raw_match_ = -1;
      return p;
    }
    if (raw_match_ < delim_len_ && c == static_cast<Byte>(delim_[raw_match_])) {
      ++raw_match_;
    } else {
      raw_match_ = c == ')' ? 0 : -1;
    }
  }
  out.Write(reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from));
  return p;
}

// ---------------------------------------------------------------------------

bool TextCleaner::Finish(OutBuffer& out) {
  switch (lex_) {
    case Lex::kSlash:
      CodeBytes(reinterpret_cast<const Byte*>("/"), 1, out);
      break;
    case Lex::kCR:
    case Lex::kQuotedCR:
      LineEnd("\r", 1, false, out);
      break;
    case Lex::kBlockCR:
      star_ = StarEnd::kOther;
      LineEnd("\r", 1, SplicedHere(), out);
      break;
    case Lex::kLineCR:
      EndLineComment("\r", 1, out);
      break;
    case Lex::kBackslash:
      CodeBytes(reinterpret_cast<const Byte*>("\\"), 1, out);
      break;
    case Lex::kBackslashCR:
      CodeBytes(reinterpret_cast<const Byte*>("\\"), 1, out);
      LineEnd("\r", 1, true, out);
      break;
    case Lex::kSkip:
      // A kept line comment began in an earlier buffer: read again from its "//".
      lex_ = Lex::kKeptLine;
      replay_from_ = consumed_ = line_from_;
      return false;
    case Lex::kLead:
      CodeBytes(&lead_, 1, out);
      break;
    case Lex::kQuoteInNumber:
      OpenQuote('\'', out);
      break;
    case Lex::kBlock:
      if (!keep_comment_) {
        // An unclosed comment is no comment to remove: give it back as it stands.
        last_ = at_comment_.last;
        last_glue_ = at_comment_.last_glue;
        last_backslash_ = at_comment_.last_backslash;
        line_content_ = at_comment_.line_content;
        any_line_end_ = at_comment_.any_line_end;
        gap_ = at_comment_.gap;
        changed_ = at_comment_.changed;
        pending_spaces_ = at_comment_.pending_spaces;
        CodeBytes(reinterpret_cast<const Byte*>("/*"), 2, out);
        keep_comment_ = true;
        star_ = StarEnd::kOther;
        replay_from_ = consumed_ = comment_body_;
        return false;
      }
      break;
    default:  // comments run to the end; literals were written as they came
      break;
  }
  lex_ = Lex::kCode;
  gap_ = false;
  if (pending_spaces_ != 0) FlushSpaces(Last::kStart, '\n', out);
  return true;
}

std::uint64_t TextCleaner::open_comment_from() const {
  switch (lex_) {
    case Lex::kBlock:
      return keep_comment_ ? kNoReplay : comment_body_;
    case Lex::kSlash:  // the last byte fed, which may open a line comment
      return consumed_ - 1;
    // A line comment may yet turn out to end in a backslash and blanks, and stay.
    case Lex::kLine:
    case Lex::kLineBackslashCR:
    case Lex::kLineCR:
    case Lex::kLineLead:
    case Lex::kSkip:
      return line_from_;
    default:
      return kNoReplay;
  }
}

}  // namespace gorvane
