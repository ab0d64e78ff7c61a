#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "errors/failure.h"
#include "platform/confined_folder_posix.h"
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

void SetModeAndTimeOf(int fd, const FileStamp& original, const std::string& name) {
  if (::fchmod(fd, static_cast<mode_t>(original.mode & 07777)) != 0) ThrowErrno(errno, name);
  constexpr std::int64_t kNano = 1000000000;
  const struct timespec times[2] = {
      {0, UTIME_OMIT}, {static_cast<time_t>(original.modified / kNano), static_cast<long>(original.modified % kNano)}};
  if (::futimens(fd, times) != 0) ThrowErrno(errno, name);
}

// A confined tree's top, or a folder below one that the walk entered through a link.
struct Anchor {
  std::string prefix;            // the folder's path with a separator at its end
  int fd = -1;                   // the top, held; -1 for a followed folder, opened for each use
  const Anchor* tree = nullptr;  // the top this anchor belongs to (itself for a top)
  Anchor() = default;
  Anchor(const Anchor&) = delete;
  Anchor& operator=(const Anchor&) = delete;
  ~Anchor() { CloseQuietly(fd); }
};

std::mutex g_anchors_mu;
std::vector<std::shared_ptr<const Anchor>> g_anchors;

std::string FolderPrefix(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + '/';
}

// The anchor nearest above `path`, or `path` itself; `skip` is never chosen.
std::shared_ptr<const Anchor> FindAnchor(std::string_view path, const Anchor* skip = nullptr) {
  std::lock_guard lock(g_anchors_mu);
  std::shared_ptr<const Anchor> best;
  for (const auto& a : g_anchors) {
    if (a.get() == skip || (best && best->prefix.size() >= a->prefix.size())) continue;
    const std::string_view prefix = a->prefix;
    if (path.starts_with(prefix) || path == prefix.substr(0, prefix.size() - 1)) best = a;
  }
  return best;
}

class HeldFd {
 public:
  explicit HeldFd(int fd = -1) : fd_(fd) {}
  HeldFd(HeldFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  HeldFd& operator=(HeldFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~HeldFd() { CloseQuietly(fd_); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

#ifdef O_PATH
constexpr int kFolderLookup = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderLookup = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Opens the folder `rest` below the folder `at`, following no symbolic link and never
// leaving `at`; fails naming `shown`.
HeldFd OpenBeneath(int at, const std::string& rest, const std::string& shown) {
#ifdef SYS_openat2
  static std::atomic<bool> no_openat2{false};
  if (!no_openat2.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(kFolderLookup);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (int tries = 0;; ++tries) {
      const long fd = ::syscall(SYS_openat2, at, rest.c_str(), &how, sizeof how);
      if (fd >= 0) return HeldFd(static_cast<int>(fd));
      // EAGAIN: a rename elsewhere on the system raced the look-up.
      if (errno == EAGAIN && tries < 8) continue;
      if (errno != ENOSYS && errno != EPERM) ThrowErrno(errno, shown);
      break;
    }
    // An old kernel, or a sandbox that refuses the call: one folder at a time.
    no_openat2.store(true, std::memory_order_relaxed);
  }
#endif
  HeldFd folder;
  int from = at;
  for (std::size_t begin = 0; begin < rest.size();) {
    std::size_t end = rest.find('/', begin);
    if (end == std::string::npos) end = rest.size();
    const std::string name = rest.substr(begin, end - begin);
    begin = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") ThrowErrno(EXDEV, shown);
    HeldFd next(::openat(from, name.c_str(), kFolderLookup | O_NOFOLLOW));
    if (next.get() < 0) ThrowErrno(errno == ENOTDIR ? ELOOP : errno, shown);
    folder = std::move(next);
    from = folder.get();
  }
  if (folder.get() < 0) folder = HeldFd(::openat(at, ".", kFolderLookup));
  if (folder.get() < 0) ThrowErrno(errno, shown);
  return folder;
}

// Where a path's file is reached: relative to `dir` by `name`. Outside every confined
// tree that is the path itself, as the system resolves it.
struct Place {
  int dir = AT_FDCWD;
  std::string name;
  HeldFd held;  // `dir`, where this place opened it
  bool confined() const { return dir != AT_FDCWD; }
  const char* c_name() const { return name.c_str(); }
};

Place Locate(const std::string& path, const Anchor* skip = nullptr);

// A followed folder's descriptor: its link is followed from the folder holding it.
HeldFd OpenFollowed(const Anchor& anchor) {
  const std::string folder = anchor.prefix.substr(0, anchor.prefix.size() - 1);
  Place parent = Locate(folder, &anchor);
  HeldFd fd(::openat(parent.dir, parent.c_name(), kFolderLookup));
  if (fd.get() < 0) ThrowErrno(errno, folder);
  return fd;
}

Place Locate(const std::string& path, const Anchor* skip) {
  Place place;
  const std::shared_ptr<const Anchor> anchor = FindAnchor(path, skip);
  if (!anchor) {
    place.name = path;
    return place;
  }
  HeldFd base;
  int from = anchor->fd;
  if (from < 0) {
    base = OpenFollowed(*anchor);
    from = base.get();
  }
  std::string rest = path.size() > anchor->prefix.size() ? path.substr(anchor->prefix.size()) : std::string();
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  const std::size_t last = rest.rfind('/');
  if (last == std::string::npos) {
    place.dir = from;
    place.name = rest.empty() ? "." : rest;
    place.held = std::move(base);
    return place;
  }
  place.held = OpenBeneath(from, rest.substr(0, last), path);
  place.dir = place.held.get();
  place.name = rest.substr(last + 1);
  return place;
}

// The follow flag of the *at calls for a place: a confined last name is never followed.
int NoFollow(const Place& place) { return place.confined() ? O_NOFOLLOW : 0; }

// Where a temporary is: in the folder it was made in, where it was made confined.
Place TemporaryPlace(const File& temporary, int folder) {
  if (folder < 0) return Locate(temporary.path());
  Place place;
  place.dir = folder;
  const std::size_t slash = temporary.path().rfind('/');
  place.name = temporary.path().substr(slash == std::string::npos ? 0 : slash + 1);
  return place;
}

// Whether the place still names the file open as `fd`.
bool PlaceIsFile(const Place& place, int fd) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::fstatat(place.dir, place.c_name(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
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
    : path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      handle_(std::exchange(other.handle_, -1)),
      folder_(std::exchange(other.folder_, -1)),
      opened_(other.opened_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    CloseQuietly(Fd(handle_));
    CloseQuietly(Fd(folder_));
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    handle_ = std::exchange(other.handle_, -1);
    folder_ = std::exchange(other.folder_, -1);
    opened_ = other.opened_;
  }
  return *this;
}

File::~File() {
  CloseQuietly(Fd(handle_));
  CloseQuietly(Fd(folder_));
}

File File::OpenExclusive(const std::string& path) {
  // Root may write anything; the owner's write bit is what marks a file read-only. Such
  // a file is refused as one on a read-only mount is, which its failure then says.
  const Place place = Locate(path);
  int fd = ::openat(place.dir, place.c_name(), O_RDWR | O_CLOEXEC | NoFollow(place));
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    if (error == EACCES && ::fstatat(place.dir, place.c_name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0) {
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
  Place place = Locate(path);
  int fd = ::openat(place.dir, place.c_name(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno(errno, shown_as);
  File file(path, shown_as, fd);
  // Its folder stays at hand, so that the temporary is put in place or removed there
  // whatever becomes of the path meanwhile.
  if (place.confined()) {
    file.folder_ = place.held.get() >= 0 ? place.held.release() : ::fcntl(place.dir, F_DUPFD_CLOEXEC, 0);
    if (file.folder_ < 0) ThrowErrno(errno, shown_as);
  }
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
  const Place place = Locate(path);
  int fd = ::openat(place.dir, place.c_name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
  CloseQuietly(Fd(std::exchange(folder_, -1)));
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
  try {
    const Place place = Locate(path);
    if (::fstatat(place.dir, place.c_name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  } catch (const CFileException&) {
    return false;
  }
  *stamp = StampFrom(st);
  return true;
}

bool MayBeLink(const FileStamp& stamp) { return S_ISLNK(static_cast<mode_t>(stamp.mode)); }

void ReplaceFileAtomically(File& source, const std::string& target, const std::string& /*aside*/) {
  const Place from = TemporaryPlace(source, Fd(source.folder_)), to = Locate(target);
  if (::renameat(from.dir, from.c_name(), to.dir, to.c_name()) != 0) ThrowErrno(errno, target);
  // In place: a failing close changes nothing any more.
  CloseQuietly(Fd(std::exchange(source.handle_, -1)));
  CloseQuietly(Fd(std::exchange(source.folder_, -1)));
}

bool PlaceNewFile(File& source, const std::string& target) {
  const Place from = TemporaryPlace(source, Fd(source.folder_)), to = Locate(target);
#ifdef __linux__
  if (::renameat2(from.dir, from.c_name(), to.dir, to.c_name(), RENAME_NOREPLACE) == 0) {
    CloseQuietly(Fd(std::exchange(source.handle_, -1)));
    CloseQuietly(Fd(std::exchange(source.folder_, -1)));
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system that cannot rename so still links.
  if (errno != EINVAL && errno != ENOSYS) ThrowErrno(errno, target);
#endif
  if (::linkat(from.dir, from.c_name(), to.dir, to.c_name(), 0) != 0) {
    if (errno == EEXIST) return false;
    ThrowErrno(errno, target);
  }
  ::unlinkat(from.dir, from.c_name(), 0);
  CloseQuietly(Fd(std::exchange(source.handle_, -1)));
  CloseQuietly(Fd(std::exchange(source.folder_, -1)));
  return true;
}

void RemoveTemporary(File& temporary) {
  const int folder = Fd(std::exchange(temporary.folder_, -1));
  CloseQuietly(Fd(std::exchange(temporary.handle_, -1)));
  if (folder < 0) return RemoveFile(temporary.path());
  const HeldFd held(folder);
  const Place place = TemporaryPlace(temporary, folder);
  if (::unlinkat(place.dir, place.c_name(), 0) != 0) ThrowErrno(errno, temporary.path());
}

void RemoveFile(const std::string& path) {
  const Place place = Locate(path);
  if (::unlinkat(place.dir, place.c_name(), 0) != 0) ThrowErrno(errno, path);
}

// No wider than the original may become, whatever that is, and wide enough to be
// filled; SetFolderModeAndTime gives the original's bits once it is.
constexpr mode_t kFolderWhileFilled = S_IRWXU;

void MakeFolder(const std::string& path) {
  const Place place = Locate(path);
  if (::mkdirat(place.dir, place.c_name(), kFolderWhileFilled) == 0) return;
  const int error = errno;
  struct stat st;
  if (error != EEXIST || ::fstatat(place.dir, place.c_name(), &st, AT_SYMLINK_NOFOLLOW) != 0) ThrowErrno(error, path);
  if (S_ISDIR(st.st_mode)) {
    // An earlier copy gave it the original's bits, which may forbid writing. Changed
    // through the folder itself, so that a link put there meanwhile is not followed.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) {
      const HeldFd folder(::openat(place.dir, place.c_name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (folder.get() < 0 || ::fchmod(folder.get(), (st.st_mode & 07777) | S_IRWXU) != 0) ThrowErrno(errno, path);
    }
    return;
  }
  if (!S_ISLNK(st.st_mode)) ThrowErrno(ENOTDIR, path);
  if (::unlinkat(place.dir, place.c_name(), 0) != 0 || ::mkdirat(place.dir, place.c_name(), kFolderWhileFilled) != 0) {
    ThrowErrno(errno, path);
  }
}

int OpenFolderNoFollow(const std::string& path) {
  const Place place = Locate(path);
  const int fd = ::openat(place.dir, place.c_name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path);
  return fd;
}

void SetFolderModeAndTime(const std::string& path, const FileStamp& original) {
  const int fd = OpenFolderNoFollow(path);
  try {
    SetModeAndTimeOf(fd, original, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void LinkFile(const std::string& existing, const std::string& temp, const std::string& target) {
  const Place from = Locate(existing), at = Locate(temp), to = Locate(target);
  if (::linkat(from.dir, from.c_name(), at.dir, at.c_name(), 0) != 0) ThrowErrno(errno, target);
  if (::renameat(at.dir, at.c_name(), to.dir, to.c_name()) != 0) {
    const int error = errno;
    ::unlinkat(at.dir, at.c_name(), 0);
    ThrowErrno(error, target);
  }
  // Where `target` was a name of the file already (a rerun), the rename leaves both.
  ::unlinkat(at.dir, at.c_name(), 0);
}

void CopyLink(const std::string& link, const std::string& temp, const std::string& target) {
  const Place from = Locate(link);
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(from.dir, from.c_name(), text.data(), text.size());
    if (n < 0) ThrowErrno(errno, link);
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  // The link keeps its time, as `cp -a` keeps it, so that two copies of a tree agree.
  struct stat st;
  if (::fstatat(from.dir, from.c_name(), &st, AT_SYMLINK_NOFOLLOW) != 0) ThrowErrno(errno, link);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  const Place at = Locate(temp), to = Locate(target);
  if (::symlinkat(text.c_str(), at.dir, at.c_name()) != 0) ThrowErrno(errno, target);
  if (::utimensat(at.dir, at.c_name(), times, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::renameat(at.dir, at.c_name(), to.dir, to.c_name()) != 0) {
    const int error = errno;
    ::unlinkat(at.dir, at.c_name(), 0);
    ThrowErrno(error, target);
  }
}

bool RemoveStaleTemporary(const std::string& path) {
  Place place;
  try {
    place = Locate(path);
  } catch (const CFileException&) {
    return false;
  }
  int fd = ::openat(place.dir, place.c_name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A live cleaning holds the lock. One that made this name a moment ago and has not
  // locked it yet finds the lock taken or the name gone, and gives the name up.
  const bool removed =
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && PlaceIsFile(place, fd) && ::unlinkat(place.dir, place.c_name(), 0) == 0;
  ::close(fd);
  return removed;
}

ConfinedTree::ConfinedTree(const std::string& top) {
  const int fd = ::open(top.c_str(), kFolderLookup);
  if (fd < 0) return;
  auto anchor = std::make_shared<Anchor>();
  anchor->prefix = FolderPrefix(top);
  anchor->fd = fd;
  anchor->tree = anchor.get();
  anchor_ = anchor.get();
  std::lock_guard lock(g_anchors_mu);
  g_anchors.push_back(std::move(anchor));
}

ConfinedTree::~ConfinedTree() {
  if (anchor_ == nullptr) return;
  std::lock_guard lock(g_anchors_mu);
  // A look-up still under way keeps its anchor, and the top's descriptor, until it ends.
  std::erase_if(g_anchors, [this](const auto& a) { return a->tree == anchor_; });
}

void ConfinedTree::FollowFolder(const std::string& folder) {
  const std::shared_ptr<const Anchor> above = FindAnchor(folder);
  if (!above) return;
  auto anchor = std::make_shared<Anchor>();
  anchor->prefix = FolderPrefix(folder);
  anchor->tree = above->tree;
  std::lock_guard lock(g_anchors_mu);
  g_anchors.push_back(std::move(anchor));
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
  const Place place = Locate(folder);
  const int fd =
      ::openat(place.dir, place.c_name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW));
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
  try {
    const Place place = Locate(path);
    if (::fstatat(place.dir, place.c_name(), &st, 0) != 0) return false;
  } catch (const CFileException&) {
    return false;
  }
  *kind = KindOf(st.st_mode);
  id->device = static_cast<std::uint64_t>(st.st_dev);
  id->inode = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

char PathSeparator() { return '/'; }
bool IsPathSeparator(char c) { return c == '/'; }
unsigned SystemAnsiCodePage() { return 936; }

}  // namespace gorvane::platform
