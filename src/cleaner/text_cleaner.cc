#include "cleaner/text_cleaner.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gorvane {

enum class TextCleaner::Lex : std::uint8_t {
  kCode,
  kSlash,           // '/' that may open a comment
  kCR,              // CR that may begin a CR LF line end
  kBackslash,       // '\' that may splice the line
  kBackslashCR,     // '\' CR
  kLead,            // double-byte lead in code
  kQuoteInNumber,   // '\'' behind a number: a digit separator or a character literal
  kLine,            // inside a // comment
  kLineBackslash,
  kLineBackslashCR,
  kLineCR,
  kLineLead,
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

// Finds the next byte that the current state must look at; every other byte is
// copied or skipped in bulk.
struct TextCleaner::Scanner {
  bool table[256] = {};
  int count = 0;
  bool high = false;  // every byte from 0x80 on stops the scan

#if defined(__SSE2__)
  __m128i want[12];
#endif

  void Add(unsigned char c) {
    table[c] = true;
#if defined(__SSE2__)
    want[count] = _mm_set1_epi8(static_cast<char>(c));
#endif
    ++count;
  }
  void AddHigh() {
    high = true;
    for (int c = 0x80; c < 0x100; ++c) table[c] = true;
  }

  template <int N>
  [[gnu::always_inline]] const unsigned char* Find(const unsigned char* p, const unsigned char* end) const {
#if defined(__SSE2__)
    return FindN<N>(p, end);
#else
    while (p < end && !table[*p]) ++p;
    return p;
#endif
  }

#if defined(__SSE2__)
  // Stop bytes among the 64 bytes at p, one bit each.
  template <std::size_t... I>
  [[gnu::always_inline]] std::uint64_t Mask64(const unsigned char* p, std::index_sequence<I...>) const {
    const __m128i high_mask = high ? _mm_set1_epi8(static_cast<char>(0x80)) : _mm_setzero_si128();
    const __m128i w[] = {want[I]...};
    std::uint64_t bits = 0;
    for (int b = 0; b < 4; ++b) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
      const __m128i hit = _mm_or_si128(_mm_and_si128(x, high_mask), (... | _mm_cmpeq_epi8(x, w[I])));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * b);
    }
    return bits;
  }
#endif

  // Finds stops in code, where they come every few bytes: each 64-byte block is
  // classified once and its stops are then taken one by one from the bit mask.
  template <int N>
  class BlockFinder {
   public:
    explicit BlockFinder(const Scanner& scan) : scan_(scan) {}
    [[gnu::always_inline]] const unsigned char* Find(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
      for (;;) {
        if (block_ != nullptr && p >= block_ && p < block_ + 64) {
          const std::uint64_t rest = bits_ >> (p - block_);
          if (rest != 0) return p + __builtin_ctzll(rest);
          p = block_ + 64;
        }
        if (end - p < 64) break;
        block_ = p;
        bits_ = scan_.Mask64(p, std::make_index_sequence<N>{});
      }
#endif
      return scan_.Find<N>(p, end);
    }

    // The next stop at or after p in text where a lone space between two other
    // bytes stays whatever the options: such a space is passed over, so that it is
    // written with the run around it. `p` must not be a stop itself.
    [[gnu::always_inline]] const unsigned char* NextStop(const unsigned char* p, const unsigned char* end) {
      const unsigned char* q = Find(p, end);
      while (q > p && q + 1 < end && *q == ' ' && !scan_.table[q[1]]) q = Find(q + 1, end);
      return q;
    }

   private:
    const Scanner& scan_;
    const unsigned char* block_ = nullptr;
    std::uint64_t bits_ = 0;
  };

#if defined(__SSE2__)
  template <int N>
  [[gnu::always_inline]] const unsigned char* FindN(const unsigned char* p, const unsigned char* end) const {
    return FindUnrolled(p, end, std::make_index_sequence<N>{});
  }

  template <std::size_t... I>
  [[gnu::always_inline]] const unsigned char* FindUnrolled(const unsigned char* p, const unsigned char* end,
                                                          std::index_sequence<I...>) const {
    const __m128i high_mask = high ? _mm_set1_epi8(static_cast<char>(0x80)) : _mm_setzero_si128();
    const __m128i w[] = {want[I]...};
    while (end - p >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hit = _mm_or_si128(_mm_and_si128(x, high_mask), (... | _mm_cmpeq_epi8(x, w[I])));
      const int mask = _mm_movemask_epi8(hit);
      if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
    while (p < end && !table[*p]) ++p;
    return p;
  }
#endif
};

namespace {

using Byte = unsigned char;

constexpr bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }
constexpr bool IsIdentByte(Byte c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsDigit(c) || c >= 0x80;
}

// Bytes after which no word goes on, whatever came before them.
constexpr auto kEndsWord = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = !IsIdentByte(static_cast<Byte>(c)) && c != '.' && c != '+' && c != '-' && c != '\\' && c != '\r' &&
           c != '\n';
  return t;
}();

// A block comment also ends at a '*' and a '/' with line splices between them. These
// look backwards from `at` over the bytes from `from` on; `carried` tells how the
// bytes before `from` ended: 1 in a '*' with whole splices behind it, 2 in that and a
// '\\', 3 in that and a '\\' CR, 0 in anything else.
bool StarThenSplices(const unsigned char* from, const unsigned char* at, int carried) {
  const unsigned char* k = at;
  for (;;) {
    if (k == from) return carried == 1;
    if (k[-1] == '*') return true;
    if (k[-1] != '\n') return false;
    if (k - 1 == from) return carried == 2 || carried == 3;
    if (k[-2] == '\\') {
      k -= 2;
      continue;
    }
    if (k[-2] != '\r') return false;
    if (k - 2 == from) return carried == 2;
    if (k[-3] != '\\') return false;
    k -= 3;
  }
}

int StarTail(const unsigned char* from, const unsigned char* end, int carried) {
  if (end == from) return carried;
  if (end[-1] == '\\') return StarThenSplices(from, end - 1, carried) ? 2 : 0;
  if (end[-1] == '\r') {
    if (end - 1 == from) return carried == 2 ? 3 : 0;
    return end[-2] == '\\' && StarThenSplices(from, end - 2, carried) ? 3 : 0;
  }
  return StarThenSplices(from, end, carried) ? 1 : 0;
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
      last_(Last::kStart) {
  // A few fixed scanner sets, chosen once per option set and encoding.
  static Scanner sets[2][2][2][2][4];
  static bool built = [] {
    for (int blk = 0; blk < 2; ++blk)
      for (int pend = 0; pend < 2; ++pend)
        for (int ext = 0; ext < 2; ++ext)
          for (int high = 0; high < 2; ++high) {
            Scanner* s = sets[blk][pend][ext][high];
            // Code.
            for (Byte c : {'/', '"', '\'', '\t'}) s[0].Add(c);
            if (blk || pend) {
              for (Byte c : {' ', '\r', '\n', '\\'}) s[0].Add(c);
            }
            if (ext) s[0].Add(',');
            // Kept block comments.
            for (Byte c : {'/', '\t'}) s[1].Add(c);
            if (pend) {
              for (Byte c : {' ', '\r', '\n'}) s[1].Add(c);
            }
            if (ext) s[1].Add(',');
            // String and character literals.
            for (Byte c : {'"', '\\', '\r', '\n'}) s[2].Add(c);
            for (Byte c : {'\'', '\\', '\r', '\n'}) s[3].Add(c);
            if (high) {
              s[0].AddHigh();
              s[2].AddHigh();
              s[3].AddHigh();
            }
          }
    return true;
  }();
  (void)built;
  Scanner* s = sets[block_][spaces_pending_][extra_][dbcs_ != nullptr];
  code_scan_ = &s[0];
  switch (code_scan_->count) {
    case 4: code_run_ = &TextCleaner::CodeRunN<4>; break;
    case 8: code_run_ = &TextCleaner::CodeRunN<8>; break;
    default: code_run_ = &TextCleaner::CodeRunN<9>; break;
  }
  comment_scan_ = &s[1];
  dquote_scan_ = &s[2];
  squote_scan_ = &s[3];
  switch (comment_scan_->count) {
    case 2: kept_comment_run_ = &TextCleaner::KeptCommentRunN<2>; break;
    case 5: kept_comment_run_ = &TextCleaner::KeptCommentRunN<5>; break;
    default: kept_comment_run_ = &TextCleaner::KeptCommentRunN<6>; break;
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

void TextCleaner::FlushSpaces(Last next, OutBuffer& out) {
  const std::uint64_t n = pending_spaces_;
  pending_spaces_ = 0;
  std::uint64_t keep = n;
  if (extra_) keep = (last_ == Last::kLineEnd || last_ == Last::kComma || next == Last::kComma) ? 0 : 1;
  if (blank_ && next == Last::kLineEnd) keep = 0;
  // A backslash right before a line end would splice the lines, a lone CR would
  // become half of one.
  if (keep == 0 && last_ == Last::kCode && last_glue_) keep = 1;
  if (keep != n) changed_ = true;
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
    return;
  }
  pending_spaces_ += n;
}

[[gnu::always_inline]] inline void TextCleaner::BeginToken(Last kind, OutBuffer& out) {
  if (gap_) {
    gap_ = false;
    ++pending_spaces_;
  }
  if (pending_spaces_ != 0) FlushSpaces(kind, out);
  last_ = kind;
  last_glue_ = false;
  last_backslash_ = false;
  line_content_ = true;
}

[[gnu::always_inline]] inline void TextCleaner::LineEnd(const char* bytes, std::size_t n, bool splice, OutBuffer& out) {
  gap_ = false;
  if (pending_spaces_ != 0) FlushSpaces(Last::kLineEnd, out);
  if (splice) {
    out.Write(bytes, n);
    last_ = Last::kSplice;
    last_glue_ = false;
    last_backslash_ = false;
    return;
  }
  if (blank_ && !line_content_ && any_line_end_) {
    changed_ = true;
  } else {
    out.Write(bytes, n);
    any_line_end_ = true;
  }
  line_content_ = false;
  last_ = Last::kLineEnd;
  last_glue_ = false;
  last_backslash_ = false;
}

bool TextCleaner::SplicedHere() const { return last_ == Last::kCode && last_backslash_ && pending_spaces_ == 0; }

void TextCleaner::RemovedLineComment() {
  changed_ = true;
  if (last_ == Last::kCode && last_glue_) ++pending_spaces_;
}

void TextCleaner::RemovedBlockComment() {
  changed_ = true;
  if (last_ == Last::kCode && last_glue_) {
    ++pending_spaces_;
    return;
  }
  if (pending_spaces_ == 0 && last_ != Last::kStart && last_ != Last::kSpace && last_ != Last::kLineEnd)
    gap_ = true;
}

[[gnu::always_inline]] inline void TextCleaner::CodeBytes(const Byte* p, std::size_t n, OutBuffer& out) {
  BeginToken(Last::kCode, out);
  out.Write(reinterpret_cast<const char*>(p), n);
  last_glue_ = p[n - 1] == '\\' || p[n - 1] == '\r';
  last_backslash_ = p[n - 1] == '\\';
  if (!spaces_pending_ && p[n - 1] == ' ') last_ = Last::kSpace;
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
    word_ = Word::kNone;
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
  BeginToken(Last::kLiteral, out);
  out.Put(static_cast<char>(quote));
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
  Scanner::BlockFinder<N> finder(*code_scan_);
  while (p < end) {
    const Byte* q = finder.NextStop(p, end);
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
          lex_ = Lex::kLine;
          RemovedLineComment();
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
          CodeBytes(q, 1, out);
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
        BeginToken(Last::kComma, out);
        out.Put(',');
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
        lex_ = Lex::kLine;
        RemovedLineComment();
        return p + 1;
      }
      if (c == '*') {
        lex_ = Lex::kBlock;
        star_ = 0;
        keep_comment_ = !block_;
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
      CodeBytes(reinterpret_cast<const Byte*>("\r"), 1, out);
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
      if (c == '\n') {
        StepWord(c);
        CodeBytes(reinterpret_cast<const Byte*>("\\"), 1, out);
        LineEnd("\r\n", 2, true, out);
        return p + 1;
      }
      CodeBytes(reinterpret_cast<const Byte*>("\\\r"), 2, out);
      word_ = Word::kNone;
      return p;

    case Lex::kLead: {
      lex_ = Lex::kCode;
      const Byte pair[2] = {lead_, c};
      const bool whole = dbcs_->trail[c];
      CodeBytes(pair, whole ? 2 : 1, out);
      last_glue_ = false;  // a trail byte 0x5C is no backslash
      last_backslash_ = false;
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
    case Lex::kLineBackslash:
    case Lex::kLineBackslashCR:
    case Lex::kLineCR:
    case Lex::kLineLead:
      return LineCommentRun(p, end, out);

    case Lex::kBlock:
      return BlockCommentRun(p, end, out);

    case Lex::kBlockCR:
      lex_ = Lex::kBlock;
      if (c == '\n') {
        star_ = star_ == 3 ? 1 : 0;  // a '*' and a spliced line: the comment may still close
        LineEnd("\r\n", 2, SplicedHere(), out);
        return p + 1;
      }
      star_ = 0;
      CodeBytes(reinterpret_cast<const Byte*>("\r"), 1, out);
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

    case Lex::kQuotedCR:
      if (c == '\n') {  // an unterminated literal ends with its line
        lex_ = Lex::kCode;
        LineEnd("\r\n", 2, false, out);
        return p + 1;
      }
      lex_ = Lex::kQuoted;
      out.Put('\r');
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
// Comments.

bool TextCleaner::RealBackslash(const Byte* from, const Byte* at) const {
  if (dbcs_ == nullptr) return true;
  const Byte* p = from;
  while (p < at) p += (dbcs_->lead[*p] && p + 1 <= at && dbcs_->trail[p[1]]) ? 2 : 1;
  return p == at;
}

// Leaves lex_ as the bytes [from, end) of a comment line leave it: a lead, a
// backslash or a CR at the end may still matter.
void TextCleaner::SettleLineTail(const Byte* from, const Byte* end) {
  lex_ = Lex::kLine;
  if (from == end) return;
  const Byte* boundary = from;  // the start of the last character
  if (dbcs_ != nullptr) {
    const Byte* p = from;
    while (p < end) {
      boundary = p;
      if (dbcs_->lead[*p]) {
        if (p + 1 == end) {
          lex_ = Lex::kLineLead;
          return;
        }
        p += dbcs_->trail[p[1]] ? 2 : 1;
      } else {
        ++p;
      }
    }
    if (end - boundary == 2) return;  // ends in a whole double-byte character
  } else {
    boundary = end - 1;
  }
  if (end[-1] == '\\') {
    lex_ = Lex::kLineBackslash;
  } else if (end[-1] == '\r') {
    lex_ = (end - from >= 2 && end[-2] == '\\' && RealBackslash(from, end - 2)) ? Lex::kLineBackslashCR
                                                                              : Lex::kLineCR;
  }
}

void TextCleaner::EndLineComment(const char* line_end, std::size_t n, OutBuffer& out) {
  lex_ = Lex::kCode;
  word_ = Word::kNone;
  LineEnd(line_end, n, false, out);
}

const TextCleaner::Byte* TextCleaner::LineCommentRun(const Byte* p, const Byte* end, OutBuffer& out) {
  // States left open by the previous buffer first.
  switch (lex_) {
    case Lex::kLineLead:
      lex_ = Lex::kLine;
      return dbcs_->trail[*p] ? p + 1 : p;
    case Lex::kLineBackslash:
      if (*p == '\r') {
        lex_ = Lex::kLineBackslashCR;
        return p + 1;
      }
      lex_ = Lex::kLine;
      return *p == '\n' ? p + 1 : p;
    case Lex::kLineBackslashCR:
      lex_ = Lex::kLine;
      return *p == '\n' ? p + 1 : p;
    case Lex::kLineCR:
      if (*p == '\n') {
        EndLineComment("\r\n", 2, out);
        return p + 1;
      }
      lex_ = Lex::kLine;
      return p;
    default:
      break;
  }
  const Byte* from = p;  // a character boundary
  for (;;) {
    const Byte* nl = static_cast<const Byte*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (nl == nullptr) {
      SettleLineTail(from, end);
      return end;
    }
    const Byte* le = (nl > from && nl[-1] == '\r') ? nl - 1 : nl;
    if (le > from && le[-1] == '\\' && RealBackslash(from, le - 1)) {
      p = from = nl + 1;  // the comment goes on in the next line
      if (p == end) return end;
      continue;
    }
    EndLineComment(reinterpret_cast<const char*>(le), static_cast<std::size_t>(nl + 1 - le), out);
    return nl + 1;
  }
}

const TextCleaner::Byte* TextCleaner::BlockCommentRun(const Byte* p, const Byte* end, OutBuffer& out) {
  const Byte* const from = p;
  if (!keep_comment_) {
    for (;;) {
      const Byte* slash = static_cast<const Byte*>(std::memchr(p, '/', static_cast<std::size_t>(end - p)));
      if (slash == nullptr) {
        star_ = static_cast<Byte>(StarTail(from, end, star_));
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
        star_ = 0;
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
  Scanner::BlockFinder<N> finder(*comment_scan_);
  for (;;) {
    const Byte* q = finder.NextStop(p, end);
    if (q > p) CodeBytes(p, static_cast<std::size_t>(q - p), out);
    if (q == end) {
      star_ = static_cast<Byte>(StarTail(from, end, star_));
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
        star_ = static_cast<Byte>(StarTail(from, q + 1, star_));
        lex_ = Lex::kBlockCR;
        return q + 1;
      case '\n':
        LineEnd("\n", 1, SplicedHere(), out);
        break;
      case ',':
        BeginToken(Last::kComma, out);
        out.Put(',');
        break;
    }
    p = q + 1;
    if (p == end) {
      star_ = static_cast<Byte>(StarTail(from, end, star_));
      return end;
    }
  }
}

// ---------------------------------------------------------------------------
// Literals.

const TextCleaner::Byte* TextCleaner::QuotedRun(const Byte* p, const Byte* end, OutBuffer& out) {
  const Scanner* scan = quote_ == '"' ? dquote_scan_ : squote_scan_;
  const Byte* q = scan->Find<4>(p, end);  // the quote, '\\', CR and LF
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
    case Lex::kBlockCR:
      CodeBytes(reinterpret_cast<const Byte*>("\r"), 1, out);
      break;
    case Lex::kBackslash:
      CodeBytes(reinterpret_cast<const Byte*>("\\"), 1, out);
      break;
    case Lex::kBackslashCR:
      CodeBytes(reinterpret_cast<const Byte*>("\\\r"), 2, out);
      break;
    case Lex::kLead:
      CodeBytes(&lead_, 1, out);
      break;
    case Lex::kQuoteInNumber:
      OpenQuote('\'', out);
      break;
    case Lex::kQuotedCR:
      out.Put('\r');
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
        star_ = 0;
        replay_from_ = comment_body_;
        return false;
      }
      break;
    default:  // comments run to the end; literals were written as they came
      break;
  }
  lex_ = Lex::kCode;
  gap_ = false;
  if (pending_spaces_ != 0) FlushSpaces(Last::kStart, out);
  return true;
}

}  // namespace gorvane
