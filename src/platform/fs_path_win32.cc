#include "platform/fs_path.h"

#include "platform/wtf8.h"

namespace gorvane::platform {

std::filesystem::path FsPath(std::string_view path) {
  const std::u16string units = Utf16FromWtf8(path);
  return std::filesystem::path(std::wstring(units.begin(), units.end()));
}

namespace {

std::string FromUnits(const std::wstring& units) { return Wtf8FromUtf16(std::u16string(units.begin(), units.end())); }

}  // namespace

std::string PathString(const std::filesystem::path& path) { return FromUnits(path.native()); }
std::string GenericPathString(const std::filesystem::path& path) { return FromUnits(path.generic_wstring()); }

}  // namespace gorvane::platform
