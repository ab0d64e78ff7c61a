#include <windows.h>

#include "platform/text.h"

#include "errors/string_table.h"
#include "platform/wide_path.h"
#include "platform/wtf8.h"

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

std::string LowerCasePath(const std::string& path, unsigned /*codepage*/, const bool* /*lead_bytes*/) {
  if (!IsWtf8(path)) {
    // No name the system lists; only its ASCII letters can match a suffix.
    std::string out = path;
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  }
  std::wstring wide = WideFromWtf8(path);
  if (!wide.empty()) ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Wtf8FromWide(wide);
}

namespace {

std::string AnsiFromWide(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = static_cast<int>(wide.size());
  const int len = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(len), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), n, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace

std::string UserTextFromPath(const std::string& path) {
  // Bytes that are no path of the core are no path of the system either: shown as given.
  return IsWtf8(path) ? AnsiFromWide(WideFromWtf8(path)) : path;
}

std::string PathFromUserText(const std::string& text) {
  if (text.empty()) return text;
  const int n = static_cast<int>(text.size());
  const int wide_len = ::MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_len), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), n, wide.data(), wide_len);
  return Wtf8FromWide(wide);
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
