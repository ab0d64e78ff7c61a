#include <windows.h>

#include "platform/failure_codes.h"

namespace gorvane::platform {

// A folder opened as a file answers ERROR_ACCESS_DENIED, which says no more than the
// cause does.
CloserFailure CloserFailureOf(long os_error) {
  switch (os_error) {
    case ERROR_FILENAME_EXCED_RANGE: return CloserFailure::kPathTooLong;
    case ERROR_WRITE_PROTECT: return CloserFailure::kReadOnly;
    default: return CloserFailure::kNone;
  }
}

}  // namespace gorvane::platform
