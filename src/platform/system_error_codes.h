// Tests only: this system's own codes for a few failures, as the hooks that stand in
// for the system (g_list_fault_for_testing) must give them, and the text of one
// answer in which the systems differ.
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

// A folder to list that does not exist: ENOENT on POSIX; on Windows its listing
// pattern ("folder\*") fails with ERROR_PATH_NOT_FOUND, which tells of a wrong path.
#ifdef _WIN32
// ERROR_ACCESS_DENIED, ERROR_FILENAME_EXCED_RANGE, ERROR_CRC.
inline constexpr SystemErrorCodes kSystemErrors{5, 206, 23};
inline constexpr const char* kMissingFolderText = "%1 包含错误的路径。";
#else
inline constexpr SystemErrorCodes kSystemErrors{EACCES, ENAMETOOLONG, EIO};
inline constexpr const char* kMissingFolderText = "没有找到 %1。";
#endif

}  // namespace gorvane::testing
