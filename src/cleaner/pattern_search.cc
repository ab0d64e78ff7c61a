#include "cleaner/pattern_search.h"

#include <algorithm>

namespace gorvane {

PatternSearch::PatternSearch(const BytePattern& pattern) : pattern_(pattern), seen_(pattern.nodes().size(), 0) {
  ++round_;
  for (std::int32_t s : pattern_.starts()) restart_matches_ |= Close(s, false, false, restart_);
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
    now_.nodes.clear();
    now_.initial = true;
    now_.matched = false;
    for (std::int32_t s : pattern_.starts()) now_.matched |= Close(s, true, false, now_.nodes);
    marked_ = now_;
    return;
  }
  if (start_ == kUnknown) {
    std::vector<std::int32_t> none;
    start_ = Intern(none, true);
  }
  current_ = mark_ = start_;
}

// Iterative, so a pattern's shape cannot run the stack out.
bool PatternSearch::Close(std::int32_t node, bool initial, bool at_end, std::vector<std::int32_t>& out) {
  const auto& nodes = pattern_.nodes();
  std::vector<std::int32_t>& stack = stack_;
  stack.assign(1, node);
  bool matched = false;
  while (!stack.empty()) {
    const std::int32_t n = stack.back();
    stack.pop_back();
    if (seen_[static_cast<std::size_t>(n)] == round_) continue;
    seen_[static_cast<std::size_t>(n)] = round_;
    const BytePattern::Node& x = nodes[static_cast<std::size_t>(n)];
    switch (x.kind) {
      case BytePattern::Node::kBytes: out.push_back(n); break;
      case BytePattern::Node::kSplit:
        stack.push_back(x.alt);
        stack.push_back(x.next);
        break;
      case BytePattern::Node::kBegin:
        if (initial) stack.push_back(x.next);
        break;
      case BytePattern::Node::kEnd:
        if (at_end) {
          stack.push_back(x.next);
        } else {
          out.push_back(n);
        }
        break;
      case BytePattern::Node::kMatch: matched = true; break;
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

PatternSearch::State PatternSearch::Intern(std::vector<std::int32_t>& seeds, bool initial) {
  NextRound();
  std::vector<std::int32_t> nodes;
  bool matched = false;
  for (std::int32_t s : seeds) matched |= Close(s, initial, false, nodes);
  // The search is unanchored: a match may begin at any byte.
  if (initial) {
    for (std::int32_t s : pattern_.starts()) matched |= Close(s, initial, false, nodes);
  } else {
    matched |= restart_matches_;
    nodes.insert(nodes.end(), restart_.begin(), restart_.end());
  }
  if (matched) return kMatched;
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  if (initial) nodes.insert(nodes.begin(), -2);
  auto [it, added] = index_.try_emplace(std::move(nodes), static_cast<State>(states_.size()));
  if (!added) return it->second;
  auto state = std::make_unique<DfaState>();
  state->nodes = it->first;
  if (initial) state->nodes.erase(state->nodes.begin());
  state->initial = initial;
  std::fill(std::begin(state->next), std::end(state->next), kUnknown);
  states_.push_back(std::move(state));
  return it->second;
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
  std::vector<std::int32_t> seeds;
  for (std::int32_t n : states_[static_cast<std::size_t>(from)]->nodes) {
    const BytePattern::Node& x = pattern_.nodes()[static_cast<std::size_t>(n)];
    if (x.kind == BytePattern::Node::kBytes && pattern_.sets()[static_cast<std::size_t>(x.alt)][c])
      seeds.push_back(x.next);
  }
  const State to = Intern(seeds, false);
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

void PatternSearch::ToNodes() {
  auto nodes_of = [&](State s) {
    NodeSet set;
    if (s == kMatched) {
      set.matched = true;
    } else if (s != kUnknown) {
      set.nodes = states_[static_cast<std::size_t>(s)]->nodes;
      set.initial = states_[static_cast<std::size_t>(s)]->initial;
    }
    return set;
  };
  now_ = nodes_of(current_);
  marked_ = nodes_of(mark_);
  by_nodes_ = true;
  states_.clear();
  index_.clear();
  start_ = current_ = mark_ = kUnknown;
}

bool PatternSearch::StepNodes(const std::vector<std::int32_t>& from, unsigned char c, std::vector<std::int32_t>& to) {
  NextRound();
  to.clear();
  bool matched = false;
  for (std::int32_t n : from) {
    const BytePattern::Node& x = pattern_.nodes()[static_cast<std::size_t>(n)];
    if (x.kind == BytePattern::Node::kBytes && pattern_.sets()[static_cast<std::size_t>(x.alt)][c])
      matched |= Close(x.next, false, false, to);
  }
  // The search is unanchored: the patterns start afresh behind every byte. A node
  // already reached this round is in `to` once.
  matched |= restart_matches_;
  for (std::int32_t n : restart_) {
    if (seen_[static_cast<std::size_t>(n)] == round_) continue;
    seen_[static_cast<std::size_t>(n)] = round_;
    to.push_back(n);
  }
  return matched;
}

void PatternSearch::FeedNodes(const unsigned char* p, const unsigned char* end) {
  for (; p < end && !now_.matched; ++p) {
    now_.matched = StepNodes(now_.nodes, *p, next_nodes_);
    now_.nodes.swap(next_nodes_);
    now_.initial = false;
  }
}

bool PatternSearch::AtEnd(const std::vector<std::int32_t>& nodes, bool initial) {
  NextRound();
  bool matched = false;
  std::vector<std::int32_t> unused;
  for (std::int32_t n : nodes) {
    const BytePattern::Node& x = pattern_.nodes()[static_cast<std::size_t>(n)];
    if (x.kind == BytePattern::Node::kEnd) matched |= Close(x.next, initial, true, unused);
  }
  return matched;
}

bool PatternSearch::MatchesAtEnd() {
  if (by_nodes_) return now_.matched || AtEnd(now_.nodes, now_.initial);
  if (current_ == kMatched) return true;
  DfaState& state = *states_[static_cast<std::size_t>(current_)];
  if (state.at_end < 0) state.at_end = AtEnd(state.nodes, state.initial) ? 1 : 0;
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
    std::vector<std::int32_t> nodes = old[static_cast<std::size_t>(s)]->nodes;
    // The nodes of a state are their own closure, and the starts are among them.
    return Intern(nodes, old[static_cast<std::size_t>(s)]->initial);
  };
  current_ = again(current);
  mark_ = again(mark);
}

}  // namespace gorvane
