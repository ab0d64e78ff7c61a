#include "cli/confirm.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "cli/display_text.h"
#include "cli/messages.h"
#include "cli/signals.h"

namespace gorvane::cli {
namespace {

// The controlling terminal, or stdin and stderr where there is none to open.
class Terminal {
 public:
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~Terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Say(const std::string& text) {
    const int fd = fd_ >= 0 ? fd_ : STDERR_FILENO;
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t k = ::write(fd, text.data() + at, text.size() - at);
      if (k < 0 && errno == EINTR && !StopFlag()->load()) continue;
      if (k <= 0) return;
      at += static_cast<std::size_t>(k);
    }
  }
  // One line without its line end. False at the end of input, or on a stop.
  bool ReadLine(std::string* line, bool* stopped) {
    const int fd = fd_ >= 0 ? fd_ : STDIN_FILENO;
    for (char c;;) {
      // A signal that comes between the check and a blocking read would be missed,
      // so the wait is cut into short polls.
      if (StopFlag()->load()) {
        *stopped = true;
        return false;
      }
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;  // nothing yet, or a signal
      const ssize_t k = ::read(fd, &c, 1);
      if (k < 0 && errno == EINTR) {
        if (!StopFlag()->load()) continue;
        *stopped = true;
        return false;
      }
      if (k <= 0) return false;
      if (c == '\n') return true;
      *line += c;
    }
  }

 private:
  int fd_;
};

bool Confirms(std::string answer) {
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) answer.pop_back();
  while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
  for (const char* yes : {"y", "Y", "yes", "Yes", "YES"})
    if (answer == yes) return true;
  // Typed in the terminal's character set.
  for (const char* yes : {"确定", "是"})
    if (answer == Shown(yes, "y")) return true;
  return false;
}

}  // namespace

Answer ConfirmFolders(const std::vector<std::string>& folders) {
  Terminal tty;
  std::string question = std::string(Tr(msg::kWarning)) + "\n";
  for (const std::string& folder : folders) question += "  " + QuoteName(folder) + "\n";
  tty.Say(question + Tr(msg::kConfirmPrompt));
  std::string answer;
  bool stopped = false;
  const bool line_ended = tty.ReadLine(&answer, &stopped);
  if (line_ended && Confirms(answer)) return Answer::kYes;
  // After Ctrl-D or Ctrl-C the cursor still stands behind the question.
  tty.Say(std::string(line_ended ? "" : "\n") + Tr(msg::kNothingChanged) + "\n");
  return stopped ? Answer::kStopped : Answer::kNo;
}

}  // namespace gorvane::cli
