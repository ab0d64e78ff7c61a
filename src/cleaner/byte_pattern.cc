#include "cleaner/byte_pattern.h"
#include <algorithm>

#include <cstring>
#include <utility>

namespace gorvane {
namespace {

// POSIX's own bound for a repetition count.
constexpr int kMaxCount = 255;
// Nodes one automaton may hold, all patterns together; "x{255}{255}" would be 65,025
// copies of x.
constexpr std::size_t kMaxNodes = 20000;
// What stepping the nodes one byte may cost at most, all patterns together, in units
// of about one 64-bit word of work (a few nanoseconds): a word of the bit set per 64
// nodes, and two for each node that is not a chained byte node, which a search
// follows one by one. A text the states cannot keep up with is read at no less than
// the README's worst case; more than this is refused rather than read at a crawl.
constexpr std::size_t kMaxStepCost = 512;
// Groups inside groups: the parser recurses once for each.
constexpr int kMaxDepth = 200;

struct Tree {
  enum Kind : std::uint8_t { kBytes, kEmpty, kBegin, kEnd, kWord, kConcat, kAlt, kRepeat };
  Kind kind = kEmpty;
  std::bitset<256> bytes;
  int min = 0, max = 0;  // kRepeat; max -1: no bound; kWord: min is the node's WordSides
  std::vector<Tree> subs;
};

struct NamedClass {
  const char* name;
  bool (*has)(int c);
};
constexpr NamedClass kClasses[] = {
    {"alnum", [](int c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }},
    {"alpha", [](int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }},
    {"blank", [](int c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](int c) { return c < 0x20 || c == 0x7F; }},
    {"digit", [](int c) { return c >= '0' && c <= '9'; }},
    {"graph", [](int c) { return c > 0x20 && c < 0x7F; }},
    {"lower", [](int c) { return c >= 'a' && c <= 'z'; }},
    {"print", [](int c) { return c >= 0x20 && c < 0x7F; }},
    {"punct",
     [](int c) {
       return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
     }},
    {"space", [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
    {"upper", [](int c) { return c >= 'A' && c <= 'Z'; }},
    {"xdigit", [](int c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }},
};

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  bool Parse(Tree* tree, PatternError* error) {
    if (s_.empty()) return Fail(0, PatternFault::kEmpty, error);
    if (!Alternation(tree, 0)) {
      *error = error_;
      return false;
    }
    return true;
  }

 private:
  static bool Fail(std::size_t at, PatternFault fault, PatternError* error) {
    *error = {at, fault};
    return false;
  }
  bool Fault(std::size_t at, PatternFault fault) {
    error_ = {at, fault};
    return true;
  }

  bool Alternation(Tree* tree, int depth) {
    if (depth > kMaxDepth) return !Fault(at_, PatternFault::kTooLarge);
    tree->kind = Tree::kAlt;
    for (;;) {
      Tree branch;
      if (!Branch(&branch, depth)) return false;
      tree->subs.push_back(std::move(branch));
      if (at_ == s_.size() || s_[at_] != '|') break;
      ++at_;
    }
    if (tree->subs.size() == 1) *tree = Tree(std::move(tree->subs[0]));
    return true;
  }

  // A ')' outside any group is an ordinary character, as POSIX leaves it.
  bool Branch(Tree* tree, int depth) {
    tree->kind = Tree::kConcat;
    while (at_ < s_.size() && s_[at_] != '|' && (s_[at_] != ')' || depth == 0)) {
      Tree atom;
      if (!Atom(&atom, depth)) return false;
      if (!Repeats(&atom, depth)) return false;
      tree->subs.push_back(std::move(atom));
    }
    return true;
  }

  bool Atom(Tree* atom, int depth) {
    const std::size_t start = at_;
    const char c = s_[at_++];
    switch (c) {
      case '*':
      case '+':
      case '?':
      case '{': return !Fault(start, PatternFault::kNothingToRepeat);
      case '^': atom->kind = Tree::kBegin; return true;
      case '$': atom->kind = Tree::kEnd; return true;
      case '.':
        atom->kind = Tree::kBytes;
        atom->bytes.set();
        return true;
      case '[': return Bracket(atom, start);
      case '(':
        if (!Alternation(atom, depth + 1)) return false;
        if (at_ == s_.size()) return !Fault(start, PatternFault::kOpenParen);
        ++at_;  // the ')'
        return true;
      case '\\': return Escape(atom, start);
      default:
        atom->kind = Tree::kBytes;
        atom->bytes.set(static_cast<unsigned char>(c));
        return true;
    }
  }

  // GNU's escapes: the anchors \<, \>, \b, \B, \` and \', and the classes \w, \W, \s, \S.
  // Other letters and digits mean something in other dialects and nothing here: they
  // are refused rather than read as themselves.
  bool Escape(Tree* atom, std::size_t start) {
    if (at_ == s_.size()) return !Fault(start, PatternFault::kBadEscape);
    const unsigned char e = static_cast<unsigned char>(s_[at_++]);
    auto word = [&](std::int32_t sides) {
      atom->kind = Tree::kWord;
      atom->min = sides;
      return true;
    };
    auto bytes = [&](bool (*has)(unsigned char), bool negate) {
      atom->kind = Tree::kBytes;
      for (int b = 0; b < 256; ++b)
        atom->bytes.set(static_cast<std::size_t>(b), has(static_cast<unsigned char>(b)) != negate);
      return true;
    };
    constexpr auto sides = BytePattern::WordSides;
    switch (e) {
      case '<': return word(sides(false, true));
      case '>': return word(sides(true, false));
      case 'b': return word(sides(false, true) | sides(true, false));
      case 'B': return word(sides(false, false) | sides(true, true));
      case '`': atom->kind = Tree::kBegin; return true;
      case '\'': atom->kind = Tree::kEnd; return true;
      case 'w':
      case 'W': return bytes(BytePattern::IsWordByte, e == 'W');
      case 's':
      case 'S': return bytes([](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }, e == 'S');
      default: break;
    }
    if (e >= '1' && e <= '9') return !Fault(start, PatternFault::kBackReference);
    if (e == 'n' || e == 't' || e == 'r' || e == 'f' || e == 'v') return !Fault(start, PatternFault::kControlEscape);
    if ((e >= '0' && e <= '9') || ((e | 0x20) >= 'a' && (e | 0x20) <= 'z'))
      return !Fault(start, PatternFault::kBadEscape);
    atom->kind = Tree::kBytes;
    atom->bytes.set(e);
    return true;
  }

  // "[...]": a ']' first is a member, a '-' first or last is one, and a backslash is one.
  bool Bracket(Tree* atom, std::size_t start) {
    atom->kind = Tree::kBytes;
    bool negate = false;
    if (at_ < s_.size() && s_[at_] == '^') {
      negate = true;
      ++at_;
    }
    bool first = true;
    for (;;) {
      if (at_ == s_.size()) return !Fault(start, PatternFault::kOpenBracket);
      const std::size_t here = at_;
      unsigned char c = static_cast<unsigned char>(s_[at_]);
      if (c == ']' && !first) {
        ++at_;
        break;
      }
      first = false;
      if (c == '[' && at_ + 1 < s_.size() && (s_[at_ + 1] == ':' || s_[at_ + 1] == '.' || s_[at_ + 1] == '=')) {
        if (s_[at_ + 1] != ':') return !Fault(here, PatternFault::kCollating);
        const std::size_t close = s_.find(":]", at_ + 2);
        if (close == std::string_view::npos) return !Fault(start, PatternFault::kOpenBracket);
        const std::string_view name = s_.substr(at_ + 2, close - (at_ + 2));
        const NamedClass* named = nullptr;
        for (const NamedClass& k : kClasses) {
          if (name == k.name) named = &k;
        }
        if (named == nullptr) return !Fault(here, PatternFault::kBadClass);
        for (int b = 0; b < 128; ++b) {
          if (named->has(b)) atom->bytes.set(static_cast<std::size_t>(b));
        }
        at_ = close + 2;
        continue;
      }
      if (c >= 0x80) return !Fault(here, PatternFault::kNotAscii);
      ++at_;
      unsigned char last = c;
      if (at_ + 1 < s_.size() && s_[at_] == '-' && s_[at_ + 1] != ']') {
        last = static_cast<unsigned char>(s_[at_ + 1]);
        if (last >= 0x80) return !Fault(at_ + 1, PatternFault::kNotAscii);
        if (last == '[') return !Fault(at_ + 1, PatternFault::kBadClass);
        if (last < c) return !Fault(here, PatternFault::kBadRange);
        at_ += 2;
      }
      for (int b = c; b <= last; ++b) atom->bytes.set(static_cast<std::size_t>(b));
    }
    if (negate) atom->bytes.flip();
    return true;
  }

  // The repetitions behind an atom: "*", "+", "?", "{m}", "{m,}", "{m,n}".
  bool Repeats(Tree* atom, int depth) {
    for (; at_ < s_.size(); ++depth) {
      if (depth > kMaxDepth) return !Fault(at_, PatternFault::kTooLarge);
      const std::size_t start = at_;
      int min = 0, max = -1;
      switch (s_[at_]) {
        case '*': ++at_; break;
        case '+':
          ++at_;
          min = 1;
          break;
        case '?':
          ++at_;
          max = 1;
          break;
        case '{':
          ++at_;
          if (!Count(&min)) return !Fault(start, PatternFault::kBadCount);
          max = min;
          if (at_ < s_.size() && s_[at_] == ',') {
            ++at_;
            max = -1;
            if (at_ < s_.size() && s_[at_] != '}' && (!Count(&max) || max < min))
              return !Fault(start, PatternFault::kBadCount);
          }
          if (at_ == s_.size() || s_[at_] != '}') return !Fault(start, PatternFault::kBadCount);
          ++at_;
          break;
        default: return true;
      }
      Tree repeat;
      repeat.kind = Tree::kRepeat;
      repeat.min = min;
      repeat.max = max;
      repeat.subs.push_back(std::move(*atom));
      *atom = std::move(repeat);
    }
    return true;
  }

  bool Count(int* n) {
    const std::size_t from = at_;
    *n = 0;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9' && *n <= kMaxCount) *n = *n * 10 + (s_[at_++] - '0');
    return at_ > from && *n <= kMaxCount;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  PatternError error_{};
};

// Builds the nodes back to front: each part is compiled with the node that follows
// it already known, so nothing is patched afterwards.
class Compiler {
 public:
  Compiler(std::vector<BytePattern::Node>& nodes, std::vector<std::bitset<256>>& sets) : nodes_(nodes), sets_(sets) {}

  // The first node of `tree` followed by `next`, or -1 when it grows too large.
  std::int32_t Compile(const Tree& tree, std::int32_t next) {
    if (next < 0) return -1;
    switch (tree.kind) {
      case Tree::kEmpty: return next;
      case Tree::kBytes:
        sets_.push_back(tree.bytes);
        return Add({BytePattern::Node::kBytes, next, static_cast<std::int32_t>(sets_.size() - 1)});
      case Tree::kBegin: return Add({BytePattern::Node::kBegin, next, 0});
      case Tree::kEnd: return Add({BytePattern::Node::kEnd, next, 0});
      case Tree::kWord: return Add({BytePattern::Node::kWord, next, tree.min});
      case Tree::kConcat:
        for (auto it = tree.subs.rbegin(); it != tree.subs.rend(); ++it) next = Compile(*it, next);
        return next;
      case Tree::kAlt: {
        std::int32_t first = Compile(tree.subs.back(), next);
        for (std::size_t i = tree.subs.size() - 1; i-- > 0;) {
          const std::int32_t branch = Compile(tree.subs[i], next);
          if (branch < 0 || first < 0) return -1;
          first = Add({BytePattern::Node::kSplit, branch, first});
        }
        return first;
      }
      case Tree::kRepeat: {
        const Tree& sub = tree.subs[0];
        // A part that adds no node matches only the empty text, however often it is
        // repeated; compiling it min times at every level of nesting would never end.
        if (AddsNoNode(sub)) return next;
        std::int32_t tail = next;
        if (tree.max < 0) {
          // A loop: the split's first branch is the body, which leads back to it.
          tail = Add({BytePattern::Node::kSplit, -1, next});
          if (tail < 0) return -1;
          const std::int32_t body = Compile(sub, tail);
          if (body < 0) return -1;
          nodes_[static_cast<std::size_t>(tail)].next = body;
        } else {
          for (int i = tree.min; i < tree.max && tail >= 0; ++i) {
            const std::int32_t body = Compile(sub, tail);
            if (body < 0) return -1;
            tail = Add({BytePattern::Node::kSplit, body, next});
          }
        }
        for (int i = 0; i < tree.min && tail >= 0; ++i) tail = Compile(sub, tail);
        return tail;
      }
    }
    return -1;
  }

  static bool AddsNoNode(const Tree& tree) {
    switch (tree.kind) {
      case Tree::kEmpty: return true;
      case Tree::kConcat: return std::all_of(tree.subs.begin(), tree.subs.end(), AddsNoNode);
      case Tree::kAlt: return tree.subs.size() == 1 && AddsNoNode(tree.subs[0]);
      case Tree::kRepeat: return tree.max == 0 || (tree.min == tree.max && AddsNoNode(tree.subs[0]));
      default: return false;
    }
  }

  std::int32_t Add(BytePattern::Node node) {
    if (nodes_.size() >= kMaxNodes) return -1;
    nodes_.push_back(node);
    return static_cast<std::int32_t>(nodes_.size() - 1);
  }

 private:
  std::vector<BytePattern::Node>& nodes_;
  std::vector<std::bitset<256>>& sets_;
};

}  // namespace

bool BytePattern::Add(std::string_view pattern, PatternError* error) {
  Tree tree;
  if (!Parser(pattern).Parse(&tree, error)) return false;
  const std::size_t nodes = nodes_.size(), sets = sets_.size();
  Compiler compiler(nodes_, sets_);
  const std::int32_t start = compiler.Compile(tree, compiler.Add({Node::kMatch, 0, 0}));
  if (start < 0) {
    nodes_.resize(nodes);
    sets_.resize(sets);
    *error = {0, PatternFault::kTooLarge};
    return false;
  }
  std::size_t cost = (nodes_.size() + 63) / 64;
  for (std::size_t i = 0; i < nodes_.size(); ++i) cost += Chained(i) ? 0 : 2;
  if (cost > kMaxStepCost) {
    nodes_.resize(nodes);
    sets_.resize(sets);
    *error = {0, PatternFault::kTooSlow};
    return false;
  }
  starts_.push_back(start);
  for (std::size_t i = nodes; i < nodes_.size(); ++i) has_word_nodes_ |= nodes_[i].kind == Node::kWord;
  return true;
}

}  // namespace gorvane
