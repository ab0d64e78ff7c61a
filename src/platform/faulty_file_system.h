// Tests only: the real file system, except for the calls a test tells to fail.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "errors/failure.h"
#include "platform/file_system.h"

namespace gorvane::testing {

class FaultyFileSystem : public platform::RealFileSystem {
 public:
  enum class Op {
    kOpen,
    kCreate,
    kRead,
    kWrite,
    kFlush,
    kReplace,
    kRemove,
    kAttributes,
    kExtendedAttributes,  // as a file system that cannot keep them
    kMakeFolder,
    kLink,
    kHardLink,
    kCount
  };
  // Which calls fail: `name` is the file the call's failure would name, `n` counts the
  // calls of the operation from 1 (a flush is one call for all its files).
  using When = std::function<bool(const std::string& name, unsigned n)>;

  // From now on `op` fails with `cause` whenever `when` says so, and ever after on a
  // file that it once failed on, as a lasting fault does.
  void Fail(Op op, int cause, When when) {
    std::lock_guard lock(mu_);
    rules_[static_cast<int>(op)] = Rule{cause, std::move(when), 0, {}};
  }
  // Called before every call with its operation and the file it names, before any
  // fault: a test changes the tree there, as another process could at that moment.
  void Before(std::function<void(Op op, const std::string& name)> hook) {
    std::lock_guard lock(mu_);
    before_ = std::move(hook);
  }
  // The files whose calls failed, by any operation.
  std::set<std::string> failed() const {
    std::lock_guard lock(mu_);
    return failed_;
  }

  platform::File OpenExclusive(const std::string& path) override {
    Check(Op::kOpen, {path});
    return RealFileSystem::OpenExclusive(path);
  }
  platform::File CreateTemporary(const std::string& path, const std::string& shown_as) override {
    Check(Op::kCreate, {shown_as});
    return RealFileSystem::CreateTemporary(path, shown_as);
  }
  platform::File OpenRead(const std::string& path) override {
    Check(Op::kOpen, {path});
    return RealFileSystem::OpenRead(path);
  }
  std::size_t Read(platform::File& file, char* buffer, std::size_t size) override {
    Check(Op::kRead, {file.name()});
    return RealFileSystem::Read(file, buffer, size);
  }
  void Write(platform::File& file, const char* data, std::size_t size) override {
    Check(Op::kWrite, {file.name()});
    RealFileSystem::Write(file, data, size);
  }
  void Flush(const std::vector<platform::File*>& files) override {
    std::vector<std::string> names;
    for (const platform::File* file : files) names.push_back(file->name());
    Check(Op::kFlush, names);
    RealFileSystem::Flush(files);
  }
  void Replace(platform::File& temporary, const std::string& target, const std::string& aside) override {
    Check(Op::kReplace, {target});
    RealFileSystem::Replace(temporary, target, aside);
  }
  bool PlaceNew(platform::File& temporary, const std::string& target) override {
    Check(Op::kReplace, {target});
    return RealFileSystem::PlaceNew(temporary, target);
  }
  void Remove(const std::string& path) override {
    Check(Op::kRemove, {path});
    RealFileSystem::Remove(path);
  }
  void RemoveTemporary(platform::File& temporary) override {
    Check(Op::kRemove, {temporary.path()});
    RealFileSystem::RemoveTemporary(temporary);
  }
  void CopyModeAndTime(platform::File& copy, const platform::FileStamp& original) override {
    Check(Op::kAttributes, {copy.name()});
    RealFileSystem::CopyModeAndTime(copy, original);
  }
  void CopyExtendedAttributes(const platform::File& original, platform::File& copy) override {
    Check(Op::kExtendedAttributes, {copy.name()});
    RealFileSystem::CopyExtendedAttributes(original, copy);
  }
  void CopyFolderExtendedAttributes(const std::string& folder, const std::string& copy) override {
    Check(Op::kExtendedAttributes, {copy});
    RealFileSystem::CopyFolderExtendedAttributes(folder, copy);
  }
  void CopyData(platform::File& original, platform::File& copy) override {
    Check(Op::kRead, {original.name()});
    Check(Op::kWrite, {copy.name()});
    RealFileSystem::CopyData(original, copy);
  }
  void MakeFolder(const std::string& path) override {
    Check(Op::kMakeFolder, {path});
    RealFileSystem::MakeFolder(path);
  }
  void SetFolderModeAndTime(const std::string& path, const platform::FileStamp& original) override {
    Check(Op::kAttributes, {path});
    RealFileSystem::SetFolderModeAndTime(path, original);
  }
  void CopyLink(const std::string& link, const std::string& temp, const std::string& target) override {
    Check(Op::kLink, {target});
    RealFileSystem::CopyLink(link, temp, target);
  }
  void LinkFile(const std::string& existing, const std::string& temp, const std::string& target) override {
    Check(Op::kHardLink, {target});
    RealFileSystem::LinkFile(existing, temp, target);
  }

 private:
  struct Rule {
    int cause = 0;  // 0: never fails
    When when;
    unsigned calls = 0;
    std::set<std::string> hit;
  };

  // Throws for the first of `names` that the operation's rule hits.
  void Check(Op op, const std::vector<std::string>& names) {
    std::unique_lock lock(mu_);
    if (before_ && !names.empty()) {
      const auto hook = before_;
      lock.unlock();
      hook(op, names.front());
      lock.lock();
    }
    Rule& rule = rules_[static_cast<int>(op)];
    const unsigned n = ++rule.calls;
    if (rule.cause == 0) return;
    for (const std::string& name : names) {
      if (rule.hit.count(name) == 0 && !rule.when(name, n)) continue;
      rule.hit.insert(name);
      failed_.insert(name);
      throw CFileException(rule.cause, -1, name);
    }
  }

  mutable std::mutex mu_;
  std::function<void(Op, const std::string&)> before_;
  Rule rules_[static_cast<int>(Op::kCount)];
  std::set<std::string> failed_;
};

}  // namespace gorvane::testing
