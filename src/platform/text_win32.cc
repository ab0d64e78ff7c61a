#include <windows.h>

#include "platform/text.h"

#include "errors/string_table.h"

namespace gorvane::platform {
namespace {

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

}  // namespace

void InstallSystemTexts() { SetTextSource({LoadResourceString, SystemMessageText, nullptr}); }

std::string LowerCasePath(const std::string& path, unsigned codepage, const bool* /*lead_bytes*/) {
  std::string out = path;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (::IsDBCSLeadByteEx(codepage, static_cast<BYTE>(out[i]))) {
      // A trail byte may look like A-Z but is half of a character. A lead byte at the
      // end is no character at all: the system would map it to '?'.
      ++i;
    } else {
      ::CharLowerBuffA(&out[i], 1);  // the system's own mapping of single bytes
    }
  }
  return out;
}

std::string UserTextFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return utf8;
  const int n = static_cast<int>(utf8.size());
  const int wide_len = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), wide_len);
  const int len = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(len), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_len, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace gorvane::platform
