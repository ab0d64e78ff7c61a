#include <windows.h>

#include "platform/failure_codes.h"

namespace gorvane::platform {

// A folder opened as a file answers ERROR_ACCESS_DENIED, which says no more than the
// cause does.
CloserFailure CloserFailureOf(long os_error) {
  return os_error == ERROR_FILENAME_EXCED_RANGE ? CloserFailure::kPathTooLong : CloserFailure::kNone;
}

}  // namespace gorvane::platform
