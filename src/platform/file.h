// Files, folders and code pages: everything the core asks of the operating system.
// Failures of file operations throw CFileException with the cause mapped from the
// system's own error code and the file's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gorvane::platform {

class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes; a failing close in a destructor is not thrown

  // Opens an existing file for reading and writing, shared with no one: share mode 0
  // on Windows, an exclusive advisory lock on POSIX. A file without owner-write
  // permission (or the read-only attribute) fails with cause 5, also for root.
  static File OpenExclusive(const std::string& path);
  // Creates a new file that must not exist yet, readable and writable by its owner.
  static File CreateNew(const std::string& path);

  std::uint64_t Size() const;
  // Reads up to `size` bytes at the current position; 0 at the end.
  std::size_t Read(char* buffer, std::size_t size);
  // Writes all bytes or throws (cause 13 when the system stored fewer).
  void Write(const char* data, std::size_t size);
  void Seek(std::uint64_t offset);
  // Gives this file the permission bits (and the owner, where allowed) of `original`.
  void CopyAttributesFrom(const File& original);
  // Forces the written data of these open files to disk: one sync for each file
  // system that holds them where the platform can, else one for each file.
  static void SyncAll(const std::vector<File*>& files);
  void Close();

  bool is_open() const;
  const std::string& name() const { return name_; }

 private:
  File(std::string name, std::intptr_t handle) : name_(std::move(name)), handle_(handle) {}

  std::string name_;
  std::intptr_t handle_ = -1;
};

// The path whose bytes a cleaner must rewrite: a symbolic link's final target, any
// other path as it is.
std::string ResolveForRewrite(const std::string& path);
// Replaces `target` by `source` atomically, keeping `target`'s attributes.
void ReplaceFileAtomically(const std::string& source, const std::string& target);
// Removes a file; reports success, never throws.
bool RemoveFile(const std::string& path);

struct DirEntry {
  enum Kind {
    kFile,    // a regular file
    kFolder,
    kLink,    // a symbolic link; on Windows a symbolic link or junction
    kOther,   // a FIFO, socket or device
  };
  std::string name;
  Kind kind = kFile;
};

// Lists one folder in the platform's order, without "." and "..". A folder that
// cannot be listed, wholly or from some entry on, throws CFileException with the
// folder's name.
class DirReader {
 public:
  DirReader() = default;
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;
  ~DirReader();
  // Without `follow_link`, a folder that has become a symbolic link since it was
  // listed is refused (POSIX; Windows lists it).
  void Open(const std::string& folder, bool follow_link = true);
  // False at the end of the folder.
  bool Next(DirEntry* entry);
  void Close();

 private:
  std::string folder_;
  void* handle_ = nullptr;
  DirEntry first_;
  bool has_first_ = false;
};

// A file's or folder's identity on its device, so that a walk can tell when two
// paths (links) lead to one.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};
// What `path` leads to, links followed: its kind (never kLink) and identity. False
// when it leads nowhere.
bool GetFileInfo(const std::string& path, DirEntry::Kind* kind, FileId* id);

// The path separator this platform writes ('/' or '\\').
char PathSeparator();
// Whether the byte ends a folder path already ('/' on POSIX; '\\' or '/' on Windows).
bool IsPathSeparator(char c);

// The system's ANSI code page (936 where the system has none).
unsigned SystemAnsiCodePage();

// Tests only: when set, File::Write asks it first; a nonzero result is taken as
// the system's error code of a failed write.
inline int (*g_write_fault_for_testing)(const std::string& file_name) = nullptr;
// Tests only: when set, DirReader asks it before opening a folder and before each
// further entry; a nonzero result is taken as the system's error code of a failed listing.
inline int (*g_list_fault_for_testing)(const std::string& folder) = nullptr;

}  // namespace gorvane::platform
