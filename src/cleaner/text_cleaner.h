// The streaming comment and whitespace cleaner: one pass over bytes, with all of
// its lexical state carried from one Feed to the next, so the result never
// depends on where the input was cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cleaner/clean_options.h"
#include "cleaner/dbcs.h"
#include "cleaner/out_buffer.h"

namespace gorvane {

class TextCleaner {
 public:
  // `dbcs` is nullptr for UTF-8 and single-byte text.
  TextCleaner(const CleanOptions& options, const DbcsTable* dbcs);

  void Feed(const char* data, std::size_t size, OutBuffer& out);
  // Flushes what the end of the text decides; call once, after the last Feed.
  void Finish(OutBuffer& out);
  // Whether the output differs from the input so far.
  bool changed() const { return changed_; }

 private:
  struct State;
  void Run(const unsigned char* p, const unsigned char* end, OutBuffer& out);
  // (lexer state members follow in the implementation header section)
 public:
  // Implementation state; public only so the .cc's helpers can reach it.
  struct Lex {
    std::uint8_t mode = 0;
    std::uint8_t sub = 0;
    std::uint32_t aux = 0;
    std::uint64_t count = 0;
    char delim[17] = {};
    std::uint8_t delim_len = 0;
  };

 private:
  CleanOptions options_;
  const DbcsTable* dbcs_;
  bool changed_ = false;
};

}  // namespace gorvane
