// Tests only: this system's own codes for a few failures, as the hooks that stand in
// for the system (g_list_fault_for_testing) must give them.
#pragma once

#ifndef _WIN32
#include <cerrno>
#endif

namespace gorvane::testing {

struct SystemErrorCodes {
  int access_denied;
  int path_too_long;
  int hardware_io;
};

#ifdef _WIN32
// ERROR_ACCESS_DENIED, ERROR_FILENAME_EXCED_RANGE, ERROR_CRC.
inline constexpr SystemErrorCodes kSystemErrors{5, 206, 23};
#else
inline constexpr SystemErrorCodes kSystemErrors{EACCES, ENAMETOOLONG, EIO};
#endif

}  // namespace gorvane::testing
