#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/program_arguments.h"
#include "platform/wtf8.h"

namespace gorvane::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    const std::wstring units = wide[i];
    arguments.push_back(Wtf8FromUtf16(std::u16string(units.begin(), units.end())));
  }
  ::LocalFree(wide);
  return arguments;
}

}  // namespace gorvane::platform
