// What the walk does with one file it meets, decided from its name alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cleaner/clean_options.h"

namespace gorvane {

enum class FileAction {
  kLeave,
  kClean,
  kDelete,          // a .bak or .rar file while archives are deleted
  kStaleTemporary,  // a cleaner temporary; removed unless a cleaning in this run owns it
};

// A file's name lower-cased as the suffix tests see it, stepping over double-byte
// characters of `ansi_codepage`.
std::string LowerCaseName(std::string_view name, unsigned ansi_codepage);

// `name` is the entry's name as the platform gave it (no folder). Suffixes are
// matched on its lower-cased form in `ansi_codepage`, so case never matters.
// `extra_suffixes` (lower-case, each with its dot) are cleaned besides the built-in ones.
FileAction DecideFile(std::string_view name, const CleanOptions& options, unsigned ansi_codepage,
                      std::span<const std::string> extra_suffixes = {});

}  // namespace gorvane
