#include "cli/unified_diff.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace gorvane::cli {
namespace {

// Lines with their line ends ("\n", "\r\n"); the last may have none.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

// Above this many differing lines between the common head and tail, the shortest
// edit is not searched for: the middle is written as one removal and one insertion,
// which applies as well. The search keeps about kMaxEdits² positions (8 MB).
constexpr std::ptrdiff_t kMaxEdits = 1024;

enum class Op : char { kSame = ' ', kRemove = '-', kAdd = '+' };

// Lines by number: equal lines, and only they, have equal numbers, so that the search
// compares numbers and every line is hashed once, not once for each side it is looked
// up in.
using LineId = std::uint32_t;

struct NumberedLines {
  std::vector<LineId> a, b;
  std::vector<std::uint8_t> sides;  // by number: 1 where a holds the line, 2 where b does, 3 both
};

// A line's hash, eight bytes at a step: lines are short, and a general hash spends more
// on setting up than on them.
std::uint64_t HashLine(std::string_view line) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = line.size() * kMul;
  const char* p = line.data();
  std::size_t n = line.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (std::rotl(h, 5) ^ word) * kMul;
  }
  if (n > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    h = (std::rotl(h, 5) ^ word) * kMul;
  }
  return h ^ (h >> 29);
}

NumberedLines Number(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  // A slot holds a number and the upper half of its line's hash, so that most slots
  // that are not the line are passed over without reading it.
  struct Slot {
    LineId id;
    std::uint32_t check;
  };
  constexpr LineId kFree = std::numeric_limits<LineId>::max();
  std::size_t capacity = 16;
  while (capacity < 2 * (a.size() + b.size())) capacity *= 2;
  const std::size_t mask = capacity - 1;
  std::vector<Slot> slots(capacity, Slot{kFree, 0});
  std::vector<std::string_view> text;  // by number
  text.reserve(a.size() + b.size());
  NumberedLines out;
  out.sides.reserve(a.size() + b.size());
  const auto number = [&](std::string_view line, std::uint8_t side) {
    const std::uint64_t hash = HashLine(line);
    const auto check = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots[at];
      if (slot.id == kFree) {
        slot = Slot{static_cast<LineId>(text.size()), check};
        text.push_back(line);
        out.sides.push_back(side);
        return slot.id;
      }
      if (slot.check == check && text[slot.id] == line) {
        out.sides[slot.id] |= side;
        return slot.id;
      }
    }
  };
  out.a.reserve(a.size());
  out.b.reserve(b.size());
  for (const std::string_view line : a) out.a.push_back(number(line, 1));
  for (const std::string_view line : b) out.b.push_back(number(line, 2));
  return out;
}

// Myers' greedy shortest edit script from a to b; false
// when it needs more than kMaxEdits.
bool Myers(const std::vector<LineId>& a, const std::vector<LineId>& b, std::vector<Op>* ops) {
  const std::ptrdiff_t n = a.size(), m = b.size();
  const std::ptrdiff_t max = std::min(n + m, kMaxEdits);
  const std::ptrdiff_t off = max + 1;
  std::vector<std::ptrdiff_t> v(2 * max + 3, 0);
  // Round d's furthest reaches as they were before it, for diagonals -d-1 … d+1:
  // all that walking back reads.
  // All rounds in one vector: round d (2d + 3 entries) starts at d² + 2d, the sum of the sizes before it.
  // It grows to megabytes for a file whose every line changes: kept from one file to the
  // next, it is neither copied as it grows nor faulted in afresh each time.
  static thread_local std::vector<std::ptrdiff_t> trace;
  trace.clear();
  for (std::ptrdiff_t d = 0; d <= max; ++d) {
    trace.insert(trace.end(), v.begin() + off - d - 1, v.begin() + off + d + 2);
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1] : v[off + k - 1] + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && a[x] == b[y]) ++x, ++y;
      v[off + k] = x;
      if (x >= n && y >= m) {
        // Walk the trace back from (n, m).
        std::vector<Op> rev;
        std::ptrdiff_t cx = n, cy = m;
        for (std::ptrdiff_t e = d; e > 0; --e) {
          const std::ptrdiff_t* pv = trace.data() + e * e + 3 * e + 1;  // pv[k] for k in -e-1 … e+1
          const std::ptrdiff_t ck = cx - cy;
          const bool down = ck == -e || (ck != e && pv[ck - 1] < pv[ck + 1]);
          const std::ptrdiff_t pk = down ? ck + 1 : ck - 1;
          const std::ptrdiff_t px = pv[pk], py = px - pk;
          while (cx > (down ? px : px + 1) && cy > (down ? py + 1 : py)) rev.push_back(Op::kSame), --cx, --cy;
          rev.push_back(down ? Op::kAdd : Op::kRemove);
          cx = px;
          cy = py;
        }
        while (cx > 0 && cy > 0) rev.push_back(Op::kSame), --cx, --cy;
        ops->assign(rev.rbegin(), rev.rend());
        return true;
      }
    }
  }
  return false;
}

// The shortest script from a to b. A line found on one side only is removed or added
// whatever the script, so the search runs over the lines both sides hold; cleaning
// changes most lines it touches into lines found nowhere else, which leaves the search
// little or nothing to do.
std::vector<Op> MiddleScript(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  const NumberedLines lines = Number(a, b);
  std::vector<std::size_t> keep_a, keep_b;  // the positions of the lines both sides hold
  std::vector<LineId> sa, sb;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lines.sides[lines.a[i]] != 3) continue;
    keep_a.push_back(i);
    sa.push_back(lines.a[i]);
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (lines.sides[lines.b[i]] != 3) continue;
    keep_b.push_back(i);
    sb.push_back(lines.b[i]);
  }
  std::vector<Op> shared;
  if (!Myers(sa, sb, &shared)) {
    shared.assign(sa.size(), Op::kRemove);
    shared.insert(shared.end(), sb.size(), Op::kAdd);
  }
  // The lines of one side only go in before the shared line that follows them.
  std::vector<Op> ops;
  ops.reserve(a.size() + b.size());
  std::size_t i = 0, j = 0, x = 0, y = 0;
  const auto remove_to = [&](std::size_t end) {
    ops.insert(ops.end(), end - i, Op::kRemove);
    i = end;
  };
  const auto add_to = [&](std::size_t end) {
    ops.insert(ops.end(), end - j, Op::kAdd);
    j = end;
  };
  for (const Op op : shared) {
    if (op != Op::kAdd) remove_to(keep_a[x]);
    if (op != Op::kRemove) add_to(keep_b[y]);
    ops.push_back(op);
    if (op != Op::kAdd) ++i, ++x;
    if (op != Op::kRemove) ++j, ++y;
  }
  remove_to(a.size());
  add_to(b.size());
  return ops;
}

// The script for the whole texts: common head and tail kept, the middle searched.
std::vector<Op> EditScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::span<const std::string_view> ma(a.data() + head, a.size() - head - tail),
      mb(b.data() + head, b.size() - head - tail);
  const std::vector<Op> middle = MiddleScript(ma, mb);
  std::vector<Op> ops;
  ops.reserve(head + middle.size() + tail);
  ops.assign(head, Op::kSame);
  ops.insert(ops.end(), middle.begin(), middle.end());
  ops.insert(ops.end(), tail, Op::kSame);
  return ops;
}

std::string Range(std::size_t start, std::size_t count) {
  // A range of no lines names the line before it.
  std::string text = std::to_string(count == 0 ? start : start + 1);
  if (count != 1) {
    text += ',';
    text += std::to_string(count);
  }
  return text;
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

  // `tail` follows the colour's end, as git writes it.
  void Meta(const std::string& line, std::string_view tail = {}) { Coloured("\033[1m", std::nullopt, line, tail); }
  void HunkHead(const std::string& line) { Coloured("\033[36m", std::nullopt, line); }
  void Line(Op op, std::string_view line) {
    const bool ends = !line.empty() && line.back() == '\n';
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
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = deleted ? std::vector<std::string_view>() : SplitLines(after);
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

  const std::vector<Op> ops = EditScript(a, b);
  const std::size_t context = style.context;
  std::size_t i = 0;
  // Where each op sits in the two texts.
  std::vector<std::size_t> at_a(ops.size() + 1), at_b(ops.size() + 1);
  for (std::size_t k = 0, x = 0, y = 0; k <= ops.size(); ++k) {
    at_a[k] = x;
    at_b[k] = y;
    if (k < ops.size()) {
      if (ops[k] != Op::kAdd) ++x;
      if (ops[k] != Op::kRemove) ++y;
    }
  }
  while (i < ops.size()) {
    if (ops[i] == Op::kSame) {
      ++i;
      continue;
    }
    // A hunk: from `context` lines before this change to `context` lines after the
    // last change that is at most 2 × context same lines from the one before it.
    const std::size_t begin = i > context ? i - context : 0;
    std::size_t end = i;
    for (std::size_t same = 0; end < ops.size(); ++end) {
      same = ops[end] == Op::kSame ? same + 1 : 0;
      if (same > 2 * context) break;
    }
    std::size_t last = end;  // behind the hunk's last change
    while (last > begin && ops[last - 1] == Op::kSame) --last;
    end = std::min(ops.size(), last + context);
    out.HunkHead("@@ -" + Range(at_a[begin], at_a[end] - at_a[begin]) + " +" +
                 Range(at_b[begin], at_b[end] - at_b[begin]) + " @@");
    for (std::size_t k = begin; k < end; ++k) {
      out.Line(ops[k], ops[k] == Op::kAdd ? b[at_b[k]] : a[at_a[k]]);
    }
    i = end;
  }
  return out.Take();
}

}  // namespace gorvane::cli
