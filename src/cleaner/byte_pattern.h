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
  kBadClass,         // "[:name:]" that names no class
  kCollating,        // "[.x.]" or "[=x=]": collating elements and equivalence classes
  kBadRange,         // a range whose end comes before its start
  kNotAscii,         // a byte from 0x80 on inside brackets: it would stand alone, not as its character
  kOpenParen,        // '(' with no ')'
  kBackReference,    // a backslash before a digit from 1 to 9
  kBadEscape,        // a backslash at the end, or before another letter or digit
  kControlEscape,    // \n, \t, \r, \f or \v: escapes of other dialects for control bytes
  kTooLarge,         // more than the automaton may hold
  kTooSlow,          // so many branches that a search could read only slowly
};

struct PatternError {
  std::size_t at;  // byte offset in the pattern
  PatternFault fault;
};

// The automaton of one or more patterns: it matches where any of them does.
class BytePattern {
 public:
  struct Node {
    // kWord: a condition on the bytes on either side, which are word bytes or not
    // (the text's start and end count as not): \<, \>, \b and \B.
    enum Kind : std::uint8_t { kBytes, kSplit, kBegin, kEnd, kWord, kMatch };
    Kind kind;
    std::int32_t next;  // kBytes, kSplit (first branch), kBegin, kEnd, kWord
    std::int32_t alt;   // kSplit: second branch; kBytes: index of its byte set; kWord: WordSides
  };

  // kWord's `alt`: a bit for each pair of sides it holds between.
  static constexpr std::int32_t WordSides(bool before, bool after) { return 1 << ((before ? 2 : 0) + (after ? 1 : 0)); }
  // ASCII letters, digits and '_': a byte from 0x80 on may be part of a letter or not,
  // depending on the file's encoding, so it counts as none.
  static bool IsWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
  }

  // Adds `pattern` as one more alternative; false (with `error` set) when it is not
  // a pattern, and then nothing is added.
  bool Add(std::string_view pattern, PatternError* error);
  bool empty() const { return starts_.empty(); }
  // Whether a kWord node is among the nodes: only then does a search tell states apart
  // by the byte before.
  bool has_word_nodes() const { return has_word_nodes_; }

  // A byte node whose only way on is the byte node numbered one below it, as in each
  // copy of a counted part: a search steps a run of them together.
  bool Chained(std::size_t n) const {
    return nodes_[n].kind == Node::kBytes && n > 0 && static_cast<std::size_t>(nodes_[n].next) == n - 1 &&
           nodes_[n - 1].kind == Node::kBytes;
  }

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<std::bitset<256>>& sets() const { return sets_; }
  const std::vector<std::int32_t>& starts() const { return starts_; }

 private:
  std::vector<Node> nodes_;
  std::vector<std::bitset<256>> sets_;
  std::vector<std::int32_t> starts_;  // the first node of each pattern
  bool has_word_nodes_ = false;
};

}  // namespace gorvane
