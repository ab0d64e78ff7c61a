#include "platform/fs_path.h"

#include "platform/wide_path.h"

namespace gorvane::platform {

std::filesystem::path FsPath(std::string_view path) { return std::filesystem::path(WideFromWtf8(path)); }

std::string PathString(const std::filesystem::path& path) { return Wtf8FromWide(path.native()); }
std::string GenericPathString(const std::filesystem::path& path) { return Wtf8FromWide(path.generic_wstring()); }

}  // namespace gorvane::platform
