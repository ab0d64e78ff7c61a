// Extended regular expressions (POSIX ERE, over bytes), compiled into an automaton
// without back-references, so that a search never backtracks: PatternSearch reads
// any text in time linear in its length, in pieces.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gorvane {

// What is wrong with a pattern, and at which byte of it.
enum class PatternFault : std::uint8_t {
  kEmpty,            // the pattern is empty
  kNothingToRepeat,  // '*', '+', '?' or '{' with nothing before it
  kBadCount,         // "{m,n}" that is not two numbers up to 255 with m <= n
  kOpenBracket,      // '[' with no ']'
  kBadClass,         // "[:name:]" that names no class, or "[." / "[="
  kBadRange,         // a range whose end comes before its start
  kNotAscii,         // a byte from 0x80 on inside brackets: it would stand alone, not as its character
  kOpenParen,        // '(' with no ')'
  kStrayParen,       // ')' with no '('
  kBadEscape,        // a backslash at the end, or before a letter or digit
  kTooLarge,         // more than the automaton may hold
};

struct PatternError {
  std::size_t at;  // byte offset in the pattern
  PatternFault fault;
};

// The automaton of one or more patterns: it matches where any of them does.
class BytePattern {
 public:
  struct Node {
    enum Kind : std::uint8_t { kBytes, kSplit, kBegin, kEnd, kMatch };
    Kind kind;
    std::int32_t next;  // kBytes, kSplit (first branch), kBegin, kEnd
    std::int32_t alt;   // kSplit: second branch; kBytes: index of its byte set
  };

  // Adds `pattern` as one more alternative; false (with `error` set) when it is not
  // a pattern, and then nothing is added.
  bool Add(std::string_view pattern, PatternError* error);
  bool empty() const { return starts_.empty(); }

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<std::bitset<256>>& sets() const { return sets_; }
  const std::vector<std::int32_t>& starts() const { return starts_; }

 private:
  std::vector<Node> nodes_;
  std::vector<std::bitset<256>> sets_;
  std::vector<std::int32_t> starts_;  // the first node of each pattern
};

}  // namespace gorvane
