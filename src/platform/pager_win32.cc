#include <cerrno>
#include <cstdio>

#include "platform/pager.h"
#include "platform/wide_path.h"

namespace gorvane::platform {

const char* DefaultPager() { return ""; }

// $PAGER runs through cmd.exe, as a command line of the user's.
bool StartPager(const std::string& command, PagerProcess* pager, int* error) {
  std::wstring units;
  try {
    units = WideFromWtf8(command);
  } catch (...) {
    *error = EINVAL;
    return false;
  }
  std::fflush(stdout);
  std::FILE* input = ::_wpopen(units.c_str(), L"wb");
  if (!input) {
    *error = errno ? errno : ENOENT;
    return false;
  }
  pager->input = input;
  return true;
}

void EndPager(PagerProcess* pager) {
  ::_pclose(pager->input);
  pager->input = nullptr;
}

}  // namespace gorvane::platform
