#include <windows.h>

#include "platform/prompt_terminal.h"
#include "platform/stop_signals.h"
#include "platform/wide_path.h"

namespace gorvane::platform {
namespace {

HANDLE OpenConsole(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace

PromptTerminal::PromptTerminal() : in_(OpenConsole(L"CONIN$")), out_(OpenConsole(L"CONOUT$")) {}

PromptTerminal::~PromptTerminal() {
  if (in_ != INVALID_HANDLE_VALUE) ::CloseHandle(in_);
  if (out_ != INVALID_HANDLE_VALUE) ::CloseHandle(out_);
}

void PromptTerminal::Say(const std::string& text) {
  const HANDLE out = out_ != INVALID_HANDLE_VALUE ? out_ : ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (IsConsole(out)) {
    std::wstring units;
    try {
      units = WideFromWtf8(text);
    } catch (...) {
      units.assign(text.begin(), text.end());  // escaped before it gets here; never lost
    }
    ::WriteConsoleW(out, units.data(), static_cast<DWORD>(units.size()), &written, nullptr);
  } else {
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

bool PromptTerminal::ReadLine(std::string* line, bool* stopped) {
  const HANDLE in = in_ != INVALID_HANDLE_VALUE ? in_ : ::GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(in)) {
    // Ctrl-C ends a console read at once (the handler sets the stop before it returns).
    std::wstring units;
    for (;;) {
      wchar_t buffer[256];
      DWORD n = 0;
      const BOOL read = ::ReadConsoleW(in, buffer, 256, &n, nullptr);
      if (StopFlag()->load()) {
        *stopped = true;
        return false;
      }
      if (!read || n == 0) return false;
      units.append(buffer, buffer + n);
      const std::size_t end = units.find(L'\n');
      if (end != std::wstring::npos) {
        units.resize(end);
        break;
      }
    }
    // Ctrl-Z then Enter is the console's end of input.
    if (units.find(L'\x1a') != std::wstring::npos) return false;
    *line = Wtf8FromWide(units);
    return true;
  }
  for (char c;;) {
    if (StopFlag()->load()) {
      *stopped = true;
      return false;
    }
    DWORD n = 0;
    if (!::ReadFile(in, &c, 1, &n, nullptr) || n == 0) return false;
    if (c == '\n') return true;
    *line += c;
  }
}

}  // namespace gorvane::platform
