// Tests only: presses Ctrl-C in a console for a program, as a person would.
//   press_ctrl_c [--twice] MILLISECONDS PROGRAM [ARG]...
// Starts PROGRAM in a console of its own, sends every process of that console a Ctrl-C
// once MILLISECONDS have passed (with --twice a second one at once), waits for
// PROGRAM to end and exits with its exit code.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// A command line the way CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// Lets the key pass this program by. A named function, as the handler must be
// __stdcall on 32-bit Windows, which a lambda's conversion does not give.
BOOL WINAPI IgnoreCtrl(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  const bool twice = argc > 1 && std::wcscmp(argv[1], L"--twice") == 0;
  if (twice) ++first;
  if (argc < first + 2) return 125;
  const DWORD wait = static_cast<DWORD>(std::wcstoul(argv[first], nullptr, 10));
  std::wstring command;
  for (int i = first + 1; i < argc; ++i) command += (command.empty() ? L"" : L" ") + Quoted(argv[i]);
  // Ctrl-C reaches the processes of one console; the program's standard streams stay
  // those given to this one, which lets the key pass it by.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  // A console of this program's own (taking one sets the standard handles to it, so
  // they are kept first above).
  ::FreeConsole();
  if (!::AllocConsole()) return 124;
  // A handler of its own rather than ignoring the key, which the program started would
  // inherit.
  ::SetConsoleCtrlHandler(IgnoreCtrl, TRUE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return 126;
  }
  if (::WaitForSingleObject(process.hProcess, wait) == WAIT_TIMEOUT) {
    ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    if (twice && ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
      ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 125;
  ::GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
