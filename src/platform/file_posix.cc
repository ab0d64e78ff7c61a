#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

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


}  // namespace

File::File(File&& other) noexcept : name_(std::move(other.name_)), handle_(other.handle_) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    CloseQuietly(Fd(handle_));
    name_ = std::move(other.name_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

File::~File() { CloseQuietly(Fd(handle_)); }

File File::OpenExclusive(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path);
  File file(path, fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) ThrowErrno(errno, path);
  // Root may write anything; the owner's write bit is what marks a file read-only,
  // and a device or pipe is nothing to rewrite.
  if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) ThrowErrno(EACCES, path);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) ThrowErrno(errno, path);
  return file;
}

File File::CreateNew(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno(errno, path);
  return File(path, fd);
}

std::uint64_t File::Size() const {
  struct stat st;
  if (::fstat(Fd(handle_), &st) != 0) ThrowErrno(errno, name_);
  return static_cast<std::uint64_t>(st.st_size);
}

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
  if (size > 0 && g_write_fault_for_testing != nullptr) {
    if (int error = g_write_fault_for_testing(name_)) ThrowErrno(error, name_);
  }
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
  struct stat st;
  if (::fstat(Fd(original.handle_), &st) != 0) ThrowErrno(errno, original.name_);
  // Only root may give a file away; anyone else keeps the file as their own.
  if (::fchown(Fd(handle_), st.st_uid, st.st_gid) != 0 && errno != EPERM) ThrowErrno(errno, name_);
  // After the owner change, which may clear set-id bits.
  if (::fchmod(Fd(handle_), st.st_mode & 07777) != 0) ThrowErrno(errno, name_);
}

void File::SyncAll(const std::vector<File*>& files) {
#ifdef __linux__
  std::vector<dev_t> synced;
  for (File* file : files) {
    const int fd = Fd(file->handle_);
    struct stat st;
    if (::fstat(fd, &st) != 0) ThrowErrno(errno, file->name_);
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    if (::syncfs(fd) != 0) ThrowErrno(errno, file->name_);
    synced.push_back(st.st_dev);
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

void ReplaceFileAtomically(const std::string& source, const std::string& target) {
  if (::rename(source.c_str(), target.c_str()) != 0) ThrowErrno(errno, target);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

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
        entry->kind = ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(st.st_mode)
                                                                                   : DirEntry::kFile;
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
