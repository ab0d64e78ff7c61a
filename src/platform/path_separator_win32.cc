#include "platform/path_separator.h"

#include <windows.h>

namespace gorvane::platform {

// The ANSI calls read a path in the ANSI code page, a lead byte with the byte after it.
const LeadBytes* PathLeadBytes() {
  static const LeadBytes table = [] {
    LeadBytes lead{};
    for (unsigned b = 0; b < 256; ++b) lead[b] = ::IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b)) != FALSE;
    return lead;
  }();
  return &table;
}

}  // namespace gorvane::platform
