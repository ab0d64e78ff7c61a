#include "cleaner/directive_line.h"

#include <cstring>
#include <string_view>

#include "cleaner/byte_classes.h"

namespace gorvane {
namespace {

constexpr std::string_view kDefineWord = "define";
constexpr std::string_view kIncludeWords[] = {"include", "include_next", "import", "embed"};
constexpr std::string_view kIfWords[] = {"if", "elif"};
constexpr std::string_view kHasIncludeWords[] = {"__has_include", "__has_include_next", "__has_embed"};
// A C++ module import is no directive, but its "<...>" is a header name all the same.
constexpr std::string_view kImportWord = "import";
constexpr std::string_view kExportWord = "export";

template <std::size_t N>
bool OneOf(std::string_view word, const std::string_view (&words)[N]) {
  for (std::string_view w : words) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace

// The word at p on a line that may begin "import" or "export import": settled at once
// where the bytes tell (most lines that begin with an 'i' or 'e' begin "if", "int" or
// "else"), else read by `reader` as they come.
const DirectiveLine::Byte* DirectiveLine::FirstWord(const Byte* p, const Byte* end, std::string_view word, At reader) {
  const std::size_t have = static_cast<std::size_t>(end - p);
  if (std::memcmp(p, word.data(), have < word.size() ? have : word.size()) != 0) {
    at_ = At::kNone;
    return end;
  }
  if (have > word.size()) {
    const bool whole = !byte_class::IsIdentByte(p[word.size()]);
    at_ = !whole ? At::kNone : word == kImportWord ? At::kInclude : At::kAfterExport;
    return whole ? p + word.size() : end;
  }
  at_ = reader;
  word_len_ = 0;
  return p;
}

// Each state takes the run of bytes it stays in at once: blanks, a word, a header name.
void DirectiveLine::Step(const Byte* p, std::size_t n) {
  using byte_class::IsBlank;  // a form feed or vertical tab is a blank here too
  using byte_class::IsIdentByte;
  const Byte* const end = p + n;
  auto skip_blanks = [&] {
    while (p < end && IsBlank(*p)) ++p;
    return p < end;
  };
  while (p < end) {
    switch (at_) {
      case At::kNone: return;
      case At::kLineStart:
        if (!skip_blanks()) return;
        if (*p == 'i' || *p == 'e') {
          p = FirstWord(p, end, *p == 'i' ? kImportWord : kExportWord, At::kLineWord);
          break;
        }
        at_ = *p == '#' ? At::kHash : *p == '%' ? At::kPercent : At::kNone;
        ++p;
        break;
      case At::kAfterExport:
        if (!skip_blanks()) return;
        p = FirstWord(p, end, kImportWord, At::kImportWord);
        break;
      case At::kPercent: at_ = *p++ == ':' ? At::kHash : At::kNone; break;
      case At::kHash:
        if (!skip_blanks()) return;
        if (IsIdentByte(*p)) {
          at_ = At::kDirective;
          word_len_ = 0;
        } else {
          at_ = At::kNone;
        }
        break;
      case At::kLineWord:
      case At::kImportWord:
      case At::kIfWord:
      case At::kDirective: {
        for (; p < end && IsIdentByte(*p); ++p) {
          if (word_len_ < sizeof(word_)) word_[word_len_] = *p;
          if (word_len_ <= sizeof(word_)) ++word_len_;  // one more than fits matches no word
        }
        if (p == end) return;
        // A word longer than the buffer is none of those looked for. The byte that
        // ends it is looked at again in the state the word leads to.
        const std::string_view word = word_len_ <= sizeof(word_)
                                          ? std::string_view(reinterpret_cast<const char*>(word_), word_len_)
                                          : std::string_view();
        if (at_ == At::kLineWord || at_ == At::kImportWord) {
          at_ = word == kImportWord                           ? At::kInclude
                : at_ == At::kLineWord && word == kExportWord ? At::kAfterExport
                                                              : At::kNone;
        } else if (at_ == At::kIfWord) {
          at_ = OneOf(word, kHasIncludeWords) ? At::kHasInclude : At::kIf;
        } else if (word == kDefineWord) {
          at_ = IsBlank(*p++) ? At::kAfterDefine : At::kNone;
        } else {
          at_ = OneOf(word, kIncludeWords) ? At::kInclude : OneOf(word, kIfWords) ? At::kIf : At::kNone;
        }
        break;
      }
      case At::kAfterDefine:
        if (!skip_blanks()) return;
        at_ = IsIdentByte(*p) && !byte_class::IsDigit(*p) ? At::kName : At::kNone;
        ++p;
        break;
      case At::kName:
        while (p < end && IsIdentByte(*p)) ++p;
        if (p < end) at_ = At::kNone;
        return;
      case At::kInclude:
        if (!skip_blanks()) return;
        at_ = *p++ == '<' ? At::kHeaderName : At::kNone;
        break;
      case At::kHeaderName:
        if (std::memchr(p, '>', static_cast<std::size_t>(end - p)) != nullptr) at_ = At::kNone;
        return;
      case At::kIf:
        while (p < end && !IsIdentByte(*p)) ++p;
        if (p == end) return;
        at_ = At::kIfWord;
        word_len_ = 0;
        break;
      case At::kHasInclude:
        if (!skip_blanks()) return;
        if (*p == '(') {
          at_ = At::kHasIncludeParen;
          ++p;
        } else {
          at_ = At::kIf;
        }
        break;
      case At::kHasIncludeParen:
        if (!skip_blanks()) return;
        if (*p == '<') {
          at_ = At::kIfHeaderName;
          ++p;
        } else {
          at_ = At::kIf;
        }
        break;
      case At::kIfHeaderName: {
        const void* close = std::memchr(p, '>', static_cast<std::size_t>(end - p));
        if (close == nullptr) return;
        at_ = At::kIf;
        p = static_cast<const Byte*>(close) + 1;
        break;
      }
    }
  }
}

}  // namespace gorvane
