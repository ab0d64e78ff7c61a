#include "platform/fs_path.h"

namespace gorvane::platform {

std::filesystem::path FsPath(std::string_view path) { return std::filesystem::path(path); }
std::string PathString(const std::filesystem::path& path) { return path.string(); }
std::string GenericPathString(const std::filesystem::path& path) { return path.generic_string(); }

}  // namespace gorvane::platform
