// The files of a tree being copied that have other names (hard links): each is
// written once, and its other names become links to that copy, as `cp -a` makes them.
#pragma once

#include <compare>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "rewrite/source_file.h"

namespace gorvane {

// Shared by the threads of one copy.
class LinkedCopies {
 public:
  // Writes `target` through `write` where it is the first name of the file `original`
  // to come; a later name waits until that copy is in place, becomes a link to it and
  // answers the same report. Names that are cleaned and names copied as they are never
  // share a copy (`cleaned`). When the first copy fails, the next name writes its own.
  FileReport Copy(const platform::FileStamp& original, bool cleaned, const std::string& target,
                  platform::FileSystem& files, const std::function<FileReport()>& write);

 private:
  struct Key {
    std::uint64_t device;
    std::uint64_t inode;
    bool cleaned;
    auto operator<=>(const Key&) const = default;
  };
  struct Written {
    std::string target;
    FileReport report;
    bool done = false;         // in place
    std::uint64_t others = 0;  // names still to come, at most
  };

  std::mutex mu_;
  std::condition_variable done_;
  std::map<Key, Written> files_;
};

// `write()`, or through `linked` where the file has other names.
template <class Write>
FileReport WriteOnce(LinkedCopies* linked, const platform::FileStamp& original, bool cleaned, const std::string& target,
                     platform::FileSystem& files, Write&& write) {
  if (linked == nullptr || original.links < 2) return write();
  return linked->Copy(original, cleaned, target, files, std::forward<Write>(write));
}

}  // namespace gorvane
