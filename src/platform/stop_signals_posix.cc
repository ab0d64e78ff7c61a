#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/stop_signals.h"

namespace gorvane::platform {

const int kInterruptSignal = SIGINT;
const int kBrokenPipeSignal = SIGPIPE;

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};
std::atomic<bool> g_resized{false};
// The text a second request ends with, in storage that lives as long as the process
// (a handler may run while it exits).
char g_stopped_at_once[1024];
std::size_t g_stopped_at_once_size = 0;

void OnStop(int sig) {
  int expected = 0;
  if (g_signal.compare_exchange_strong(expected, sig) || sig == SIGPIPE) {
    g_stop.store(true);
    return;
  }
  // A second request from a person: end now. write() and _exit() are safe here.
  const ssize_t ignored = write(STDERR_FILENO, g_stopped_at_once, g_stopped_at_once_size);
  (void)ignored;
  _exit(128 + sig);
}

void OnResize(int) { g_resized.store(true); }

// Without SA_RESTART for the stops, so that a read waiting on a terminal or a pipe
// returns and sees the stop.
void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallStopHandlers(const char* stopped_at_once) {
  const int n = std::snprintf(g_stopped_at_once, sizeof g_stopped_at_once, "\n%s\n", stopped_at_once);
  g_stopped_at_once_size = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof g_stopped_at_once - 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) Handle(sig, OnStop, 0);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  // A write past the file-size limit (ulimit -f) fails with EFBIG, a failure of that
  // file alone, rather than killing the run with a temporary left behind.
  Handle(SIGXFSZ, SIG_IGN, 0);
}

const std::atomic<bool>* StopFlag() { return &g_stop; }
int StopSignal() { return g_signal.load(); }
bool TakeResized() { return g_resized.exchange(false); }

}  // namespace gorvane::platform
