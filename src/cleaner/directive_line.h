// Where the words of a directive line stand, read a run of bytes at a time: to keep
// the blank behind the name in "#define NAME", and to read the "<...>" of
// "#include", "#embed", "__has_include(", "__has_embed(" or a C++ "import" as one header name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gorvane {

class DirectiveLine {
 public:
  using Byte = unsigned char;
  // At the start of a line, after a '%', after the '#' (or "%:"), inside the
  // directive's name; then for "#define NAME", after "define" and inside the name;
  // for "#include" (and "#include_next", "#import"), after the directive's name and
  // inside a "<...>" header name; for "#if" and "#elif", between words, inside one,
  // after "__has_include" (or "__has_include_next"), after its '(' and inside its
  // header name. A line that begins with "import" or "export import" reads a "<...>"
  // header name behind them too: kLineWord, kAfterExport and kImportWord read those words.
  enum class At : std::uint8_t {
    kNone,
    kLineStart,
    kPercent,
    kHash,
    kDirective,
    kAfterDefine,
    kName,
    kInclude,
    kHeaderName,
    kIf,
    kIfWord,
    kHasInclude,
    kHasIncludeParen,
    kIfHeaderName,
    kLineWord,
    kAfterExport,
    kImportWord,
  };

  explicit DirectiveLine(At at) : at_(at) {}
  At at() const { return at_; }
  // Moves the line to `at`; a word being read goes on from what it held.
  void set(At at) { at_ = at; }
  bool open() const { return at_ != At::kNone; }
  // Inside the "<...>" of "#include" or "__has_include(": "//" and "/*" are no comments there.
  bool InHeaderName() const { return at_ == At::kHeaderName || at_ == At::kIfHeaderName; }

  void Step(const Byte* p, std::size_t n);
  // A double-byte character (n = 2) or a lead byte without its trail (n = 1): whatever
  // its trail byte is in ASCII, it goes on a word like a letter.
  void DoubleByte(std::size_t n) {
    static constexpr Byte kLetters[2] = {0x80, 0x80};
    Step(kLetters, n);
  }
  // A blank written or kept.
  [[gnu::always_inline]] void Blank() {
    // Only a word, the name of "#define NAME" and a '%' that may begin "%:" end at a blank.
    if (at_ != At::kDirective && at_ != At::kIfWord && at_ != At::kName && at_ != At::kPercent &&
        at_ != At::kLineWord && at_ != At::kImportWord)
      return;
    static constexpr Byte kBlank = ' ';
    Step(&kBlank, 1);
  }

 private:
  const Byte* FirstWord(const Byte* p, const Byte* end, std::string_view word, At reader);

  At at_;
  std::uint8_t word_len_ = 0;
  Byte word_[18];  // the word being read, as long as the longest one looked for
};

}  // namespace gorvane
