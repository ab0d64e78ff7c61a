// Whether a text holds a match of a BytePattern anywhere, read in pieces: a
// deterministic automaton built from the pattern's nodes as the text needs its
// states, so each byte costs one table step once its state is known, and at most one
// pass over the nodes when it is not. The states are cached up to a bound, then built
// afresh; memory stays bounded whatever the text. A pattern whose states keep
// outgrowing the bound is stepped over its nodes directly from then on, as a bit set,
// since building states that are dropped before they are used again costs far more.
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

  // What a closure may take as known about the text around the place it stands at.
  struct Around {
    bool initial = false;     // no byte read yet: a '^' holds
    bool after_word = false;  // the byte before is a word byte
    std::int8_t next = -1;    // the byte after is a word byte (1) or not (0, and at the end); -1: not read yet
    bool at_end = false;      // the text ends here: a '$' holds
  };

  struct DfaState {
    std::vector<std::int32_t> nodes;  // waiting nodes: byte sets, end anchors and word conditions, sorted
    bool initial = false;             // no byte read yet
    bool after_word = false;          // the last byte read is a word byte (kept only for patterns with kWord)
    std::int8_t at_end = -1;          // MatchesAtEnd for this state, once known
    State next[256];
  };

  // The state after the closure of `seeds`, with the patterns started afresh too.
  State Intern(std::vector<std::int32_t>& seeds, bool initial, bool after_word);
  State Step(State from, unsigned char c);
  // Drops every state but current_ and mark_, which it builds again.
  void Flush();
  // From the states to the nodes, for the rest of this search.
  void ToNodes();
  void FeedNodes(const unsigned char* p, const unsigned char* end);
  // The word conditions among `waiting` that hold in front of the byte c: the nodes
  // they lead to go to `out`. True when one leads to a match.
  bool PassWords(const std::vector<std::int32_t>& waiting, const Around& around, unsigned char c,
                 std::vector<std::int32_t>& out);
  bool AtEnd(const std::vector<std::int32_t>& waiting, bool initial, bool after_word);
  void NextRound();
  // Follows the byte-free moves from `node`; true when one reaches a match.
  bool Close(std::int32_t node, const Around& around, std::vector<std::int32_t>& out);

  const BytePattern& pattern_;
  std::vector<std::unique_ptr<DfaState>> states_;
  struct Hash {
    std::size_t operator()(const std::vector<std::int32_t>& v) const;
  };
  // nodes, with -2 in front for an initial state and -3 for one after a word byte
  std::unordered_map<std::vector<std::int32_t>, State, Hash> index_;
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

  // Once the states are given up, the nodes waiting are a bit set over the node
  // numbers, stepped a word at a time: a byte node whose only way on is the byte node
  // numbered one below it (as each copy of a counted part is) moves there by a shift,
  // so that ".{255}" or "(.{50}){50}" costs a few words per byte rather than a visit
  // to each of its nodes. The others are followed one by one.
  struct NodeSet {
    std::vector<std::uint64_t> bytes;  // the byte nodes waiting
    std::vector<std::int32_t> others;  // the end anchors and word conditions waiting
    bool initial = false;
    bool after_word = false;
    bool matched = false;
  };
  // Puts each node of `nodes` in `set`'s bits or its others.
  void Scatter(const std::vector<std::int32_t>& nodes, NodeSet& set) const;
  bool by_nodes_ = false;
  std::size_t words_ = 0;               // of a bit set over the nodes
  std::vector<std::uint64_t> accepts_;  // per byte value: the byte nodes that take it
  std::vector<std::uint64_t> chained_;  // the byte nodes that move on by the shift
  NodeSet restart_set_;                 // restart_, as a set
  NodeSet now_, marked_, next_set_;
  std::vector<std::uint64_t> taken_;
  std::vector<std::int32_t> closed_;
  // Per node: the byte nodes its closure holds, when that is all it holds and they are
  // few (count -1 otherwise); and the round in which a step last led to it.
  struct Follow {
    int count = -1;
    std::int32_t bytes[4];
  };
  std::vector<Follow> follow_;
  std::vector<std::uint32_t> target_round_;
};

}  // namespace gorvane
