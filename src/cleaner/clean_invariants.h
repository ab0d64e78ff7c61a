// For tests and the fuzz target: what must hold for any text. The result is never
// longer (with kept lines, at most twice as long, as splices take the place of a
// removed comment's line ends), is the same whatever the chunk size and through CleanText, is stable under
// a second cleaning, keeps the C token stream (comments count as blanks) and the
// directive lines, and holds no comment that the options remove.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cleaner/clean_in_chunks.h"
#include "cleaner/clean_text.h"
#include "cleaner/kept_comments.h"
#include "cleaner/reference_tokenizer.h"

namespace gorvane::test_support {

// Printable ASCII as it is, every other byte as \xNN.
inline std::string Shown(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Empty when no comment that the options remove is left in the cleaned text `once`,
// else the first one left. What stays: block comments unless they are removed, one
// left open at the end, with kept licences "/*!" and "//!" comments and the leading
// ones, a comment behind a backslash (removed, it would leave the backslash before a
// line end), and a line comment whose line ends in a backslash and blanks, a splice
// to some compilers only. Comments that markers or patterns keep by their text stay too.
inline std::string LeftComment(std::string_view once, const CleanOptions& options, const DbcsTable* dbcs) {
  Tokenizer reader(once, dbcs);
  reader.Run();
  const std::shared_ptr<const KeptComments> by_text = KeptComments::For(options);
  for (const Comment& c : reader.comments()) {
    const std::string_view text = once.substr(c.start, c.end - c.start);
    if (c.block && (!options.m_bBlockComments || !c.closed)) continue;
    // An opener split by more line splices than the cleaner reads at once is kept.
    if (c.opener_splices > 4) continue;
    const bool bang = c.body < once.size() && once[c.body] == '!';
    if (options.m_bKeepLicense && (c.leading || bang)) continue;
    if (by_text) {
      CommentKeeper keeper(by_text);
      keeper.Begin();
      const auto* body = reinterpret_cast<const unsigned char*>(once.data()) + c.body;
      const std::size_t size = c.end - c.body;
      if (c.block) {
        keeper.Block(body, size);
        if (keeper.BlockKept()) continue;
      } else {
        keeper.Line(body, size);
        if (keeper.LineKept()) continue;
      }
    }
    std::size_t k = c.start;
    while (k > 0 && (once[k - 1] == ' ' || once[k - 1] == '\t')) --k;
    if (k > 0 && once[k - 1] == '\\') continue;
    if (!c.block) {
      std::size_t e = c.end;
      while (e > c.start && (once[e - 1] == ' ' || once[e - 1] == '\t' || once[e - 1] == '\f' || once[e - 1] == '\v'))
        --e;
      if (e < c.end && once[e - 1] == '\\') continue;
    }
    return "a comment is left: \"" + Shown(text) + "\" in \"" + Shown(once) + "\"";
  }
  return {};
}

// Empty when every invariant holds for `text`, else what broke. `codepage` is the
// ANSI code page for text that is no UTF-8; `chunks` are the piece sizes to feed.
inline std::string BrokenInvariant(std::string_view text, const CleanOptions& options, unsigned codepage,
                                   std::initializer_list<std::size_t> chunks) {
  const DbcsTable* dbcs = DetectEncoding(text) == TextEncoding::kUtf8 ? nullptr : DbcsTableFor(codepage);
  const std::string once = CleanInChunks(text, options, dbcs, text.size() + 1);
  if (once.size() > (options.m_bKeepLines ? 2 * text.size() + 1 : text.size()))
    return "the cleaned text is longer: \"" + Shown(once) + "\"";
  if (CleanText(text, options, codepage) != once) return "CleanText differs from the streaming cleaner";
  for (std::size_t chunk : chunks) {
    if (CleanInChunks(text, options, dbcs, chunk) != once)
      return "chunks of " + std::to_string(chunk) + " differ from the whole text";
  }
  if (CleanInChunks(once, options, dbcs, once.size() + 1) != once)
    return "a second cleaning changes \"" + Shown(once) + "\"";
  Tokenizer read_before(text, dbcs), read_after(once, dbcs);
  const std::vector<Token> before = read_before.Run(), after = read_after.Run();
  for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
    const Token none{"(none)", -2};
    const Token& b = i < before.size() ? before[i] : none;
    const Token& a = i < after.size() ? after[i] : none;
    if (!(a == b)) {
      return "token " + std::to_string(i) + ": \"" + Shown(b.text) + "\" in directive " + std::to_string(b.directive) +
             " became \"" + Shown(a.text) + "\" in directive " + std::to_string(a.directive) + "; cleaned text \"" +
             Shown(once) + "\"";
    }
  }
  if (std::string left = LeftComment(once, options, dbcs); !left.empty()) return left;
  if (options.m_bKeepLines) {
    // Kept lines: the same number of lines, and every token on the line it was on. A
    // token spanning lines (through splices, or a raw string) counts on its first line.
    const std::vector<std::size_t> ends = {text.size()}, once_ends = {once.size()};
    if (LinesOf(text, ends) != LinesOf(once, once_ends)) return "the line count changed: \"" + Shown(once) + "\"";
    const std::vector<int> lines = LinesOf(text, read_before.starts()), now = LinesOf(once, read_after.starts());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] != now[i]) {
        return "token " + std::to_string(i) + " \"" + Shown(before[i].text) + "\" moved from line " +
               std::to_string(lines[i]) + " to " + std::to_string(now[i]) + "; cleaned text \"" + Shown(once) + "\"";
      }
    }
  }
  return {};
}

}  // namespace gorvane::test_support
