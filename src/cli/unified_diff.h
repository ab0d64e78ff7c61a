// A unified diff of two texts, line by line, as `patch -p1` and `git apply` read it.
// Bytes pass through as they are (CR LF, GBK, UTF-8); a last line without a line
// end is marked so that applying gives it back without one.
#pragma once

#include <string>
#include <string_view>

namespace gorvane::cli {

struct DiffStyle {
  bool colour = false;  // terminal colours, as git's
  unsigned context = 3;
};

// The hunks of `before` → `after` under the headers git writes for NAME (`diff --git`,
// `--- a/NAME`, `+++ b/NAME`, with git's quoting); empty when the texts are equal.
// `deleted` writes the removal of the whole file.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after, bool deleted = false,
                        const DiffStyle& style = {});

}  // namespace gorvane::cli
