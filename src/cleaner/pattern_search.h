// Whether a text holds a match of a BytePattern anywhere, read in pieces: a
// deterministic automaton built from the pattern's nodes as the text needs its
// states, so each byte costs one table step once its state is known, and at most one
// pass over the nodes when it is not. The states are cached up to a bound, then built
// afresh; memory stays bounded whatever the text. A pattern whose states keep
// outgrowing the bound is stepped over its nodes directly from then on, since
// building states that are dropped before they are used again costs far more.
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
  void Mark();
  void Rewind();
  // Whether the text read so far, taken as ended here, holds a match.
  bool MatchesAtEnd();

 private:
  using State = std::int32_t;
  static constexpr State kMatched = 0;  // a match was seen: nothing can undo it
  static constexpr State kUnknown = -1;
  static constexpr std::size_t kMaxStates = 512;
  // Flushes after which the nodes are stepped directly.
  static constexpr int kFlushesBeforeNodes = 2;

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
  // From the states to the nodes, for the rest of this search.
  void ToNodes();
  void FeedNodes(const unsigned char* p, const unsigned char* end);
  // The nodes waiting in `from` after the byte c: the closure of where it leads, and
  // the starts. True when a match is among them.
  bool StepNodes(const std::vector<std::int32_t>& from, unsigned char c, std::vector<std::int32_t>& to);
  bool AtEnd(const std::vector<std::int32_t>& nodes, bool initial);
  void NextRound();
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
  std::vector<std::int32_t> stack_;  // Close's, kept for its memory
  State start_ = kUnknown;
  State current_ = kUnknown;
  State mark_ = kUnknown;
  int flushes_ = 0;

  // Once the states are given up: the nodes waiting now and at the mark, whether no
  // byte was read yet, and whether a match was seen.
  struct NodeSet {
    std::vector<std::int32_t> nodes;
    bool initial = false;
    bool matched = false;
  };
  bool by_nodes_ = false;
  NodeSet now_, marked_;
  std::vector<std::int32_t> next_nodes_;
};

}  // namespace gorvane
