// Whether a text holds a match of a BytePattern anywhere, read in pieces: a
// deterministic automaton built from the pattern's nodes as the text needs its
// states, so each byte costs one table step once its state is known, and at most one
// pass over the nodes when it is not. The states are cached up to a bound, then built
// afresh; memory stays bounded whatever the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cleaner/byte_pattern.h"

namespace gorvane {

class PatternSearch {
 public:
  explicit PatternSearch(const BytePattern& pattern);

  // A new text starts.
  void Begin();
  void Feed(const unsigned char* p, std::size_t n);
  // Keeps the state reached so far, and goes back to it: a piece of the text fed before
  // it turned out to belong to no text.
  void Mark() { mark_ = current_; }
  void Rewind() { current_ = mark_; }
  // Whether the text read so far, taken as ended here, holds a match.
  bool MatchesAtEnd();

 private:
  using State = std::int32_t;
  static constexpr State kMatched = 0;  // a match was seen: nothing can undo it
  static constexpr State kUnknown = -1;
  static constexpr std::size_t kMaxStates = 512;

  struct DfaState {
    std::vector<std::int32_t> nodes;  // waiting nodes: byte sets and end anchors, sorted
    bool initial = false;             // no byte read yet: a '^' holds
    std::int8_t at_end = -1;          // MatchesAtEnd for this state, once known
    State next[256];
  };

  // The state after the closure of `seeds`, with the patterns started afresh too.
  State Intern(std::vector<std::int32_t>& seeds, bool initial);
  State Step(State from, unsigned char c);
  // Drops every state but current_ and mark_, which it builds again.
  void Flush();
  // Follows the byte-free moves from `node`; true when one reaches a match.
  bool Close(std::int32_t node, bool initial, bool at_end, std::vector<std::int32_t>& out);

  const BytePattern& pattern_;
  std::vector<std::unique_ptr<DfaState>> states_;
  struct Hash {
    std::size_t operator()(const std::vector<std::int32_t>& v) const;
  };
  std::unordered_map<std::vector<std::int32_t>, State, Hash> index_;  // nodes, -2 in front for an initial state
  // Where the patterns start afresh behind any byte, closed and sorted; whether a
  // match is among them.
  std::vector<std::int32_t> restart_;
  bool restart_matches_ = false;
  std::vector<std::uint32_t> seen_;  // per node: the round it was last visited in
  std::uint32_t round_ = 0;
  State start_ = kUnknown;
  State current_ = kUnknown;
  State mark_ = kUnknown;
};

}  // namespace gorvane
