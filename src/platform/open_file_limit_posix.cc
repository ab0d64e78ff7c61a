#include <sys/resource.h>

#include <limits>

#include "platform/open_file_limit.h"

namespace gorvane::platform {

std::size_t OpenFileLimit() {
  rlimit limit;
  // Without an answer, the smallest limit any system still ships with.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > std::numeric_limits<std::size_t>::max()) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace gorvane::platform
