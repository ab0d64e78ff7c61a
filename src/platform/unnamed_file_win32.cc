#include <windows.h>

#include <atomic>
#include <string>

#include "errors/failure.h"
#include "platform/unnamed_file.h"
#include "platform/wide_path.h"

namespace gorvane::platform {
namespace {

[[noreturn]] void Fail(const std::string& name) {
  const DWORD code = ::GetLastError();
  AfxThrowFileException(CauseFromWin32Error(static_cast<long>(code)), static_cast<long>(code), name);
}

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// In the user's temporary folder, under a name no other process takes (CREATE_NEW
// refuses one that is there), deleted by the system when the last handle goes.
std::intptr_t OpenUnnamed(const std::string& shown) {
  static std::atomic<unsigned> counter{0};
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH) Fail(shown);
  for (int attempt = 0;; ++attempt) {
    const std::wstring name = std::wstring(folder, n) + L"gorvane-held-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter++) + L".tmp";
    const HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<std::intptr_t>(h);
    if (::GetLastError() != ERROR_FILE_EXISTS || attempt == 100) Fail(shown);
  }
}

}  // namespace

TemporaryFolder TemporaryFolderOfUser() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
  return {n == 0 || n > MAX_PATH ? std::string() : Wtf8FromWide(std::wstring_view(folder, n)), "TMP"};
}

UnnamedFile::UnnamedFile(std::string shown_name) : name_(std::move(shown_name)), handle_(OpenUnnamed(name_)) {}

UnnamedFile::~UnnamedFile() { ::CloseHandle(Handle(handle_)); }

void UnnamedFile::Write(const char* p, std::size_t n) {
  // Reads at an offset move the file's position, so each write finds the end itself.
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(Handle(handle_), zero, nullptr, FILE_END)) Fail(name_);
  while (n > 0) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(Handle(handle_), p, want, &written, nullptr)) Fail(name_);
    if (written == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      Fail(name_);
    }
    p += written;
    n -= written;
  }
}

std::size_t UnnamedFile::ReadAt(std::uint64_t at, char* buffer, std::size_t size) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD read = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(Handle(handle_), buffer, want, &read, &where)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    Fail(name_);
  }
  return read;
}

bool UnnamedFile::Empty() {
  LARGE_INTEGER zero{};
  return ::SetFilePointerEx(Handle(handle_), zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(Handle(handle_));
}

}  // namespace gorvane::platform
