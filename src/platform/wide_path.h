// Windows only: the core's paths (WTF-8) as the wide calls take them.
#pragma once

#include <string>
#include <string_view>

namespace gorvane::platform {

std::wstring WideFromWtf8(std::string_view wtf8);  // throws CInvalidArgException
std::string Wtf8FromWide(std::wstring_view wide);

// `path` in the `\\?\` form (`\\?\UNC\` for a share), absolute, with backslashes, so
// that no length limit and no rewriting of names applies: a relative path is taken
// from the current folder (of its drive), "." and ".." are resolved as the system
// resolves them, and names that end in a dot or a blank stay as they are. A path
// that is not WTF-8 fails as a bad path naming `shown_as` (`path` when empty).
std::wstring SystemPath(const std::string& path, const std::string& shown_as = {});

}  // namespace gorvane::platform
