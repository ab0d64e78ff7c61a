#include "cleaner/pattern_search.h"

#include <algorithm>
#include <bit>

namespace gorvane {
namespace {

using Node = BytePattern::Node;

bool WordHolds(const Node& node, bool before, bool after) {
  return (node.alt & BytePattern::WordSides(before, after)) != 0;
}

}  // namespace

PatternSearch::PatternSearch(const BytePattern& pattern) : pattern_(pattern), seen_(pattern.nodes().size(), 0) {
  ++round_;
  for (std::int32_t s : pattern_.starts()) restart_matches_ |= Close(s, Around{}, restart_);
  std::sort(restart_.begin(), restart_.end());
  Flush();
}

std::size_t PatternSearch::Hash::operator()(const std::vector<std::int32_t>& v) const {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ v.size();
  for (std::int32_t x : v) h = (h ^ static_cast<std::uint32_t>(x)) * 0x100000001B3ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

void PatternSearch::Begin() {
  if (by_nodes_) {
    NextRound();
    closed_.clear();
    now_.matched = false;
    for (std::int32_t s : pattern_.starts()) now_.matched |= Close(s, Around{.initial = true}, closed_);
    std::fill(now_.bytes.begin(), now_.bytes.end(), 0);
    now_.others.clear();
    Scatter(closed_, now_);
    now_.initial = true;
    now_.after_word = false;
    marked_ = now_;
    return;
  }
  if (start_ == kUnknown) {
    std::vector<std::int32_t> none;
    start_ = Intern(none, true, false);
  }
  current_ = mark_ = start_;
}

// Iterative, so a pattern's shape cannot run the stack out.
bool PatternSearch::Close(std::int32_t node, const Around& around, std::vector<std::int32_t>& out) {
  if (seen_[static_cast<std::size_t>(node)] == round_) return false;  // reached before this round: nothing new
  const auto& nodes = pattern_.nodes();
  std::vector<std::int32_t>& stack = stack_;
  stack.assign(1, node);
  bool matched = false;
  while (!stack.empty()) {
    const std::int32_t n = stack.back();
    stack.pop_back();
    if (seen_[static_cast<std::size_t>(n)] == round_) continue;
    seen_[static_cast<std::size_t>(n)] = round_;
    const Node& x = nodes[static_cast<std::size_t>(n)];
    switch (x.kind) {
      case Node::kBytes: out.push_back(n); break;
      case Node::kSplit:
        if (seen_[static_cast<std::size_t>(x.alt)] != round_) stack.push_back(x.alt);
        if (seen_[static_cast<std::size_t>(x.next)] != round_) stack.push_back(x.next);
        break;
      case Node::kBegin:
        if (around.initial) stack.push_back(x.next);
        break;
      case Node::kEnd:
        if (around.at_end) {
          stack.push_back(x.next);
        } else if (around.next < 0) {
          out.push_back(n);
        }
        break;
      case Node::kWord:
        if (around.next < 0) {
          out.push_back(n);  // it waits for the byte behind it
        } else if (WordHolds(x, around.after_word, around.next != 0)) {
          stack.push_back(x.next);
        }
        break;
      case Node::kMatch: matched = true; break;
    }
  }
  return matched;
}

void PatternSearch::NextRound() {
  if (++round_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    round_ = 1;
  }
}

PatternSearch::State PatternSearch::Intern(std::vector<std::int32_t>& seeds, bool initial, bool after_word) {
  after_word = after_word && pattern_.has_word_nodes();
  NextRound();
  std::vector<std::int32_t> nodes;
  bool matched = false;
  const Around around{.initial = initial, .after_word = after_word};
  for (std::int32_t s : seeds) matched |= Close(s, around, nodes);
  // The search is unanchored: a match may begin at any byte.
  if (initial) {
    for (std::int32_t s : pattern_.starts()) matched |= Close(s, around, nodes);
  } else {
    matched |= restart_matches_;
    nodes.insert(nodes.end(), restart_.begin(), restart_.end());
  }
  if (matched) return kMatched;
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  const std::size_t flags = (initial ? 1 : 0) + (after_word ? 1 : 0);
  if (initial) nodes.insert(nodes.begin(), -2);
  if (after_word) nodes.insert(nodes.begin(), -3);
  auto [it, added] = index_.try_emplace(std::move(nodes), static_cast<State>(states_.size()));
  if (!added) return it->second;
  auto state = std::make_unique<DfaState>();
  state->nodes.assign(it->first.begin() + static_cast<std::ptrdiff_t>(flags), it->first.end());
  state->initial = initial;
  state->after_word = after_word;
  std::fill(std::begin(state->next), std::end(state->next), kUnknown);
  states_.push_back(std::move(state));
  return it->second;
}

bool PatternSearch::PassWords(const std::vector<std::int32_t>& waiting, const Around& around, unsigned char c,
                              std::vector<std::int32_t>& out) {
  if (!pattern_.has_word_nodes()) return false;
  NextRound();
  bool matched = false;
  Around here = around;
  here.next = BytePattern::IsWordByte(c) ? 1 : 0;
  for (std::int32_t n : waiting) {
    const Node& x = pattern_.nodes()[static_cast<std::size_t>(n)];
    if (x.kind == Node::kWord && WordHolds(x, around.after_word, here.next != 0)) matched |= Close(x.next, here, out);
  }
  return matched;
}

PatternSearch::State PatternSearch::Step(State from, unsigned char c) {
  if (states_.size() >= kMaxStates) {
    if (++flushes_ >= kFlushesBeforeNodes) {
      ToNodes();
      return kUnknown;
    }
    Flush();
    from = current_;
  }
  const DfaState& state = *states_[static_cast<std::size_t>(from)];
  std::vector<std::int32_t> passed;
  State to = kMatched;
  if (!PassWords(state.nodes, {.initial = state.initial, .after_word = state.after_word}, c, passed)) {
    std::vector<std::int32_t> seeds;
    for (const std::vector<std::int32_t>* list :
         {&state.nodes, static_cast<const std::vector<std::int32_t>*>(&passed)}) {
      for (std::int32_t n : *list) {
        const Node& x = pattern_.nodes()[static_cast<std::size_t>(n)];
        if (x.kind == Node::kBytes && pattern_.sets()[static_cast<std::size_t>(x.alt)][c]) seeds.push_back(x.next);
      }
    }
    to = Intern(seeds, false, BytePattern::IsWordByte(c));
  }
  states_[static_cast<std::size_t>(from)]->next[c] = to;
  return to;
}

void PatternSearch::Feed(const unsigned char* p, std::size_t n) {
  const unsigned char* const end = p + n;
  if (by_nodes_) {
    FeedNodes(p, end);
    return;
  }
  State s = current_;
  for (; p < end && s != kMatched; ++p) {
    const State next = states_[static_cast<std::size_t>(s)]->next[*p];
    if (next != kUnknown) {
      s = next;
      continue;
    }
    current_ = s;
    s = Step(s, *p);
    if (by_nodes_) {  // the byte is still to be read
      FeedNodes(p, end);
      return;
    }
  }
  current_ = s;
}

void PatternSearch::Mark() {
  if (by_nodes_) {
    marked_ = now_;
  } else {
    mark_ = current_;
  }
}

void PatternSearch::Rewind() {
  if (by_nodes_) {
    now_ = marked_;
  } else {
    current_ = mark_;
  }
}

void PatternSearch::Scatter(const std::vector<std::int32_t>& nodes, NodeSet& set) const {
  for (std::int32_t n : nodes) {
    if (pattern_.nodes()[static_cast<std::size_t>(n)].kind == Node::kBytes) {
      set.bytes[static_cast<std::size_t>(n) / 64] |= std::uint64_t{1} << (n % 64);
    } else {
      set.others.push_back(n);
    }
  }
}

void PatternSearch::ToNodes() {
  const auto& nodes = pattern_.nodes();
  words_ = (nodes.size() + 63) / 64;
  accepts_.assign(256 * words_, 0);
  chained_.assign(words_, 0);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const Node& x = nodes[n];
    if (x.kind != Node::kBytes) continue;
    const std::uint64_t bit = std::uint64_t{1} << (n % 64);
    const auto& set = pattern_.sets()[static_cast<std::size_t>(x.alt)];
    for (std::size_t c = 0; c < 256; ++c) {
      if (set[c]) accepts_[c * words_ + n / 64] |= bit;
    }
    if (pattern_.Chained(n)) chained_[n / 64] |= bit;
  }
  // Where a byte node leads, when that is a few byte nodes only: set without a walk.
  follow_.assign(nodes.size(), Follow{});
  target_round_.assign(nodes.size(), 0);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    std::vector<std::int32_t> reached;
    NextRound();
    if (Close(static_cast<std::int32_t>(n), Around{}, reached) || reached.size() > std::size(Follow{}.bytes)) continue;
    if (std::any_of(reached.begin(), reached.end(),
                    [&](std::int32_t r) { return nodes[static_cast<std::size_t>(r)].kind != Node::kBytes; }))
      continue;
    follow_[n].count = static_cast<int>(reached.size());
    std::copy(reached.begin(), reached.end(), follow_[n].bytes);
  }
  restart_set_.bytes.assign(words_, 0);
  restart_set_.others.clear();
  Scatter(restart_, restart_set_);
  auto nodes_of = [&](State s) {
    NodeSet set;
    set.bytes.assign(words_, 0);
    if (s == kMatched) {
      set.matched = true;
    } else if (s != kUnknown) {
      const DfaState& state = *states_[static_cast<std::size_t>(s)];
      Scatter(state.nodes, set);
      set.initial = state.initial;
      set.after_word = state.after_word;
    }
    return set;
  };
  now_ = nodes_of(current_);
  marked_ = nodes_of(mark_);
  next_set_ = nodes_of(kUnknown);
  taken_.assign(words_, 0);
  by_nodes_ = true;
  states_.clear();
  index_.clear();
  start_ = current_ = mark_ = kUnknown;
}

void PatternSearch::FeedNodes(const unsigned char* p, const unsigned char* end) {
  const auto& nodes = pattern_.nodes();
  const std::size_t words = words_;
  for (; p < end && !now_.matched; ++p) {
    const unsigned char c = *p;
    const bool word = BytePattern::IsWordByte(c);
    bool matched = false;
    if (!now_.others.empty()) {
      closed_.clear();
      matched = PassWords(now_.others, {.initial = now_.initial, .after_word = now_.after_word}, c, closed_);
      for (std::int32_t n : closed_) {
        if (nodes[static_cast<std::size_t>(n)].kind == Node::kBytes)
          now_.bytes[static_cast<std::size_t>(n) / 64] |= std::uint64_t{1} << (n % 64);
      }
    }
    const std::uint64_t* accepts = &accepts_[c * words];
    for (std::size_t i = 0; i < words; ++i) taken_[i] = now_.bytes[i] & accepts[i];
    NextRound();
    closed_.clear();
    std::uint64_t carry = 0;  // the chained bits of the word above, shifted down into this one
    for (std::size_t i = words; i-- > 0;) {
      const std::uint64_t chained = taken_[i] & chained_[i];
      next_set_.bytes[i] = (chained >> 1) | carry | restart_set_.bytes[i];
      carry = chained << 63;
    }
    for (std::size_t i = 0; i < words; ++i) {
      for (std::uint64_t rest = taken_[i] & ~chained_[i]; rest != 0; rest &= rest - 1) {
        const std::size_t n = i * 64 + static_cast<std::size_t>(std::countr_zero(rest));
        const auto to = static_cast<std::size_t>(nodes[n].next);
        if (target_round_[to] == round_) continue;  // the alternatives of one group lead to one place
        target_round_[to] = round_;
        const Follow& follow = follow_[to];
        if (follow.count < 0) {
          matched |= Close(nodes[n].next, Around{}, closed_);
          continue;
        }
        for (int k = 0; k < follow.count; ++k) {
          const auto b = static_cast<std::size_t>(follow.bytes[k]);
          next_set_.bytes[b / 64] |= std::uint64_t{1} << (b % 64);
        }
      }
    }
    next_set_.others.clear();
    Scatter(closed_, next_set_);
    // Restart's others that the closure did not reach this round.
    for (std::int32_t n : restart_set_.others) {
      if (seen_[static_cast<std::size_t>(n)] != round_) next_set_.others.push_back(n);
    }
    next_set_.matched = matched || restart_matches_;
    next_set_.initial = false;
    next_set_.after_word = word;
    std::swap(now_, next_set_);
  }
}

bool PatternSearch::AtEnd(const std::vector<std::int32_t>& waiting, bool initial, bool after_word) {
  NextRound();
  bool matched = false;
  std::vector<std::int32_t> unused;
  const Around around{.initial = initial, .after_word = after_word, .next = 0, .at_end = true};
  for (std::int32_t n : waiting) {
    const Node& x = pattern_.nodes()[static_cast<std::size_t>(n)];
    if (x.kind == Node::kEnd || (x.kind == Node::kWord && WordHolds(x, after_word, false)))
      matched |= Close(x.next, around, unused);
  }
  return matched;
}

bool PatternSearch::MatchesAtEnd() {
  if (by_nodes_) return now_.matched || AtEnd(now_.others, now_.initial, now_.after_word);
  if (current_ == kMatched) return true;
  DfaState& state = *states_[static_cast<std::size_t>(current_)];
  if (state.at_end < 0) state.at_end = AtEnd(state.nodes, state.initial, state.after_word) ? 1 : 0;
  return state.at_end != 0;
}

void PatternSearch::Flush() {
  std::vector<std::unique_ptr<DfaState>> old = std::move(states_);
  const State current = current_, mark = mark_;
  states_.clear();
  index_.clear();
  states_.push_back(std::make_unique<DfaState>());  // kMatched: never stepped from
  start_ = current_ = mark_ = kUnknown;
  auto again = [&](State s) -> State {
    if (s == kUnknown || s == kMatched) return s;
    const DfaState& state = *old[static_cast<std::size_t>(s)];
    std::vector<std::int32_t> nodes = state.nodes;
    // The nodes of a state are their own closure, and the starts are among them.
    return Intern(nodes, state.initial, state.after_word);
  };
  current_ = again(current);
  mark_ = again(mark);
}

}  // namespace gorvane
