#include <cerrno>

#include "platform/failure_codes.h"

namespace gorvane::platform {

CloserFailure CloserFailureOf(long os_error) {
  switch (os_error) {
    case ENAMETOOLONG: return CloserFailure::kPathTooLong;
    case EISDIR: return CloserFailure::kIsFolder;
    case EROFS: return CloserFailure::kReadOnly;
    case EFBIG: return CloserFailure::kTooLarge;
    case ENOTSUP: return CloserFailure::kNoAttributes;
    default: return CloserFailure::kNone;
  }
}

}  // namespace gorvane::platform
