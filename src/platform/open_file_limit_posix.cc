#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <vector>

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

std::size_t OpenFilesInUse() {
  // Every descriptor below the limit is asked at once: poll marks the closed ones
  // POLLNVAL and waits for nothing. Above a limit this high the count no longer
  // matters, and the descriptors past it are not asked.
  constexpr std::size_t kMostAsked = 1 << 16;
  std::vector<pollfd> fds(std::min(OpenFileLimit(), kMostAsked));
  for (std::size_t i = 0; i < fds.size(); ++i) fds[i] = {.fd = static_cast<int>(i), .events = 0, .revents = 0};
  if (::poll(fds.data(), fds.size(), 0) < 0) return 0;
  return static_cast<std::size_t>(
      std::count_if(fds.begin(), fds.end(), [](const pollfd& p) { return (p.revents & POLLNVAL) == 0; }));
}

void RaiseOpenFileLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace gorvane::platform
