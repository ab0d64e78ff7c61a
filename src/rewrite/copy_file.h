// Writing one entry of a clean copy of a tree. The source is only read; each copy goes
// to a temporary beside its target and is renamed into place once whole, so that a
// run killed at any moment leaves only whole files, and a rerun finds nothing of its
// own that it could mistake for finished.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "rewrite/source_file.h"

namespace gorvane {

// Copies the open file `original` (from its start) to `target`, byte for byte and
// hole for hole, with its extended attributes and the permission bits and modification
// time of its `stamp`.
// Failures name `target`, or the original when it cannot be read.
void CopyOpenFile(platform::File& original, const platform::FileStamp& stamp, const std::string& target,
                  platform::FileSystem& files);

// The same from a path: a file of the tree that is not cleaned. With the settings'
// `linked`, a file with several names is copied once (see LinkedCopies).
void CopyFileInto(const std::string& source, const std::string& target, const CleanSettings& settings);

// Gives the copy `copy` of the open file `original` its extended attributes and access
// lists, then the permission bits and modification time of `stamp`, in that order: the
// mode sets the access list's mask.
void CopyFileAttributes(const platform::File& original, const platform::FileStamp& stamp, platform::File& copy,
                        platform::FileSystem& files);

// Makes `target` a new file that holds `text`, unless something is there already:
// then false, and nothing is written.
bool WriteNewFile(const std::string& target, std::string_view text, platform::FileSystem& files);

// Gives the copy `target` of `folder` the folder's extended attributes and access lists,
// then its permission bits and time, once everything in it is written.
void CopyFolderModeAndTime(const std::string& folder, const std::string& target, platform::FileSystem& files);

// Makes `target` a symbolic link with the same text as the link `link`; never follows either.
void CopyLinkInto(const std::string& link, const std::string& target, const CleanSettings& settings);

}  // namespace gorvane
