#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "errors/failure.h"
#include "platform/file.h"

namespace gorvane::platform {
namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& name) {
  AfxThrowFileException(CauseFromErrno(error), error, name);
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

FileStamp StampFrom(const struct stat& st) {
  constexpr std::int64_t kNano = 1000000000;
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * kNano + st.st_mtim.tv_nsec;
  stamp.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * kNano + st.st_ctim.tv_nsec;
  stamp.links = static_cast<std::uint64_t>(st.st_nlink);
  stamp.mode = static_cast<std::uint32_t>(st.st_mode);
  stamp.owner = static_cast<std::uint32_t>(st.st_uid);
  stamp.group = static_cast<std::uint32_t>(st.st_gid);
  return stamp;
}

// Whether `path` still names the file open as `fd`.
bool PathIsFile(const std::string& path, int fd) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

void SetModeAndTimeOf(int fd, const FileStamp& original, const std::string& name) {
  if (::fchmod(fd, static_cast<mode_t>(original.mode & 07777)) != 0) ThrowErrno(errno, name);
  constexpr std::int64_t kNano = 1000000000;
  const struct timespec times[2] = {
      {0, UTIME_OMIT}, {static_cast<time_t>(original.modified / kNano), static_cast<long>(original.modified % kNano)}};
  if (::futimens(fd, times) != 0) ThrowErrno(errno, name);
}

// Copies the bytes [offset, offset + length) of `in` to the same place in `out` and
// answers how many there were: fewer where the input ends sooner. The kernel copies
// them without a trip through this process, and may share the blocks; where it
// cannot (file systems apart, an old kernel), they go through `buffer`.
class RangeCopier {
 public:
  RangeCopier(int in, const std::string& in_name, int out, const std::string& out_name)
      : in_(in), out_(out), in_name_(in_name), out_name_(out_name) {}

  off_t Copy(off_t offset, off_t length) {
    off_t done = 0;
    while (done < length) {
      const std::size_t want = static_cast<std::size_t>(std::min<off_t>(length - done, off_t{1} << 30));
#ifdef __linux__
      if (by_kernel_) {
        loff_t from = offset + done, to = offset + done;
        const ssize_t n = ::copy_file_range(in_, &from, out_, &to, want, 0);
        if (n > 0) {
          done += n;
          continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        // Whatever the reason, the plain copy goes on from here, and names the file
        // at fault if it is a real one.
        by_kernel_ = false;
      }
#endif
      const std::size_t chunk = std::min<std::size_t>(want, kBuffer);
      if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBuffer);
      const ssize_t n = ::pread(in_, buffer_.get(), chunk, offset + done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno, in_name_);
      }
      if (n == 0) break;
      for (ssize_t written = 0; written < n;) {
        const ssize_t w =
            ::pwrite(out_, buffer_.get() + written, static_cast<std::size_t>(n - written), offset + done + written);
        if (w < 0) {
          if (errno == EINTR) continue;
          ThrowErrno(errno, out_name_);
        }
        if (w == 0) AfxThrowFileException(CFileException::diskFull, -1, out_name_);
        written += w;
      }
      done += n;
    }
    return done;
  }

 private:
  static constexpr std::size_t kBuffer = std::size_t{1} << 20;
  int in_, out_;
  const std::string& in_name_;
  const std::string& out_name_;
  bool by_kernel_ = true;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

File::File(File&& other) noexcept
    : path_(std::move(other.path_)), name_(std::move(other.name_)), handle_(other.handle_), opened_(other.opened_) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    CloseQuietly(Fd(handle_));
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    handle_ = other.handle_;
    opened_ = other.opened_;
    other.handle_ = -1;
  }
  return *this;
}

File::~File() { CloseQuietly(Fd(handle_)); }

File File::OpenExclusive(const std::string& path) {
  // Root may write anything; the owner's write bit is what marks a file read-only. Such
  // a file is refused as one on a read-only mount is, which its failure then says.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if (error == EACCES && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
      ThrowErrno(EROFS, path);
    }
    ThrowErrno(error, path);
  }
  File file(path, path, fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowErrno(errno, path);
  file.opened_ = StampFrom(st);
  // A device or pipe is nothing to rewrite.
  if (!S_ISREG(st.st_mode)) ThrowErrno(EACCES, path);
  if ((st.st_mode & S_IWUSR) == 0) ThrowErrno(EROFS, path);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ThrowErrno(errno, path);
  return file;
}

File File::CreateTemporary(const std::string& path, const std::string& shown_as) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno(errno, shown_as);
  File file(path, shown_as, fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ThrowErrno(errno, shown_as);
  // Until the lock was taken, another run could take the new file for a stale one and
  // remove it; then it is not ours to use. Such a run unlinks the file before it lets
  // the lock go, and only this run ever renames it, so a file still linked is still
  // at `path`: no second look-up of the path is needed.
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowErrno(errno, shown_as);
  if (st.st_nlink == 0) AfxThrowFileException(CFileException::sharingViolation, -1, shown_as);
  file.opened_ = StampFrom(st);
  return file;
}

File File::OpenRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path);
  File file(path, path, fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowErrno(errno, path);
  file.opened_ = StampFrom(st);
  // O_NONBLOCK only so that a FIFO put in a file's place cannot hang the open; reads
  // of a regular file ignore it.
  if (!S_ISREG(st.st_mode)) ThrowErrno(EACCES, path);
  return file;
}

std::uint64_t File::Size() const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) ThrowErrno(errno, name_);
  return static_cast<std::uint64_t>(st.st_size);
}

FileStamp File::Stamp() const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) ThrowErrno(errno, name_);
  return StampFrom(st);
}

FileStamp File::StampAtOpen() const { return opened_; }

std::size_t File::Read(char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(Fd(handle_), buffer + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, name_);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void File::Write(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(Fd(handle_), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, name_);
    }
    if (n == 0) AfxThrowFileException(CFileException::diskFull, -1, name_);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void File::Seek(std::uint64_t offset) {
  static_assert(sizeof(off_t) >= 8, "files of 4 GiB and more need 64-bit offsets");
  if (::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno, name_);
}

void File::CopyAttributesFrom(const File& original) {
  // As the original was opened: a change since then is a save that its commit refuses.
  const FileStamp& from = original.opened_;
  const auto owner = static_cast<uid_t>(from.owner);
  const auto group = static_cast<gid_t>(from.group);
  // Only root may give a file away. Anyone else keeps the file as their own, but may
  // still keep its group where they belong to that group. Most often the new file is
  // the owner's and in the group already.
  if ((opened_.owner != from.owner || opened_.group != from.group) && ::fchown(Fd(handle_), owner, group) != 0) {
    if (errno != EPERM) ThrowErrno(errno, name_);
    if (::fchown(Fd(handle_), static_cast<uid_t>(-1), group) != 0 && errno != EPERM) ThrowErrno(errno, name_);
  }
  // After the owner change, which may clear set-id bits.
  if (::fchmod(Fd(handle_), static_cast<mode_t>(from.mode & 07777)) != 0) ThrowErrno(errno, name_);
}

void File::SetModeAndTime(const FileStamp& original) { SetModeAndTimeOf(Fd(handle_), original, name_); }

void File::CopyDataTo(File& copy) {
  const int in = Fd(handle_);
  struct stat st;
  if (::fstat(in, &st) != 0) ThrowErrno(errno, name_);
  const off_t size = st.st_size;
  RangeCopier copier(in, name_, Fd(copy.handle_), copy.name_);
  // A file with blocks for all its bytes has no holes to look for.
  if (st.st_blocks * 512 >= size) {
    copier.Copy(0, size);
    return;
  }
  // Only the stretches that hold data are copied; what lies between stays a hole in
  // the copy. A file system that cannot tell holes answers with one stretch.
  off_t at = 0;
  while (at < size) {
    off_t data = ::lseek(in, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // a hole up to the end
    if (data < 0) data = at;
    off_t hole = ::lseek(in, data, SEEK_HOLE);
    if (hole <= data) hole = std::max(size, data);
    const off_t copied = copier.Copy(data, hole - data);
    at = data + copied;
    // The file ends sooner than it did: nothing is added to it.
    if (copied < hole - data) return;
  }
  // A hole at the end is a length without data.
  if (at < size && ::ftruncate(Fd(copy.handle_), size) != 0) ThrowErrno(errno, copy.name_);
}

void File::SyncAll(const std::vector<File*>& files) {
#ifdef __linux__
  // A file's device is the one it was opened on.
  std::vector<std::uint64_t> synced;
  for (File* file : files) {
    const std::uint64_t device = file->opened_.device;
    if (std::find(synced.begin(), synced.end(), device) != synced.end()) continue;
    if (::syncfs(Fd(file->handle_)) != 0) ThrowErrno(errno, file->name_);
    synced.push_back(device);
  }
#else
  for (File* file : files)
    if (::fsync(Fd(file->handle_)) != 0) ThrowErrno(errno, file->name_);
#endif
}

void File::Close() {
  int fd = Fd(handle_);
  if (fd < 0) return;
  handle_ = -1;
  // On Linux the descriptor is gone even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno, name_);
}

bool File::is_open() const { return handle_ >= 0; }

std::string ResolveForRewrite(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* target = ::realpath(path.c_str(), nullptr);
  if (target == nullptr) return path;  // a dangling link fails when it is opened
  std::string resolved = target;
  std::free(target);
  return resolved;
}

bool StampOf(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  *stamp = StampFrom(st);
  return true;
}

bool MayBeLink(const FileStamp& stamp) { return S_ISLNK(static_cast<mode_t>(stamp.mode)); }

void ReplaceFileAtomically(File& source, const std::string& target, const std::string& /*aside*/) {
  if (::rename(source.path().c_str(), target.c_str()) != 0) ThrowErrno(errno, target);
  // In place: a failing close changes nothing any more.
  CloseQuietly(Fd(source.handle_));
  source.handle_ = -1;
}

bool PlaceNewFile(File& source, const std::string& target) {
#ifdef __linux__
  if (::renameat2(AT_FDCWD, source.path().c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    CloseQuietly(Fd(source.handle_));
    source.handle_ = -1;
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system that cannot rename so still links.
  if (errno != EINVAL && errno != ENOSYS) ThrowErrno(errno, target);
#endif
  if (::link(source.path().c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return false;
    ThrowErrno(errno, target);
  }
  ::unlink(source.path().c_str());
  CloseQuietly(Fd(source.handle_));
  source.handle_ = -1;
  return true;
}

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) ThrowErrno(errno, path);
}

// No wider than the original may become, whatever that is, and wide enough to be
// filled; SetFolderModeAndTime gives the original's bits once it is.
constexpr mode_t kFolderWhileFilled = S_IRWXU;

void MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), kFolderWhileFilled) == 0) return;
  const int error = errno;
  struct stat st;
  if (error != EEXIST || ::lstat(path.c_str(), &st) != 0) ThrowErrno(error, path);
  if (S_ISDIR(st.st_mode)) {
    // An earlier copy gave it the original's bits, which may forbid writing.
    if ((st.st_mode & S_IRWXU) != S_IRWXU && ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) {
      ThrowErrno(errno, path);
    }
    return;
  }
  if (!S_ISLNK(st.st_mode)) ThrowErrno(ENOTDIR, path);
  if (::unlink(path.c_str()) != 0 || ::mkdir(path.c_str(), kFolderWhileFilled) != 0) ThrowErrno(errno, path);
}

void SetFolderModeAndTime(const std::string& path, const FileStamp& original) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path);
  try {
    SetModeAndTimeOf(fd, original, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void LinkFile(const std::string& existing, const std::string& temp, const std::string& target) {
  if (::link(existing.c_str(), temp.c_str()) != 0) ThrowErrno(errno, target);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowErrno(error, target);
  }
  // Where `target` was a name of the file already (a rerun), the rename leaves both.
  ::unlink(temp.c_str());
}

void CopyLink(const std::string& link, const std::string& temp, const std::string& target) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) ThrowErrno(errno, link);
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  if (::symlink(text.c_str(), temp.c_str()) != 0) ThrowErrno(errno, target);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowErrno(error, target);
  }
}

bool RemoveStaleTemporary(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A live cleaning holds the lock. One that made this name a moment ago and has not
  // locked it yet finds the lock taken or the name gone, and gives the name up.
  const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && PathIsFile(path, fd) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

DirReader::~DirReader() { Close(); }

namespace {

int ListFault(const std::string& folder) {
  return g_list_fault_for_testing != nullptr ? g_list_fault_for_testing(folder) : 0;
}

DirEntry::Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return DirEntry::kFile;
  if (S_ISDIR(mode)) return DirEntry::kFolder;
  if (S_ISLNK(mode)) return DirEntry::kLink;
  return DirEntry::kOther;
}

}  // namespace

void DirReader::Open(const std::string& folder, bool follow_link) {
  Close();
  folder_ = folder;
  if (int error = ListFault(folder)) ThrowErrno(error, folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
  if (fd < 0) ThrowErrno(errno, folder);
  handle_ = ::fdopendir(fd);
  if (handle_ == nullptr) {
    const int error = errno;
    ::close(fd);
    ThrowErrno(error, folder);
  }
}

bool DirReader::Next(DirEntry* entry) {
  if (handle_ == nullptr) return false;
  DIR* dir = static_cast<DIR*>(handle_);
  for (;;) {
    if (int error = ListFault(folder_)) ThrowErrno(error, folder_);
    errno = 0;
    struct dirent* d = ::readdir(dir);
    if (d == nullptr) {
      if (errno != 0) ThrowErrno(errno, folder_);
      return false;
    }
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    entry->name = name;
    switch (d->d_type) {
      case DT_REG: entry->kind = DirEntry::kFile; break;
      case DT_DIR: entry->kind = DirEntry::kFolder; break;
      case DT_LNK: entry->kind = DirEntry::kLink; break;
      case DT_UNKNOWN: {
        // Some file systems leave the type to a stat; an entry gone meanwhile is a
        // file, which fails as missing if it is ever opened.
        struct stat st;
        entry->kind =
            ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st.st_mode) : DirEntry::kFile;
        break;
      }
      default: entry->kind = DirEntry::kOther; break;
    }
    return true;
  }
}

void DirReader::Close() {
  if (handle_ != nullptr) ::closedir(static_cast<DIR*>(handle_));
  handle_ = nullptr;
}

bool GetFileInfo(const std::string& path, DirEntry::Kind* kind, FileId* id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *kind = KindOf(st.st_mode);
  id->device = static_cast<std::uint64_t>(st.st_dev);
  id->inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

char PathSeparator() { return '/'; }
bool IsPathSeparator(char c) { return c == '/'; }
unsigned SystemAnsiCodePage() { return 936; }

}  // namespace gorvane::platform
