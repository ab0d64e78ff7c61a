#include <windows.h>

#include <string>

#include "platform/stop_signals.h"
#include "platform/wide_path.h"

namespace gorvane::platform {

// Ctrl-C, Ctrl-Break and the console's closing are told as SIGINT is on POSIX, so that
// scripts read the same exit code (130) on both systems.
const int kInterruptSignal = 2;
const int kBrokenPipeSignal = 13;

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};
// The text a second request ends with: as the console takes it, and as bytes for
// whatever else stderr is. Made before any handler can run, and never freed.
const std::wstring* g_stopped_units = nullptr;
const std::string* g_stopped_bytes = nullptr;

void SayStoppedAtOnce() {
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, written = 0;
  if (::GetConsoleMode(err, &mode)) {
    ::WriteConsoleW(err, g_stopped_units->data(), static_cast<DWORD>(g_stopped_units->size()), &written, nullptr);
  } else {
    ::WriteFile(err, g_stopped_bytes->data(), static_cast<DWORD>(g_stopped_bytes->size()), &written, nullptr);
  }
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnControl(DWORD event) {
  int expected = 0;
  if (g_signal.compare_exchange_strong(expected, kInterruptSignal)) {
    g_stop.store(true);
    // The system ends the process as soon as the handler of a closing console
    // returns: holding it back gives the run its few seconds to remove its temporaries.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) ::Sleep(INFINITE);
    return TRUE;
  }
  // A second request from a person: end now, without the C library's exit, whose
  // locks a thread still working may hold.
  SayStoppedAtOnce();
  ::TerminateProcess(::GetCurrentProcess(), 128 + kInterruptSignal);
  return TRUE;
}

}  // namespace

void InstallStopHandlers(const char* stopped_at_once) {
  const std::string text = std::string("\n") + stopped_at_once + "\n";
  g_stopped_bytes = new std::string(text);
  try {
    g_stopped_units = new std::wstring(WideFromWtf8(text));
  } catch (...) {
    g_stopped_units = new std::wstring(L"\n");
  }
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

const std::atomic<bool>* StopFlag() { return &g_stop; }
int StopSignal() { return g_signal.load(); }
// A console tells no resize to a program that does not read its input events, so the
// width is asked each time the progress line is drawn.
bool TakeResized() { return true; }

}  // namespace gorvane::platform
