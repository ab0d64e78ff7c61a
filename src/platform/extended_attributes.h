// A file's or folder's extended attributes, its access control lists among them (Linux
// keeps a POSIX list as the attributes system.posix_acl_access and _default), carried
// over to a copy that is to take its place or stand for it.
#pragma once

#include <string>

#include "platform/file.h"

namespace gorvane::platform {

// Gives `copy` every extended attribute of `original` that it lacks or holds otherwise,
// and takes from it an access list that it got from its folder's default list where
// `original` has none. Call it before the copy's mode is set: the mode then sets the
// list's mask, owner and other entries as the original has them. An attribute the copy
// cannot take fails naming the copy, which must then not stand for the original: a
// missing access list or security label could open it to others, a missing user
// attribute is lost data. Failures to read name the original. Windows: nothing to do,
// as replacing a file keeps its security descriptor.
void CopyExtendedAttributes(const File& original, File& copy);
// The same for a folder and its copy; neither is followed if it is a symbolic link.
void CopyFolderExtendedAttributes(const std::string& folder, const std::string& copy);

}  // namespace gorvane::platform
