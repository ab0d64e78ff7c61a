#include "cli/unified_diff.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gorvane::cli {
namespace {

// Words are read eight bytes at a time, the first byte lowest.
static_assert(std::endian::native == std::endian::little);

std::uint64_t Load(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// How many bytes the texts start with alike.
std::size_t CommonHead(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t differ = Load(a.data() + i) ^ Load(b.data() + i);
    if (differ != 0) return i + std::countr_zero(differ) / 8;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// How many bytes, up to `limit`, the texts end with alike.
std::size_t CommonTail(std::string_view a, std::string_view b, std::size_t limit) {
  const char* end_a = a.data() + a.size();
  const char* end_b = b.data() + b.size();
  std::size_t i = 0;
  for (; i + 8 <= limit; i += 8) {
    const std::uint64_t differ = Load(end_a - i - 8) ^ Load(end_b - i - 8);
    if (differ != 0) return i + std::countl_zero(differ) / 8;
  }
  while (i < limit && end_a[-1 - static_cast<std::ptrdiff_t>(i)] == end_b[-1 - static_cast<std::ptrdiff_t>(i)]) ++i;
  return i;
}

// The end of the line that starts at `start`: behind its '\n', or the text's end.
std::size_t LineAfter(std::string_view text, std::size_t start) {
  const std::size_t end = text.find('\n', start);
  return end == std::string_view::npos ? text.size() : end + 1;
}

// The start of the line that ends just before `end`, which is a line's start.
std::size_t LineBefore(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && text[start - 1] != '\n') --start;
  return start;
}

// Lines with their line ends ("\n", "\r\n"); the last may have none.
void SplitLines(std::string_view text, std::vector<std::string_view>* lines) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = LineAfter(text, at);
    lines->push_back(text.substr(at, end - at));
    at = end;
  }
}

// Where the first '\n' is among the 16 bytes at `p`, or 16 for none.
unsigned FirstNewline(const char* p) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
  return static_cast<unsigned>(std::countr_zero(found | 0x10000u));
#else
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (unsigned half = 0; half < 16; half += 8) {
    const std::uint64_t x = Load(p + half) ^ ('\n' * kOnes);
    // The lowest byte marked is the first '\n'; the marks above it may be false.
    const std::uint64_t marks = (x - kOnes) & ~x & kHighs;
    if (marks != 0) return half + static_cast<unsigned>(std::countr_zero(marks)) / 8;
  }
  return 16;
#endif
}

// Lines as SplitLines gives them, each with a hash of its bytes, in one pass that
// reads sixteen bytes at a step, hashed in two lanes: a line's end is found in the
// bytes that are hashed. Past the end of a line, or of the text, a step's bytes count
// as zeros.
void SplitHashedLines(std::string_view text, std::vector<std::string_view>* lines, std::vector<std::uint64_t>* hashes) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull, kMul2 = 0xC2B2AE3D27D4EB4Full;
  constexpr std::uint64_t kAll = ~std::uint64_t{0};
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* const start = p;
    std::uint64_t h1 = 0, h2 = 0;
    std::uint64_t w1, w2;
    std::size_t take;  // the bytes of the line's last step, 1 … 16
    for (;;) {
      const auto left = static_cast<std::size_t>(end - p);
      if (left > 16) {
        const unsigned newline = FirstNewline(p);
        w1 = Load(p);
        w2 = Load(p + 8);
        if (newline < 16) {
          take = newline + 1;
          break;
        }
        h1 = (std::rotl(h1, 5) ^ w1) * kMul;
        h2 = (std::rotl(h2, 5) ^ w2) * kMul2;
        p += 16;
        continue;
      }
      char last[16] = {};
      std::memcpy(last, p, left);
      const unsigned newline = FirstNewline(last);
      w1 = Load(last);
      w2 = Load(last + 8);
      take = newline < 16 ? newline + 1 : left;
      break;
    }
    w1 &= kAll >> (8 * (8 - std::min<std::size_t>(take, 8)));
    w2 = take > 8 ? w2 & (kAll >> (8 * (16 - take))) : 0;
    h1 = (std::rotl(h1, 5) ^ w1) * kMul;
    h2 = (std::rotl(h2, 5) ^ w2) * kMul2;
    p += take;
    const auto size = static_cast<std::size_t>(p - start);
    lines->emplace_back(start, size);
    std::uint64_t h = (h1 ^ std::rotl(h2, 31) ^ size) * kMul;
    hashes->push_back(h ^ (h >> 29));
  }
}

// Above this many differing lines between the common head and tail, the shortest
// edit is not searched for: the middle is written as one removal and one insertion,
// which applies as well. The search keeps about kMaxEdits² / 2 positions (4 MB).
constexpr std::ptrdiff_t kMaxEdits = 1024;

enum class Op : char { kSame = ' ', kRemove = '-', kAdd = '+' };

// Lines by number: equal lines, and only they, have equal numbers, so that the search
// compares numbers and every line is hashed once, not once for each side it is looked
// up in.
using LineId = std::uint32_t;

// One side of the changed middle: its lines, their hashes and numbers.
struct Side {
  std::vector<std::string_view> lines;
  std::vector<std::uint64_t> hashes;
  std::vector<LineId> ids;
  void Clear() {
    lines.clear();
    hashes.clear();
    ids.clear();
  }
};

// What one diff works in, kept by each thread from one file to the next, so that a
// file's vectors are neither grown nor faulted in afresh.
// Slots for about 32,000 lines: what a thread's vectors hold for them is under 4 MB.
constexpr std::size_t kKeptSlots = std::size_t{1} << 16;

struct Workspace {
  Side a, b;
  struct Slot {
    LineId id;
    std::uint32_t check;  // the upper half of the line's hash
  };
  std::vector<Slot> slots;
  std::vector<std::string_view> text;  // by number
  std::vector<std::uint8_t> sides;     // by number: 1 where a holds the line, 2 where b does, 3 both
  std::vector<std::size_t> keep_a, keep_b;
  std::vector<LineId> shared_a, shared_b;
  std::vector<Op> shared, rev, ops;
  std::vector<std::ptrdiff_t> v, trace;
  std::vector<std::string_view> context_a, context_b;
};

void Number(Workspace& w) {
  // A slot holds a number and the upper half of its line's hash, so that most slots
  // that are not the line are passed over without reading it.
  constexpr LineId kFree = std::numeric_limits<LineId>::max();
  const std::size_t lines = w.a.lines.size() + w.b.lines.size();
  std::size_t capacity = 16;
  while (capacity < 2 * lines) capacity *= 2;
  const std::size_t mask = capacity - 1;
  w.slots.assign(capacity, Workspace::Slot{kFree, 0});
  w.text.clear();
  w.sides.clear();
  const auto number = [&](Side& side, std::uint8_t bit) {
    side.ids.resize(side.lines.size());
    for (std::size_t i = 0; i < side.lines.size(); ++i) {
      const std::string_view line = side.lines[i];
      const std::uint64_t hash = side.hashes[i];
      const auto check = static_cast<std::uint32_t>(hash >> 32);
      for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        Workspace::Slot& slot = w.slots[at];
        if (slot.id == kFree) {
          slot = Workspace::Slot{static_cast<LineId>(w.text.size()), check};
          w.text.push_back(line);
          w.sides.push_back(bit);
          side.ids[i] = slot.id;
          break;
        }
        if (slot.check == check && w.text[slot.id] == line) {
          w.sides[slot.id] |= bit;
          side.ids[i] = slot.id;
          break;
        }
      }
    }
  };
  number(w.a, 1);
  number(w.b, 2);
}

// Myers' greedy search for the shortest edit script from a to b, given that it needs
// at most `limit` edits: each round d keeps to the diagonals from which (n, m), on
// diagonal n - m, can still be reached within the limit (|k - (n - m)| <= limit - d).
// What a round finds there hangs only on what the round before found on the same
// diagonals, so it is what the search over every diagonal finds, which the walk back
// from (n, m) reads, and the search ends on the same round: the first whose reach on
// n - m is (n, m), the number of edits needed. The script goes into `ops`; false when
// more than `limit` edits are needed.
bool BoundedMyers(Workspace& w, const LineId* a, std::ptrdiff_t n, const LineId* b, std::ptrdiff_t m,
                  std::ptrdiff_t limit, std::vector<Op>* ops) {
  if (w.v.size() < static_cast<std::size_t>(2 * limit + 3)) w.v.resize(2 * limit + 3);
  std::ptrdiff_t* const v = w.v.data() + limit + 1;  // v[k] for k in -limit-1 … limit+1
  // Each round reads only what the round before wrote, but for the first.
  v[1] = 0;
  const std::ptrdiff_t end_diagonal = n - m;
  // Each round's furthest reaches, by diagonal (k = -d, -d + 2, … d): round d's start
  // at d(d + 1) / 2. Walking back from round e reads round e - 1's. The vector only
  // grows, from one file to the next.
  std::vector<std::ptrdiff_t>& trace = w.trace;
  for (std::ptrdiff_t d = 0; d <= limit; ++d) {
    const auto round_start = static_cast<std::size_t>(d * (d + 1) / 2);
    if (trace.size() < round_start + d + 1) trace.resize(std::max(2 * trace.size(), round_start + d + 1));
    std::ptrdiff_t* const reach = trace.data() + round_start;
    // The diagonals of this round's parity within reach of the end.
    std::ptrdiff_t low = std::max(-d, end_diagonal - (limit - d));
    std::ptrdiff_t high = std::min(d, end_diagonal + (limit - d));
    low += (low + d) & 1;
    high -= (high + d) & 1;
    for (std::ptrdiff_t k = low; k <= high; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && v[k - 1] < v[k + 1])) ? v[k + 1] : v[k - 1] + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[k] = x;
      reach[(k + d) / 2] = x;
      if (x < n || y < m) continue;
      // Walk the trace back from (n, m), writing the script from its end.
      std::vector<Op>& rev = w.rev;
      if (rev.size() < static_cast<std::size_t>(n + m)) rev.resize(n + m);
      Op* const script_end = rev.data() + (n + m);
      Op* out = script_end;
      std::ptrdiff_t cx = n, cy = m;
      for (std::ptrdiff_t e = d; e > 0; --e) {
        const std::ptrdiff_t* round = trace.data() + (e - 1) * e / 2;
        const auto reached = [&](std::ptrdiff_t diagonal) { return round[(diagonal + e - 1) / 2]; };
        const std::ptrdiff_t ck = cx - cy;
        const bool down = ck == -e || (ck != e && reached(ck - 1) < reached(ck + 1));
        const std::ptrdiff_t pk = down ? ck + 1 : ck - 1;
        const std::ptrdiff_t px = reached(pk), py = px - pk;
        while (cx > (down ? px : px + 1) && cy > (down ? py + 1 : py)) *--out = Op::kSame, --cx, --cy;
        *--out = down ? Op::kAdd : Op::kRemove;
        cx = px;
        cy = py;
      }
      while (cx > 0 && cy > 0) *--out = Op::kSame, --cx, --cy;
      ops->assign(out, script_end);
      return true;
    }
  }
  return false;
}

// The shortest edit script from a to b into `ops`; false when it needs more than
// kMaxEdits. It needs at least |n - m| edits, and often (lines only added, or only
// removed) just that many: the bounded search is tried with that limit first, then
// with the limit's excess over it doubled each time, which costs far less than
// searching every diagonal when the script is long.
bool Myers(Workspace& w, const std::vector<LineId>& a_ids, const std::vector<LineId>& b_ids, std::vector<Op>* ops) {
  const std::ptrdiff_t n = a_ids.size(), m = b_ids.size();
  const std::ptrdiff_t max = std::min(n + m, kMaxEdits);
  const std::ptrdiff_t least = n > m ? n - m : m - n;
  for (std::ptrdiff_t excess = 1; least + excess < max; excess *= 2) {
    if (BoundedMyers(w, a_ids.data(), n, b_ids.data(), m, least + excess, ops)) return true;
  }
  return BoundedMyers(w, a_ids.data(), n, b_ids.data(), m, max, ops);
}

// The shortest script from the middle's a to its b, appended to w.ops. A line found
// on one side only is removed or added whatever the script, so the search runs over
// the lines both sides hold; cleaning changes most lines it touches into lines found
// nowhere else, which leaves the search little or nothing to do.
void MiddleScript(Workspace& w) {
  std::vector<Op>& ops = w.ops;
  const std::size_t na = w.a.lines.size(), nb = w.b.lines.size();
  if (na == 0 || nb == 0) {
    // Nothing to share: no line need be hashed.
    ops.insert(ops.end(), na, Op::kRemove);
    ops.insert(ops.end(), nb, Op::kAdd);
    return;
  }
  Number(w);
  // The positions and numbers of the lines both sides hold.
  const auto keep = [&w](const Side& side, std::vector<std::size_t>* at, std::vector<LineId>* ids) {
    at->resize(side.ids.size());
    ids->resize(side.ids.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < side.ids.size(); ++i) {
      const LineId id = side.ids[i];
      (*at)[kept] = i;
      (*ids)[kept] = id;
      kept += w.sides[id] == 3;
    }
    at->resize(kept);
    ids->resize(kept);
  };
  keep(w.a, &w.keep_a, &w.shared_a);
  keep(w.b, &w.keep_b, &w.shared_b);
  std::vector<Op>& shared = w.shared;
  shared.clear();
  if (!Myers(w, w.shared_a, w.shared_b, &shared)) {
    shared.assign(w.shared_a.size(), Op::kRemove);
    shared.insert(shared.end(), w.shared_b.size(), Op::kAdd);
  }
  // The lines of one side only go in before the shared line that follows them.
  const std::size_t start = ops.size();
  ops.resize(start + na + nb);
  Op* out = ops.data() + start;
  std::size_t i = 0, j = 0, x = 0, y = 0;
  const auto remove_to = [&](std::size_t end) {
    out = std::fill_n(out, end - i, Op::kRemove);
    i = end;
  };
  const auto add_to = [&](std::size_t end) {
    out = std::fill_n(out, end - j, Op::kAdd);
    j = end;
  };
  for (const Op op : shared) {
    if (op != Op::kAdd) remove_to(w.keep_a[x]);
    if (op != Op::kRemove) add_to(w.keep_b[y]);
    *out++ = op;
    if (op != Op::kAdd) ++i, ++x;
    if (op != Op::kRemove) ++j, ++y;
  }
  remove_to(na);
  add_to(nb);
  ops.resize(static_cast<std::size_t>(out - ops.data()));
}

// Writes a hunk's range of `count` lines from line `start` (0-based) at `out`.
char* Range(char* out, std::size_t start, std::size_t count) {
  // A range of no lines names the line before it.
  out = std::to_chars(out, out + 20, count == 0 ? start : start + 1).ptr;
  if (count != 1) {
    *out++ = ',';
    out = std::to_chars(out, out + 20, count).ptr;
  }
  return out;
}

// A name as git writes it in a diff's headers: in double quotes, with C escapes, when
// it holds a control byte, '"', '\\' or any byte from 0x80 on (git's default
// core.quotePath), so that no name can end a header line early or break it up.
std::string QuotedName(std::string_view name) {
  const auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
  if (std::all_of(name.begin(), name.end(), plain)) return std::string(name);
  std::string out = "\"";
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (plain(c)) {
      out += ch;
      continue;
    }
    out += '\\';
    switch (c) {
      case '\a': out += 'a'; break;
      case '\b': out += 'b'; break;
      case '\t': out += 't'; break;
      case '\n': out += 'n'; break;
      case '\v': out += 'v'; break;
      case '\f': out += 'f'; break;
      case '\r': out += 'r'; break;
      case '"':
      case '\\': out += ch; break;
      default:
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    }
  }
  return out + '"';
}

class Writer {
 public:
  explicit Writer(const DiffStyle& style) : style_(style) {}

  void Reserve(std::size_t bytes) { out_.reserve(bytes); }
  // `tail` follows the colour's end, as git writes it.
  void Meta(const std::string& line, std::string_view tail = {}) { Coloured("\033[1m", std::nullopt, line, tail); }
  void HunkHead(std::string_view line) { Coloured("\033[36m", std::nullopt, line); }
  void Line(Op op, std::string_view line) {
    const bool ends = !line.empty() && line.back() == '\n';
    if (!style_.colour && ends) {
      // The line's own end ends the diff's line.
      out_ += static_cast<char>(op);
      out_.append(line);
      return;
    }
    Coloured(op == Op::kRemove ? "\033[31m"
             : op == Op::kAdd  ? "\033[32m"
                               : nullptr,
             static_cast<char>(op), line.substr(0, line.size() - (ends ? 1 : 0)));
    if (!ends) out_ += "\\ No newline at end of file\n";
  }
  std::string Take() { return std::move(out_); }

 private:
  // `mark` (a line's +, - or blank) goes before `line`, inside the colour.
  void Coloured(const char* colour, std::optional<char> mark, std::string_view line, std::string_view tail = {}) {
    const bool coloured = style_.colour && colour;
    if (coloured) out_ += colour;
    if (mark) out_ += *mark;
    out_.append(line);
    if (coloured) out_ += "\033[m";
    out_.append(tail);
    out_ += '\n';
  }
  const DiffStyle& style_;
  std::string out_;
};

}  // namespace

std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after, bool deleted,
                        const DiffStyle& style) {
  if (!deleted && before == after) return {};
  if (deleted) after = {};
  Writer out(style);
  const std::string a_name = QuotedName("a/" + std::string(name)), b_name = QuotedName("b/" + std::string(name));
  out.Meta("diff --git " + a_name + " " + b_name);
  if (deleted) out.Meta("deleted file mode 100644");
  if (deleted && before.empty()) {
    // No hunk can say that an empty file goes; git's name for the empty text does,
    // and GNU patch reads it too.
    out.Meta("index e69de29..0000000");
    return out.Take();
  }
  // GNU patch ends a name that is not quoted at its first blank unless a tab follows it.
  const std::string_view tab = name.find(' ') != std::string_view::npos ? "\t" : "";
  out.Meta("--- " + a_name, tab);
  if (deleted) {
    out.Meta("+++ /dev/null");
  } else {
    out.Meta("+++ " + b_name, tab);
  }

  // Only the changed middle is split into lines: the lines the texts start and end
  // with alike are found by comparing bytes, and of them only those that stand as
  // context are read. The common head is the lines wholly within the bytes alike at
  // the start; the common tail is the lines wholly within the bytes alike at the end
  // behind the head that start a line in both texts.
  const std::size_t context = style.context;
  std::size_t head_end = CommonHead(before, after);
  while (head_end > 0 && before[head_end - 1] != '\n') --head_end;
  const std::size_t alike_end = CommonTail(before, after, std::min(before.size(), after.size()) - head_end);
  const std::size_t tail_a0 = before.size() - alike_end, tail_b0 = after.size() - alike_end;
  const bool starts_a = tail_a0 == head_end || before[tail_a0 - 1] == '\n';
  const bool starts_b = tail_b0 == head_end || after[tail_b0 - 1] == '\n';
  const std::size_t tail_a = starts_a && starts_b ? tail_a0 : LineAfter(before, tail_a0);
  const std::size_t tail_b = tail_b0 + (tail_a - tail_a0);

  static thread_local Workspace w;
  // A thread keeps its vectors from one file to the next, but not those a large file
  // grew, which would stay with each of up to a thousand workers until the run ends.
  struct Trim {
    Workspace& w;
    ~Trim() {
      if (w.slots.capacity() > kKeptSlots) w = Workspace{};
    }
  } trim{w};
  std::vector<std::string_view>& head_context = w.context_a;
  std::vector<std::string_view>& tail_context = w.context_b;
  head_context.clear();
  tail_context.clear();
  std::size_t context_start = head_end;
  for (std::size_t shown = 0; shown < context && context_start > 0; ++shown) {
    context_start = LineBefore(before, context_start);
  }
  SplitLines(before.substr(context_start, head_end - context_start), &head_context);
  const std::size_t hc = head_context.size();
  // The number of the first line shown.
  const auto base = static_cast<std::size_t>(std::count(before.begin(), before.begin() + context_start, '\n'));
  std::size_t context_end = tail_a;
  for (std::size_t shown = 0; shown < context && context_end < before.size(); ++shown) {
    context_end = LineAfter(before, context_end);
  }
  SplitLines(before.substr(tail_a, context_end - tail_a), &tail_context);

  w.a.Clear();
  w.b.Clear();
  const std::string_view middle_a = before.substr(head_end, tail_a - head_end),
                         middle_b = after.substr(head_end, tail_b - head_end);
  if (middle_b.empty()) {
    SplitLines(middle_a, &w.a.lines);
  } else if (middle_a.empty()) {
    SplitLines(middle_b, &w.b.lines);
  } else {
    SplitHashedLines(middle_a, &w.a.lines, &w.a.hashes);
    SplitHashedLines(middle_b, &w.b.lines, &w.b.hashes);
  }
  std::vector<Op>& ops = w.ops;
  ops.assign(hc, Op::kSame);
  MiddleScript(w);
  ops.insert(ops.end(), tail_context.size(), Op::kSame);

  // Every line shown once, with its mark, and some room for the hunks' heads.
  out.Reserve(512 + middle_a.size() + middle_b.size() + ops.size() * 2 + 2 * context * 128);
  const auto line_of = [&](const Side& side, std::size_t k) {
    if (k < hc) return head_context[k];
    k -= hc;
    return k < side.lines.size() ? side.lines[k] : tail_context[k - side.lines.size()];
  };
  std::size_t i = 0;
  std::size_t x = 0, y = 0;  // the lines of a and b before ops[i]
  while (i < ops.size()) {
    if (ops[i] == Op::kSame) {
      ++i, ++x, ++y;
      continue;
    }
    // A hunk: from `context` lines before this change to `context` lines after the
    // last change that is at most 2 × context same lines from the one before it.
    // The lines before the change are the same on both sides.
    const std::size_t lead = std::min(i, context);
    const std::size_t begin = i - lead;
    std::size_t end = i;
    for (std::size_t same = 0; end < ops.size(); ++end) {
      same = ops[end] == Op::kSame ? same + 1 : 0;
      if (same > 2 * context) break;
    }
    std::size_t last = end;  // behind the hunk's last change
    while (last > begin && ops[last - 1] == Op::kSame) --last;
    end = std::min(ops.size(), last + context);
    std::size_t count_a = 0, count_b = 0;
    for (std::size_t k = begin; k < end; ++k) {
      count_a += ops[k] != Op::kAdd;
      count_b += ops[k] != Op::kRemove;
    }
    x -= lead;
    y -= lead;
    char head[64] = "@@ -";
    char* end_of_head = Range(head + 4, base + x, count_a);
    *end_of_head++ = ' ';
    *end_of_head++ = '+';
    end_of_head = Range(end_of_head, base + y, count_b);
    std::memcpy(end_of_head, " @@", 3);
    out.HunkHead(std::string_view(head, end_of_head + 3 - head));
    for (std::size_t k = begin; k < end; ++k) {
      if (ops[k] == Op::kAdd) {
        out.Line(Op::kAdd, line_of(w.b, y++));
      } else {
        out.Line(ops[k], line_of(w.a, x++));
        if (ops[k] == Op::kSame) ++y;
      }
    }
    i = end;
  }
  return out.Take();
}

}  // namespace gorvane::cli
