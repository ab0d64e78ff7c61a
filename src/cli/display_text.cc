#include "cli/display_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <utility>
#include <vector>

#include "cleaner/dbcs.h"
#include "platform/charset.h"
#include "platform/terminal.h"

namespace gorvane::cli {
namespace {

enum class Charset { kUtf8, kDoubleByte, kSingleByte };

struct Display {
  Charset charset = Charset::kUtf8;
  std::string codeset = "UTF-8";
  const DbcsTable* double_byte = nullptr;
  std::string ellipsis = "…";  // where a text is cut short
};

Display& Current() {
  static Display display;
  return display;
}

// The double-byte code page whose lead and trail bytes a character set shares.
unsigned DoubleBytePage(const std::string& codeset) {
  static const std::pair<const char*, unsigned> kPages[] = {
      {"GBK", 936},   {"GB2312", 936}, {"GB18030", 936},    {"CP936", 936},     {"EUC-CN", 936},
      {"BIG5", 950},  {"CP950", 950},  {"BIG5-HKSCS", 950}, {"SHIFT_JIS", 932}, {"SJIS", 932},
      {"CP932", 932}, {"EUC-KR", 949}, {"CP949", 949},
  };
  for (const auto& [name, page] : kPages)
    if (codeset == name) return page;
  return 0;
}

// One character: its length in bytes (0 for a byte that starts no valid character)
// and its code point (for a double-byte character, a stand-in that is wide and printable).
struct Char {
  std::size_t size;
  char32_t code;
};

Char Decode(std::string_view s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return {1, c};
  switch (Current().charset) {
    case Charset::kUtf8: break;
    case Charset::kSingleByte: return {1, c};
    case Charset::kDoubleByte: {
      const DbcsTable& table = *Current().double_byte;
      if (table.lead[c] && at + 1 < s.size() && table.trail[b(1)]) return {2, 0x4E00};
      return {0, 0};
    }
  }
  std::size_t n;
  char32_t code, min;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, code = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, code = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, code = c & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (at + n > s.size()) return {0, 0};
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (b(i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {n, code};
}

// C0 and C1 controls and DEL steer a terminal; they are never shown raw.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool IsWide(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
  };
  for (const auto& [lo, hi] : kWide)
    if (c >= lo && c <= hi) return true;
  return false;
}

bool NeedsQuoting(std::string_view s) {
  for (std::size_t at = 0; at < s.size();) {
    const Char ch = Decode(s, at);
    if (ch.size == 0 || IsControl(ch.code)) return true;
    at += ch.size;
  }
  return false;
}

// A byte as a shell's $'…' and C write it.
std::string Escaped(unsigned char c) {
  switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: {
      const char oct[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                          static_cast<char>('0' + (c & 7))};
      return std::string(oct, 4);
    }
  }
}

}  // namespace

std::string ShowIn(const std::string& codeset) {
  Display display;
  if (codeset != "UTF-8" && codeset != "ANSI_X3.4-1968" && !codeset.empty()) {
    display.codeset = codeset;
    const unsigned page = DoubleBytePage(codeset);
    display.double_byte = page ? DbcsTableFor(page) : nullptr;
    display.charset = display.double_byte ? Charset::kDoubleByte : Charset::kSingleByte;
  }
  Current() = display;
  Current().ellipsis = Shown("…", "...");
  return Current().codeset;
}

std::string Shown(std::string_view utf8, std::string_view fallback) {
  if (Current().charset == Charset::kUtf8) return std::string(utf8);
  std::string out;
  if (!platform::Utf8ToCharset(Current().codeset, utf8, &out)) return std::string(fallback);
  return out;
}

namespace {

// QuoteName's text, and in `*column` (when given) the column at which it shows the
// character that starts at byte `mark` of `name` (past its end: the closing quote).
std::string Quote(std::string_view name, std::size_t mark, std::size_t* column) {
  if (!NeedsQuoting(name)) {
    if (column != nullptr) *column = Columns(name.substr(0, std::min(mark, name.size())));
    return std::string(name);
  }
  std::string out;
  bool in_plain = false;     // inside '…'
  bool in_escape = false;    // inside $'…'
  std::size_t shown_at = 0;  // where `out` shows the byte `mark`
  for (std::size_t at = 0; at < name.size();) {
    const Char ch = Decode(name, at);
    const std::size_t n = ch.size == 0 ? 1 : ch.size;
    if (ch.size == 0 || IsControl(ch.code)) {
      if (in_plain) out += '\'';
      in_plain = false;
      if (!in_escape) out += "$'";
      in_escape = true;
      if (at <= mark) shown_at = out.size();
      for (std::size_t i = 0; i < n; ++i) out += Escaped(static_cast<unsigned char>(name[at + i]));
    } else {
      if (in_escape) out += '\'';
      in_escape = false;
      if (!in_plain) out += '\'';
      in_plain = true;
      if (at <= mark) shown_at = out.size();
      if (name[at] == '\'') {
        out += "'\\''";
      } else {
        out.append(name.substr(at, n));
      }
    }
    at += n;
  }
  if (mark >= name.size()) shown_at = out.size();
  if (column != nullptr) *column = Columns(std::string_view(out).substr(0, shown_at));
  if (in_plain || in_escape) out += '\'';
  return out;
}

}  // namespace

std::string QuoteName(std::string_view name) { return Quote(name, 0, nullptr); }

std::string QuoteName(std::string_view name, std::size_t mark, std::size_t* column) {
  return Quote(name, mark, column);
}

std::string EscapeText(std::string_view text, std::string_view name) {
  std::string quoted(text);
  if (!name.empty() && NeedsQuoting(name)) {
    const std::string q = QuoteName(name);
    for (std::size_t at = 0; (at = quoted.find(name, at)) != std::string::npos; at += q.size())
      quoted.replace(at, name.size(), q);
  }
  if (!NeedsQuoting(quoted)) return quoted;
  std::string out;
  for (std::size_t at = 0; at < quoted.size();) {
    const Char ch = Decode(quoted, at);
    if (ch.size == 0 || IsControl(ch.code)) {
      const std::size_t n = ch.size == 0 ? 1 : ch.size;
      for (std::size_t i = 0; i < n; ++i) out += Escaped(static_cast<unsigned char>(quoted[at + i]));
      at += n;
    } else {
      out.append(quoted, at, ch.size);
      at += ch.size;
    }
  }
  return out;
}

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Char ch = Decode(text, at);
    columns += ch.size != 0 && IsWide(ch.code) ? 2 : 1;
    at += ch.size == 0 ? 1 : ch.size;
  }
  return columns;
}

std::string FitMiddle(std::string_view text, std::size_t columns) {
  if (Columns(text) <= columns) return std::string(text);
  const std::string& ellipsis = Current().ellipsis;
  const std::size_t ellipsis_columns = Columns(ellipsis);
  if (columns < ellipsis_columns) return {};
  const std::size_t room = columns - ellipsis_columns;
  const std::size_t head_room = room / 3;
  // Characters with their columns, to cut only between them.
  struct Piece {
    std::size_t at, size, width;
  };
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const Char ch = Decode(text, at);
    const std::size_t n = ch.size == 0 ? 1 : ch.size;
    pieces.push_back({at, n, ch.size != 0 && IsWide(ch.code) ? 2u : 1u});
    at += n;
  }
  std::size_t head = 0, used = 0;
  while (head < pieces.size() && used + pieces[head].width <= head_room) used += pieces[head++].width;
  std::size_t tail = pieces.size();
  while (tail > head && used + pieces[tail - 1].width <= room) used += pieces[--tail].width;
  const std::size_t head_end = head == 0 ? 0 : pieces[head - 1].at + pieces[head - 1].size;
  const std::size_t tail_at = tail == pieces.size() ? text.size() : pieces[tail].at;
  return std::string(text.substr(0, head_end)) + ellipsis + std::string(text.substr(tail_at));
}

bool Print(std::FILE* stream, const char* format, ...) {
  char small[512];
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) < sizeof small) return platform::WriteText(stream, std::string_view(small, n));
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.pop_back();
  return platform::WriteText(stream, text);
}

}  // namespace gorvane::cli
