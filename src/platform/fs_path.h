// std::filesystem paths of the core's path strings, which on Windows are WTF-8
// (wtf8.h), a form the standard library's own conversions neither read nor give back.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gorvane::platform {

std::filesystem::path FsPath(std::string_view path);
std::string PathString(const std::filesystem::path& path);
// With '/' between names, as patches and URLs write paths.
std::string GenericPathString(const std::filesystem::path& path);

}  // namespace gorvane::platform
