#include "cleaner/output_rules.h"

namespace gorvane {

void OutputRules::FlushSpaces(Last next, Byte first, OutBuffer& out) {
  const std::uint64_t n = pending_spaces_;
  pending_spaces_ = 0;
  std::uint64_t keep = n;
  if (extra_) {
    keep = (last_ == Last::kLineEnd || last_ == Last::kComma || next == Last::kComma) ? 0 : 1;
    // The indentation of a continued line only matters where the bytes on both
    // sides of the splice could form one token.
    if (last_ == Last::kSplice && (byte_class::kNeverJoins[splice_left_] || byte_class::kNeverJoins[first])) keep = 0;
  }
  if (directive_.InHeaderName()) keep = n;  // a header name's blanks are its own
  if (blank_ && next == Last::kLineEnd) keep = 0;
  // A backslash right before a line end would splice the lines.
  if (keep == 0 && last_ == Last::kCode && last_backslash_) keep = 1;
  // A blank behind the name in "#define NAME" tells an object-like macro.
  if (directive_.open()) {
    if (keep == 0 && directive_.at() == DirectiveLine::At::kName && next != Last::kLineEnd) keep = 1;
    directive_.Blank();
  }
  if (keep != n) changed_ = true;
  if (keep != 0) {
    last_cr_ = false;
    prev_byte_ = last_byte_;
    last_byte_ = ' ';
  }
  static constexpr char kSpaces[] = "                                                                ";
  while (keep > 0) {
    const std::size_t k = keep < sizeof(kSpaces) - 1 ? static_cast<std::size_t>(keep) : sizeof(kSpaces) - 1;
    out.Write(kSpaces, k);
    keep -= k;
  }
}

}  // namespace gorvane
