#include "walk/visited_folders.h"

namespace gorvane {
namespace {

std::size_t Hash(const platform::FileId& id) {
  std::uint64_t h = id.inode * 0x9E3779B97F4A7C15ull ^ (id.device + 0x632BE59BD9B4E019ull);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

bool IsFree(const platform::FileId& id) { return id.device == 0 && id.inode == 0; }

}  // namespace

bool VisitedFolders::Insert(const platform::FileId& id) {
  if (IsFree(id)) {
    if (has_zero_) return false;
    has_zero_ = true;
    ++size_;
    return true;
  }
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(id) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == id) return false;
    if (IsFree(slots_[i])) {
      slots_[i] = id;
      ++size_;
      return true;
    }
  }
}

void VisitedFolders::Grow() {
  std::vector<platform::FileId> old(slots_.empty() ? 64 : slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const platform::FileId& id : old) {
    if (IsFree(id)) continue;
    std::size_t i = Hash(id) & mask;
    while (!IsFree(slots_[i])) i = (i + 1) & mask;
    slots_[i] = id;
  }
}

}  // namespace gorvane
