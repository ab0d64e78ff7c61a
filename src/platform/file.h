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

// Enough of a file's identity and state to tell whether anyone changed or replaced it:
// a save in place changes its size or times, a save by rename its identity.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;  // the file index on Windows
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units
  std::int64_t changed = 0;   // status change (POSIX ctime); on Windows the change time
  std::uint64_t links = 0;    // hard links: names the file has
  std::uint32_t mode = 0;     // permission bits (POSIX); the attributes on Windows
  std::uint32_t owner = 0;    // user and group (POSIX); 0 on Windows
  std::uint32_t group = 0;
  bool operator==(const FileStamp&) const = default;
};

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
  // permission (or the read-only attribute) fails with cause 5, also for root, and the
  // system's code of a read-only medium (EROFS, ERROR_WRITE_PROTECT), which its text
  // tells (CloserFailure::kReadOnly).
  static File OpenExclusive(const std::string& path);
  // Creates a new temporary file that must not exist yet, readable and writable by its
  // owner, and holds it so that RemoveStaleTemporary leaves it alone while it is open:
  // an exclusive advisory lock on POSIX, share mode 0 on Windows. Its failures name
  // `shown_as`, the file that the user knows, rather than the temporary.
  static File CreateTemporary(const std::string& path, const std::string& shown_as);
  // Opens an existing regular file for reading only, shared with everyone. A final
  // symbolic link is not followed (POSIX): a copy reads the file the walk listed.
  static File OpenRead(const std::string& path);

  std::uint64_t Size() const;
  // What the file is now, through the open handle.
  FileStamp Stamp() const;
  // What the file was when it was opened, where the opening looked (POSIX: a system
  // call fewer than Stamp); else what it is now.
  FileStamp StampAtOpen() const;
  // Reads up to `size` bytes at the current position; 0 at the end.
  std::size_t Read(char* buffer, std::size_t size);
  // Writes all bytes or throws (cause 13 when the system stored fewer).
  void Write(const char* data, std::size_t size);
  void Seek(std::uint64_t offset);
  // Gives this file the permission bits (and the owner, where allowed) of `original`.
  void CopyAttributesFrom(const File& original);
  // Gives this file the permission bits (the read-only attribute on Windows) and the
  // modification time of the file `original` was taken from; the owner stays whoever
  // writes the copy.
  void SetModeAndTime(const FileStamp& original);
  // Writes this file's bytes, from its start to its end, to the new empty file `copy`.
  // Holes stay holes, and the file system may share the blocks of the two, where it
  // can (POSIX). Failures to read name this file, failures to write `copy`.
  void CopyDataTo(File& copy);
  // Forces the written data of these open files to disk: one sync for each file
  // system that holds them where the platform can, else one for each file.
  static void SyncAll(const std::vector<File*>& files);
  void Close();

  bool is_open() const;
  const std::string& path() const { return path_; }
  // The name that failures of this file carry.
  const std::string& name() const { return name_; }
  // The descriptor (POSIX) or HANDLE (Windows), for platform code beside this file's.
  std::intptr_t native_handle() const { return handle_; }

 private:
  friend void ReplaceFileAtomically(File& source, const std::string& target, const std::string& aside);
  friend bool PlaceNewFile(File& source, const std::string& target);
  friend void RemoveTemporary(File& temporary);
  File(std::string path, std::string name, std::intptr_t handle)
      : path_(std::move(path)), name_(std::move(name)), handle_(handle) {}

  std::string path_;
  std::string name_;
  std::intptr_t handle_ = -1;
  std::intptr_t folder_ = -1;  // POSIX: the folder a confined temporary was made in
  FileStamp opened_{};         // POSIX: set by each way of opening
};

// The path whose bytes a cleaner must rewrite: a symbolic link's final target, any
// other path as it is.
std::string ResolveForRewrite(const std::string& path);
// The stamp of the file at `path` itself (a final symbolic link is not followed); false
// when there is none.
bool StampOf(const std::string& path, FileStamp* stamp);
// False when the stamp surely is not a symbolic link's, so that ResolveForRewrite would
// give its path as it is.
bool MayBeLink(const FileStamp& stamp);
// Puts the temporary `source` in place of `target` atomically and closes it. The
// temporary stays held until it is in place where the platform allows it (POSIX);
// Windows must close it first, and keeps the original at `aside` (a free name beside
// `target`) while it is replaced, so that a failure part of the way can always put one
// of the two back under `target`. Fails naming `target`.
void ReplaceFileAtomically(File& source, const std::string& target, const std::string& aside);
// Puts the temporary `source` at `target` and closes it, unless something is there
// already: then false, and the temporary stays where it is (open on POSIX).
bool PlaceNewFile(File& source, const std::string& target);
// Closes the temporary and removes it from the folder it was made in, even where that
// folder was moved or swapped for a link since (POSIX). Fails naming its path.
void RemoveTemporary(File& temporary);
// Removes a file (a symbolic link itself, never its target).
void RemoveFile(const std::string& path);
// Makes the folder `path`, open to its owner alone while it is filled (POSIX). One
// that is there already is fine, and gets its owner's rights back; a symbolic link
// there (left by an earlier copy) is replaced, so that nothing is written through it.
void MakeFolder(const std::string& path);
// Gives the folder `path` (never a link) the permission bits and modification time of
// the one `original` was taken from, once its contents are written: its permissions
// may forbid any further writing. The owner stays whoever writes the copy.
void SetFolderModeAndTime(const std::string& path, const FileStamp& original);
// Makes `target` another name of the file `existing`, under the name `temp` first
// and renamed into place, as CopyLink does. Fails naming `target`. Not supported on
// Windows.
void LinkFile(const std::string& existing, const std::string& temp, const std::string& target);
// Makes `target` a symbolic link with the text of the link `link`, under the name
// `temp` first and renamed into place, so that `target` is never half made. Fails
// naming `target` (or `link` when it cannot be read). Not supported on Windows.
void CopyLink(const std::string& link, const std::string& temp, const std::string& target);
// Removes a temporary that no live cleaning holds (see File::CreateTemporary); false
// when it is held, gone or cannot be removed. Never throws.
bool RemoveStaleTemporary(const std::string& path);

// Keeps the path operations above (and DirReader, GetFileInfo) inside a walked tree.
// While one lives, a path below `top` is reached from `top`, held open as the user
// named it, through folders opened one at a time without following a symbolic link,
// and its last name is worked on relative to the folder that holds it. A folder that
// became a link meanwhile fails with cause 3 (badPath), and nothing below it is
// touched. Paths elsewhere are used as they are. Windows uses paths as they are.
class ConfinedTree {
 public:
  // A top that cannot be opened confines nothing; the walk reports it when it lists it.
  explicit ConfinedTree(const std::string& top);
  ~ConfinedTree();
  ConfinedTree(const ConfinedTree&) = delete;
  ConfinedTree& operator=(const ConfinedTree&) = delete;
  // A folder below a confined top that a walk enters following its link (on request):
  // until that top's ConfinedTree ends, what is below it is reached through the link.
  static void FollowFolder(const std::string& folder);

 private:
  const void* anchor_ = nullptr;
};

struct DirEntry {
  enum Kind {
    kFile,  // a regular file
    kFolder,
    kLink,   // a symbolic link; on Windows a symbolic link or junction
    kOther,  // a FIFO, socket or device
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
// Whether the byte is a separator ('/' on POSIX; '\\' or '/' on Windows). Search a path
// for one with platform/path_separator.h, which steps over double-byte characters.
bool IsPathSeparator(char c);

// The system's ANSI code page (936 where the system has none).
unsigned SystemAnsiCodePage();
// The code page files that are not UTF-8 are read in unless the user names one: the
// system's ANSI code page where `supported` holds for it, else 936.
unsigned DefaultTextCodePage(bool (*supported)(unsigned codepage));

// Tests only: when set, DirReader asks it before opening a folder and before each
// further entry; a nonzero result is taken as the system's error code of a failed listing.
inline int (*g_list_fault_for_testing)(const std::string& folder) = nullptr;

}  // namespace gorvane::platform
