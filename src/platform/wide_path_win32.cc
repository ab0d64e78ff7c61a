#include <windows.h>

#include <vector>

#include "errors/failure.h"
#include "platform/wide_path.h"
#include "platform/wtf8.h"

namespace gorvane::platform {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

[[noreturn]] void ThrowBadPath(long error, const std::string& path) {
  AfxThrowFileException(CFileException::badPath, error, path);
}

// Adds the names of `text` to `names`, "." and ".." resolved by their text as the
// system resolves them, never above the root.
void AddNames(std::wstring_view text, std::vector<std::wstring>* names) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::wstring_view name = text.substr(start, end - start);
    if (name == L"..") {
      if (!names->empty()) names->pop_back();
    } else if (!name.empty() && name != L".") {
      names->emplace_back(name);
    }
    start = end + 1;
  }
}

// An absolute path, "X:\..." or "\\server\share\...", as the `\\?\` form of its
// root and the names below it; false for any other path.
bool SplitAbsolute(std::wstring_view path, std::wstring* root, std::vector<std::wstring>* names) {
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) {
    *root = L"\\\\?\\" + std::wstring(path.substr(0, 2));
    AddNames(path.substr(3), names);
    return true;
  }
  if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
  std::size_t server_end = 2;
  while (server_end < path.size() && !IsSeparator(path[server_end])) ++server_end;
  std::size_t share_end = server_end + 1;
  while (share_end < path.size() && !IsSeparator(path[share_end])) ++share_end;
  if (server_end == 2 || share_end > path.size() || share_end == server_end + 1) return false;
  *root = L"\\\\?\\UNC\\" + std::wstring(path.substr(2, server_end - 2)) + L'\\' +
          std::wstring(path.substr(server_end + 1, share_end - server_end - 1));
  if (share_end < path.size()) AddNames(path.substr(share_end + 1), names);
  return true;
}

// The full path of the start of a relative path ("." or "D:" or "\\") as the system
// gives it; "" when it has none.
std::wstring FullPathOf(const wchar_t* start) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFullPathNameW(start, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

}  // namespace

std::wstring WideFromWtf8(std::string_view wtf8) {
  const std::u16string units = Utf16FromWtf8(wtf8);
  return std::wstring(units.begin(), units.end());
}

std::string Wtf8FromWide(std::wstring_view wide) {
  return Wtf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring SystemPath(const std::string& path, const std::string& shown_as) {
  const std::string& name = shown_as.empty() ? path : shown_as;
  if (!IsWtf8(path)) ThrowBadPath(ERROR_INVALID_NAME, name);
  const std::wstring wide = WideFromWtf8(path);
  if (wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
  if (wide.size() >= 4 && IsSeparator(wide[0]) && IsSeparator(wide[1]) && (wide[2] == L'.' || wide[2] == L'?') &&
      IsSeparator(wide[3])) {
    std::wstring device = wide;  // \\.\pipe\x and the like: no file of a tree
    for (wchar_t& c : device) c = IsSeparator(c) ? L'\\' : c;
    return device;
  }
  // The system's GetFullPathNameW is asked for the start of a relative path alone: on
  // a whole path it would also drop the dots and blanks that end a name, and so lead
  // to another file than the one listed.
  std::wstring root;
  std::vector<std::wstring> names;
  if (!SplitAbsolute(wide, &root, &names)) {
    if (wide.size() >= 2 && IsSeparator(wide[0]) && IsSeparator(wide[1])) ThrowBadPath(ERROR_BAD_PATHNAME, name);
    std::size_t relative = 0;
    std::wstring start = L".";
    if (wide.size() >= 2 && IsLetter(wide[0]) && wide[1] == L':') {
      start = wide.substr(0, 2);  // the current folder of that drive
      relative = 2;
    } else if (!wide.empty() && IsSeparator(wide[0])) {
      start = L"\\";  // the current drive's root
      relative = 1;
    }
    const std::wstring full = FullPathOf(start.c_str());
    if (full.empty()) ThrowBadPath(static_cast<long>(::GetLastError()), name);
    if (full.compare(0, 4, L"\\\\?\\") == 0 || !SplitAbsolute(full, &root, &names)) {
      ThrowBadPath(ERROR_BAD_PATHNAME, name);
    }
    AddNames(std::wstring_view(wide).substr(relative), &names);
  }
  std::wstring out = root + L'\\';
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The longest name any of the system's file systems takes; some that do not say so
    // would answer a longer one as missing.
    if (names[i].size() > 255) ThrowBadPath(ERROR_FILENAME_EXCED_RANGE, name);
    if (i > 0) out += L'\\';
    out += names[i];
  }
  // A path named with a closing separator keeps it: it must be a folder.
  if (!names.empty() && IsSeparator(wide.back())) out += L'\\';
  return out;
}

}  // namespace gorvane::platform
