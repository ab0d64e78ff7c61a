#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/prompt_terminal.h"
#include "platform/stop_signals.h"

namespace gorvane::platform {

PromptTerminal::PromptTerminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}

PromptTerminal::~PromptTerminal() {
  if (fd_ >= 0) ::close(fd_);
}

void PromptTerminal::Say(const std::string& text) {
  const int fd = fd_ >= 0 ? fd_ : STDERR_FILENO;
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t k = ::write(fd, text.data() + at, text.size() - at);
    if (k < 0 && errno == EINTR && !StopFlag()->load()) continue;
    if (k <= 0) return;
    at += static_cast<std::size_t>(k);
  }
}

bool PromptTerminal::ReadLine(std::string* line, bool* stopped) {
  const std::atomic<bool>* stop = StopFlag();
  const int fd = fd_ >= 0 ? fd_ : STDIN_FILENO;
  for (char c;;) {
    // A signal that comes between the check and a blocking read would be missed,
    // so the wait is cut into short polls.
    if (stop->load()) {
      *stopped = true;
      return false;
    }
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;  // nothing yet, or a signal
    const ssize_t k = ::read(fd, &c, 1);
    if (k < 0 && errno == EINTR) {
      if (!stop->load()) continue;
      *stopped = true;
      return false;
    }
    if (k <= 0) return false;
    if (c == '\n') return true;
    *line += c;
  }
}

}  // namespace gorvane::platform
