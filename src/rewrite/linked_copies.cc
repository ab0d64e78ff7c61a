#include "rewrite/linked_copies.h"

#include "rewrite/temp_name.h"

namespace gorvane {

FileReport LinkedCopies::Copy(const platform::FileStamp& original, bool cleaned, const std::string& target,
                              platform::FileSystem& files, const std::function<FileReport()>& write) {
  const Key key{original.device, original.inode, cleaned};
  std::unique_lock lock(mu_);
  for (auto it = files_.find(key); it != files_.end(); it = files_.find(key)) {
    Written& first = it->second;
    if (!first.done) {
      // The first name's copy is under way on another thread, which waits for nothing.
      done_.wait(lock);
      continue;
    }
    const std::string existing = first.target;
    const FileReport report = first.report;
    if (--first.others == 0) files_.erase(it);
    lock.unlock();
    files.LinkFile(existing, TempPathFor(target), target);
    return report;
  }
  files_.emplace(key, Written{target, {}, false, original.links - 1});
  lock.unlock();
  FileReport report;
  try {
    report = write();
  } catch (...) {
    lock.lock();
    files_.erase(key);
    done_.notify_all();
    throw;
  }
  lock.lock();
  Written& first = files_.at(key);
  first.report = report;
  first.done = true;
  done_.notify_all();
  return report;
}

}  // namespace gorvane
