// Properties of the cleaner over generated texts: the result is never longer, does
// not depend on where the text is cut, is stable under a second cleaning, and keeps
// the C token stream (comments count as blanks) and the directive lines.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cleaner/clean_text.h"
#include "cleaner/text_cleaner.h"

namespace gorvane {
namespace {

// Collects output through a deliberately tiny window, so draining is exercised too.
class StringOut : public OutBuffer {
 public:
  StringOut() : OutBuffer(window_, window_ + sizeof(window_)) {}
  void Drain() override {
    text.append(data(), pending());
    Rewind();
  }
  std::string Take() {
    Drain();
    return std::move(text);
  }
  std::string text;

 private:
  char window_[5];
};

std::string CleanInChunks(std::string_view text, const CleanOptions& options, const DbcsTable* dbcs,
                          std::size_t chunk) {
  TextCleaner cleaner(options, dbcs);
  StringOut out;
  auto feed = [&](std::string_view part) {
    for (std::size_t i = 0; i < part.size(); i += chunk)
      cleaner.Feed(part.data() + i, std::min(chunk, part.size() - i), out);
  };
  feed(text);
  if (!cleaner.Finish(out)) {
    feed(text.substr(cleaner.replay_from()));
    cleaner.Finish(out);
  }
  return out.Take();
}

// ---------------------------------------------------------------------------
// A plain reference tokenizer, written for clarity rather than speed.

struct Token {
  std::string text;
  int directive;  // which directive line the token belongs to; -1 for none
  bool operator==(const Token&) const = default;
};

void PrintTo(const Token& t, std::ostream* os) { *os << "[" << t.directive << "]" << t.text; }

class Tokenizer {
 public:
  Tokenizer(std::string_view s, const DbcsTable* dbcs) : s_(s), dbcs_(dbcs) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    bool line_start = true;
    int directive = -1, directives = 0;
    while (i_ < s_.size()) {
      if (std::size_t n = Splice(i_)) {
        i_ += n;
        continue;
      }
      const unsigned char c = At(i_);
      if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
        ++i_;
        continue;
      }
      if (std::size_t n = LineEnd(i_)) {
        i_ += n;
        line_start = true;
        directive = -1;
        continue;
      }
      if (c == '/' && At(i_ + 1) == '/') {
        SkipLineComment();
        continue;
      }
      if (c == '/' && At(i_ + 1) == '*') {
        std::size_t close = s_.find("*/", i_ + 2);
        i_ = close == std::string_view::npos ? s_.size() : close + 2;
        continue;
      }
      const std::size_t start = i_;
      ReadToken();
      if (line_start && s_[start] == '#') directive = directives++;
      line_start = false;
      tokens.push_back({std::string(s_.substr(start, i_ - start)), directive});
    }
    return tokens;
  }

 private:
  unsigned char At(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }
  std::size_t LineEnd(std::size_t i) const {
    if (At(i) == '\n') return 1;
    if (At(i) == '\r' && At(i + 1) == '\n') return 2;
    return 0;
  }
  std::size_t Splice(std::size_t i) const {
    if (At(i) != '\\') return 0;
    const std::size_t n = LineEnd(i + 1);
    return n ? n + 1 : 0;
  }
  // Length of the character at i: a whole double-byte pair where there is one.
  std::size_t Char(std::size_t i) const {
    if (dbcs_ && i + 1 < s_.size() && dbcs_->lead[At(i)] && dbcs_->trail[At(i + 1)]) return 2;
    return 1;
  }
  static bool IdentByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
  }

  void SkipLineComment() {
    while (i_ < s_.size()) {
      if (Splice(i_)) {
        i_ += Splice(i_);
      } else if (LineEnd(i_)) {
        return;
      } else {
        i_ += Char(i_);
      }
    }
  }

  // Reads an identifier or a number, across line splices; returns the bytes read
  // without the splices.
  std::string ReadWord(bool number) {
    std::string word;
    while (i_ < s_.size()) {
      if (std::size_t n = Splice(i_)) {
        i_ += n;
        continue;
      }
      const unsigned char c = At(i_);
      if (IdentByte(c) || (number && c == '.')) {
        const std::size_t n = Char(i_);
        word.append(s_.substr(i_, n));
        i_ += n;
      } else if (number && (c == '+' || c == '-') && !word.empty() &&
                 std::strchr("eEpP", word.back()) != nullptr) {
        word += static_cast<char>(c);
        ++i_;
      } else if (number && c == '\'' && IdentByte(At(i_ + 1))) {
        word += '\'';
        ++i_;
      } else {
        break;
      }
    }
    return word;
  }

  void ReadQuoted(unsigned char quote) {
    ++i_;
    while (i_ < s_.size()) {
      const unsigned char c = At(i_);
      if (c == quote) {
        ++i_;
        return;
      }
      if (LineEnd(i_)) return;
      if (c == '\\') {
        ++i_;
        if (std::size_t n = LineEnd(i_)) {
          i_ += n;
        } else if (i_ < s_.size()) {
          i_ += Char(i_);
        }
        continue;
      }
      i_ += Char(i_);
    }
  }

  void ReadRaw() {
    const std::size_t quote = i_;
    std::size_t d = quote + 1;
    while (d < s_.size() && d - quote - 1 < 16) {
      const unsigned char c = At(d);
      if (c == '(' || !(c > ' ' && c < 0x7F && c != ')' && c != '\\' && c != '"')) break;
      ++d;
    }
    if (At(d) != '(') {
      ReadQuoted('"');
      return;
    }
    const std::string close = ")" + std::string(s_.substr(quote + 1, d - quote - 1)) + "\"";
    const std::size_t end = s_.find(close, d + 1);
    i_ = end == std::string_view::npos ? s_.size() : end + close.size();
  }

  void ReadToken() {
    static const char* const kPunct[] = {">>=", "<<=", "...", "->*", "<=>", "->", "++", "--", "<<", ">>",
                                         "<=",  ">=",  "==",  "!=",  "&&",  "||", "*=", "/=", "%=", "+=",
                                         "-=",  "&=",  "^=",  "|=",  "##",  "::", ".*"};
    const unsigned char c = At(i_);
    if ((c >= '0' && c <= '9') || (c == '.' && At(i_ + 1) >= '0' && At(i_ + 1) <= '9')) {
      ReadWord(true);
      return;
    }
    if (IdentByte(c)) {
      const std::string word = ReadWord(false);
      const unsigned char next = At(i_);
      if (next == '"' && (word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R")) {
        ReadRaw();
      } else if ((next == '"' || next == '\'') &&
                 (word == "L" || word == "u" || word == "U" || word == "u8")) {
        ReadQuoted(next);
      }
      return;
    }
    if (c == '"' || c == '\'') {
      ReadQuoted(c);
      return;
    }
    for (const char* p : kPunct) {
      if (s_.substr(i_, std::strlen(p)) == p) {
        i_ += std::strlen(p);
        return;
      }
    }
    i_ += Char(i_);
  }

  std::string_view s_;
  const DbcsTable* dbcs_;
  std::size_t i_ = 0;
};

// ---------------------------------------------------------------------------
// Generated texts, built from fragments that meet at every awkward boundary.

std::string RandomText(std::mt19937& rng) {
  static const char* const kCode[] = {
      "a", "b1", "int", " x", "u8", "L", "R", "u", "0x1F", "1", "'", "\"", "/", "*", "//", "/*", "*/",
      "\\", "\r\n", "\n", "\r", " ", "   ", "\t", ",", ";", "-", "#", "#define A ", "(", ")", "R\"x(",
      ")x\"", ")\"", "1'0", "e+", ".", "'a'", "\"s\"", "\\\r\n", "\\\n", "\r\n\r\n", " , ", "\\\\"};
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

const DbcsTable* DbcsFor(std::string_view text) {
  return DetectEncoding(text) == TextEncoding::kUtf8 ? nullptr : DbcsTableFor(936);
}

std::string Shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

void CheckProperties(const std::string& text, const CleanOptions& options) {
  const DbcsTable* dbcs = DbcsFor(text);
  const std::string once = CleanInChunks(text, options, dbcs, text.size() + 1);
  ASSERT_LE(once.size(), text.size());
  for (std::size_t chunk : {1, 2, 3, 7, 4096, 1024576})
    ASSERT_EQ(CleanInChunks(text, options, dbcs, chunk), once) << "chunk " << chunk;
  ASSERT_EQ(CleanInChunks(once, options, dbcs, once.size() + 1), once) << "second cleaning";
  const std::vector<Token> before = Tokenizer(text, dbcs).Run(), after = Tokenizer(once, dbcs).Run();
  for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
    const Token none{"(none)", -2};
    const Token& b = i < before.size() ? before[i] : none;
    const Token& a = i < after.size() ? after[i] : none;
    ASSERT_TRUE(a == b) << "token " << i << ": \"" << Shown(b.text) << "\" in directive " << b.directive
                        << " became \"" << Shown(a.text) << "\" in directive " << a.directive
                        << "; cleaned text \"" << Shown(once) << "\"";
  }
}

TEST(CleanProperties, HoldForGeneratedTexts) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 4000; ++round) {
    const std::string text = RandomText(rng);
    for (int flags = 0; flags < 8; ++flags) {
      CleanOptions options;
      options.m_bBlockComments = flags & 1;
      options.m_bBlankLines = (flags >> 1) & 1;
      options.m_bExtraSpaces = (flags >> 2) & 1;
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
      "a" + std::string(3000, ' ') + "\r\n" + std::string(3000, '\n') + "b, " + std::string(3000, '\t') + ",c",
      "int x; /*" + big,  // unclosed: kept as it stands
  };
  for (const std::string& text : texts) {
    for (int flags = 0; flags < 8; ++flags) {
      CleanOptions options;
      options.m_bBlockComments = flags & 1;
      options.m_bBlankLines = (flags >> 1) & 1;
      options.m_bExtraSpaces = (flags >> 2) & 1;
      SCOPED_TRACE("flags " + std::to_string(flags));
      CheckProperties(text, options);
    }
  }
}

}  // namespace
}  // namespace gorvane
