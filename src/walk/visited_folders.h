// The folders one walk has entered, so that links never make it enter one twice;
// and, where it follows links, the files it has handed on, so that none is cleaned twice.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/file.h"

namespace gorvane {

// An open-addressing set of file identities: 16 bytes a slot, because a tree of
// millions of folders must still fit the walk's memory budget.
class VisitedFolders {
 public:
  // False when `id` was in the set already.
  bool Insert(const platform::FileId& id);
  std::size_t size() const { return size_; }

 private:
  void Grow();
  std::vector<platform::FileId> slots_;  // {0, 0} marks a free slot
  std::size_t size_ = 0;
  bool has_zero_ = false;  // {0, 0} itself, kept aside
};

}  // namespace gorvane
