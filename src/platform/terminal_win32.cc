#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <string>

#include "platform/terminal.h"
#include "platform/wide_path.h"

namespace gorvane::platform {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != FALSE;
}

// Whether the console on this handle reads terminal sequences (colours, the erasing of
// a line): Windows 10 and later do once asked; older consoles would print them.
bool TakesSequences(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}

HANDLE StreamHandle(std::FILE* stream) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))); }

// A console shows UTF-16. Bytes that are no UTF-8 (escaped before they get here, but a
// cleaned text's may not be) show as U+FFFD rather than stopping the text.
std::wstring ConsoleUnits(std::string_view text) {
  try {
    return WideFromWtf8(text);
  } catch (...) {
  }
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring units(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), units.data(), n);
  return units;
}

}  // namespace

void PrepareStandardStreams() {
  // The cleaned text and the diff are bytes: a CR before each LF would change them.
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
}

bool StdinIsTerminal() { return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)); }
bool StdoutIsTerminal() { return TakesSequences(STD_OUTPUT_HANDLE); }
bool StderrIsTerminal() { return TakesSequences(STD_ERROR_HANDLE); }

std::size_t StderrColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns > 0) return static_cast<std::size_t>(columns);
  }
  return 80;
}

bool WriteText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = StreamHandle(stream);
  if (!IsConsole(handle)) return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  std::fflush(stream);
  const std::wstring units = ConsoleUnits(text);
  // Some consoles refuse large writes; pieces of 8 KiB units always go.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < units.size();) {
    std::size_t n = std::min(kPiece, units.size() - at);
    if (n < units.size() - at && IS_HIGH_SURROGATE(units[at + n - 1])) --n;  // keep a pair together
    DWORD written = 0;
    if (!::WriteConsoleW(handle, units.data() + at, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
      return false;
    }
    at += written;
  }
  return true;
}

}  // namespace gorvane::platform
