// Double-byte stepping for ANSI code pages.
#pragma once

#include <cstdint>
#include <span>

namespace gorvane {

// Which bytes open a double-byte character and which may follow one.
struct DbcsTable {
  bool lead[256];
  bool trail[256];
};

// The table for a double-byte ANSI code page (932, 936, 949, 950), or nullptr for a
// single-byte one, where every byte is a character of its own.
const DbcsTable* DbcsTableFor(unsigned codepage);

// The code pages whose text is read correctly, in ascending order: the double-byte
// ones above and the single-byte Windows ANSI code pages. Any other number could
// be a double-byte code page whose trail bytes would be misread.
std::span<const unsigned> SupportedCodePages();
bool IsSupportedCodePage(unsigned codepage);

}  // namespace gorvane
