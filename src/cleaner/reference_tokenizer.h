// A plain C and C++ tokenizer for tests, written for clarity rather than speed: a
// second, independent reading of the lexical rules the cleaner follows. Line ends
// are CR LF, LF and a lone CR; a backslash right before one splices the lines.
// A UTF-8 byte-order mark first is no token. Comments count as blanks; a line comment runs across line splices; "#"
// first on a logical line starts a directive, and every token knows which directive line it is on. A blank between the
// name in "#define NAME" and what follows it on the line is a token " ", since it tells an object-like macro. After
// "#include", "#include_next" and "#import", and after "__has_include(" or "__has_include_next(" on an "#if" or
// "#elif" line, a '<' opens a header name, one token up to the '>' or the line end
// (unterminated, it is an error to compilers, and left as it stands); so it does after "#embed", after
// "__has_embed(" there, and after "import" or "export import" first on a line.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cleaner/dbcs.h"

namespace gorvane::test_support {

// A comment, as offsets into the text. `leading`: it stands before the first line of
// code (a line that is no directive), and not inside a directive line.
// `body`: just behind its opener, which may hold `opener_splices` line splices.
struct Comment {
  std::size_t start, end;
  bool block, closed, leading;
  std::size_t body = 0;
  int opener_splices = 0;
};

struct Token {
  std::string text;
  int directive;  // which directive line the token belongs to; -1 for none
  bool operator==(const Token&) const = default;
};

class Tokenizer {
 public:
  Tokenizer(std::string_view s, const DbcsTable* dbcs) : s_(s), dbcs_(dbcs) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    bool line_start = true, blank = false;
    int directive = -1, directives = 0;
    std::size_t define_at = 0;                   // tokens on a directive line so far, while it may be a #define
    bool if_line = false;                        // an "#if" or "#elif" line
    bool header_next = false;                    // a '<' next opens a header name
    std::string last;                            // the last token on the line, without splices
    int line_tokens = 0;                         // tokens on the logical line before this one
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;  // a UTF-8 byte-order mark is no token
    // The leading comments end at the first token of a logical line unless it begins
    // a directive ('#', "%:"), or a backslash begins the line.
    bool lead_open = true, line_has_token = false;
    auto first_of_line = [&](unsigned char first) {
      if (line_has_token) return;
      line_has_token = true;
      if (first != '#' && first != '%' && first != '\\') lead_open = false;
    };
    while (i_ < s_.size()) {
      if (std::size_t n = Splice(i_)) {
        first_of_line('\\');
        i_ += n;
        continue;
      }
      const unsigned char c = At(i_);
      if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
        ++i_;
        blank = true;
        continue;
      }
      if (std::size_t n = LineEnd(i_)) {
        i_ += n;
        line_start = true;
        directive = -1;
        header_next = false;
        line_has_token = false;
        line_tokens = 0;
        continue;
      }
      // Line splices may stand between the two bytes of an opener.
      std::size_t second = i_ + 1;
      int opener_splices = 0;
      for (std::size_t n; c == '/' && (n = Splice(second)) != 0; second += n) ++opener_splices;
      if (c == '/' && (At(second) == '/' || At(second) == '*')) {
        const std::size_t from = i_;
        const bool block = At(second) == '*';
        i_ = block ? second - 1 : second + 1;  // where SkipBlockComment takes its opener
        const bool closed = block ? SkipBlockComment() : true;
        if (!block) SkipLineComment();
        comments_.push_back({from, i_, block, closed, lead_open && !line_has_token, second + 1, opener_splices});
        blank = blank || block;
        continue;
      }
      first_of_line(c);
      const std::size_t start = i_;
      const bool header = header_next && c == '<';
      if (header) {
        ReadHeaderName();
      } else {
        ReadToken();
      }
      std::string text(s_.substr(start, i_ - start));
      // Tabs become spaces everywhere but in literals, header names too.
      if (header) std::replace(text.begin(), text.end(), '\t', ' ');
      if (line_start) {
        define_at = 0;
        if_line = false;
        if (text == "#" || text == "%:") directive = directives++;
      }
      const std::string word = Spliced(text);
      const bool name_of_directive = directive >= 0 && define_at == 1;
      if (name_of_directive) if_line = word == "if" || word == "elif";
      const bool import =
          word == "import" && directive < 0 && (line_tokens == 0 || (line_tokens == 1 && last == "export"));
      header_next =
          import ||
          (name_of_directive && (word == "include" || word == "include_next" || word == "import" || word == "embed")) ||
          (if_line && word == "(" &&
           (last == "__has_include" || last == "__has_include_next" || last == "__has_embed"));
      ++line_tokens;
      last = word;
      if (directive >= 0 && define_at == 3 && blank) {
        tokens.push_back({" ", directive});
        starts_.push_back(start);
      }
      if (directive >= 0 && define_at < 3) {
        const bool fits =
            define_at == 0 || (define_at == 1 && Spliced(text) == "define") ||
            (define_at == 2 && IdentByte(static_cast<unsigned char>(text[0])) && !(text[0] >= '0' && text[0] <= '9'));
        define_at = fits ? define_at + 1 : 4;
      } else {
        define_at = 4;
      }
      line_start = false;
      blank = false;
      tokens.push_back({std::move(text), directive});
      starts_.push_back(start);
    }
    return tokens;
  }
  // Where each token of Run() begins, as an offset into the text.
  const std::vector<std::size_t>& starts() const { return starts_; }
  // The comments Run() passed over.
  const std::vector<Comment>& comments() const { return comments_; }

 private:
  unsigned char At(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }
  std::size_t LineEnd(std::size_t i) const {
    if (At(i) == '\n') return 1;
    if (At(i) == '\r') return At(i + 1) == '\n' ? 2 : 1;
    return 0;
  }
  // A token's text without its line splices.
  static std::string Spliced(std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == '\r' || t[i + 1] == '\n')) {
        i += (t[i + 1] == '\r' && i + 2 < t.size() && t[i + 2] == '\n') ? 2 : 1;
        continue;
      }
      out += t[i];
    }
    return out;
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
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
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

  // Ends at the first '/' with a '*' before it, line splices between them allowed;
  // the opener's own '*' (at i_ + 1) does not count. False when the text ends first.
  bool SkipBlockComment() {
    const std::size_t body = i_ + 2;
    for (std::size_t j = body; j < s_.size(); ++j) {
      if (s_[j] != '/') continue;
      std::size_t k = j;
      for (;;) {
        // The byte at k is no LF, so a CR right before it is a line end of its own.
        if (k >= body + 2 && (s_[k - 1] == '\n' || s_[k - 1] == '\r') && s_[k - 2] == '\\') {
          k -= 2;
        } else if (k >= body + 3 && s_[k - 1] == '\n' && s_[k - 2] == '\r' && s_[k - 3] == '\\') {
          k -= 3;
        } else {
          break;
        }
      }
      if (k > body && s_[k - 1] == '*') {
        i_ = j + 1;
        return true;
      }
    }
    i_ = s_.size();
    return false;
  }

  // Reads an identifier or a number, across line splices; returns the bytes read
  // without the splices.
  std::string ReadWord(bool number) {
    std::string word;
    bool exponent = false;  // the last character is a lone e, E, p or P, not a trail byte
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
        exponent = n == 1 && std::strchr("eEpP", c) != nullptr;
      } else if (number && (c == '+' || c == '-') && exponent) {
        word += static_cast<char>(c);
        ++i_;
        exponent = false;
      } else if (number && c == '\'' && IdentByte(At(i_ + 1))) {
        word += '\'';
        ++i_;
        exponent = false;
      } else {
        break;
      }
    }
    return word;
  }

  void ReadHeaderName() {
    ++i_;
    while (i_ < s_.size() && !LineEnd(i_)) {
      if (std::size_t n = Splice(i_)) {
        i_ += n;
        continue;
      }
      const unsigned char c = At(i_);
      i_ += Char(i_);
      if (c == '>') return;
    }
    // Unterminated: the blanks before the line end are no part of it.
    while (At(i_ - 1) == ' ' || At(i_ - 1) == '\t') --i_;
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
    // "%:" is '#' to a directive, and "%:%:" is "##".
    static const char* const kPunct[] = {"%:%:", ">>=", "<<=", "...", "->*", "<=>", "->", "++", "--", "<<",
                                         "%:",   ">>",  "<=",  ">=",  "==",  "!=",  "&&", "||", "*=", "/=",
                                         "%=",   "+=",  "-=",  "&=",  "^=",  "|=",  "##", "::", ".*"};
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
      } else if ((next == '"' || next == '\'') && (word == "L" || word == "u" || word == "U" || word == "u8")) {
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
  std::vector<std::size_t> starts_;
  std::vector<Comment> comments_;
};

// The physical line (from 0) of each offset in `at`, sorted; CR LF, LF and a lone CR
// end a line, wherever they stand.
inline std::vector<int> LinesOf(std::string_view s, const std::vector<std::size_t>& at) {
  std::vector<int> lines;
  int line = 0;
  std::size_t i = 0;
  for (std::size_t offset : at) {
    for (; i < offset; ++i) {
      if (s[i] == '\n' || (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n'))) ++line;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace gorvane::test_support
