// What a system's own failure code tells more closely than the failure's cause does.
#pragma once

namespace gorvane::platform {

enum class CloserFailure {
  kNone,
  kPathTooLong,
  kIsFolder,
  kReadOnly,      // a file (or the medium that holds it) that must not be written
  kTooLarge,      // past the process's file-size limit
  kNoAttributes,  // the file system keeps no ACLs or extended attributes that the file has
};

CloserFailure CloserFailureOf(long os_error);

}  // namespace gorvane::platform
