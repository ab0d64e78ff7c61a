// Within the platform's POSIX files: a folder opened as every path of file_posix.cc is
// reached, below a confined tree's top through folders that are no links.
#pragma once

#include <string>

namespace gorvane::platform {

// Opens the folder `path` for reading, its last name never followed. Throws
// CFileException naming `path`.
int OpenFolderNoFollow(const std::string& path);

}  // namespace gorvane::platform
