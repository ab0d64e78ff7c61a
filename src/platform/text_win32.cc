#include <windows.h>

#include "platform/text.h"

namespace gorvane::platform {

bool LoadResourceString(unsigned id, std::string* text) {
  char buffer[1024];
  int n = ::LoadStringA(::GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
  if (n <= 0) return false;
  text->assign(buffer, static_cast<std::size_t>(n));
  return true;
}

bool SystemMessageText(long code, std::string* text) {
  char buffer[1024];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
  if (n == 0) return false;
  text->assign(buffer, n);
  return true;
}

std::string LowerCasePath(const std::string& path, unsigned codepage) {
  std::string out = path;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (::IsDBCSLeadByteEx(codepage, static_cast<BYTE>(out[i])) && i + 1 < out.size()) {
      ++i;  // a trail byte may look like A-Z but is half of a character
    } else {
      ::CharLowerBuffA(&out[i], 1);  // the system's own mapping of single bytes
    }
  }
  return out;
}

}  // namespace gorvane::platform
