#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "errors/failure.h"
#include "platform/unnamed_file.h"

namespace gorvane::platform {
namespace {

[[noreturn]] void Fail(int code, const std::string& name) { AfxThrowFileException(CauseFromErrno(code), code, name); }

int OpenUnnamed(const std::string& shown) {
  const std::string folder = TemporaryFolderOfUser().path;
  const char* dir = folder.c_str();
  int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(errno, shown);
  // File systems without O_TMPFILE: a named file, unlinked at once.
  std::string name = std::string(dir) + "/gorvane-held-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno, shown);
  ::unlink(name.c_str());
  return fd;
}

}  // namespace

TemporaryFolder TemporaryFolderOfUser() {
  const char* dir = std::getenv("TMPDIR");
  return {dir != nullptr && *dir != '\0' ? dir : "/tmp", "TMPDIR"};
}

UnnamedFile::UnnamedFile(std::string shown_name) : name_(std::move(shown_name)), handle_(OpenUnnamed(name_)) {}

UnnamedFile::~UnnamedFile() { ::close(static_cast<int>(handle_)); }

void UnnamedFile::Write(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(static_cast<int>(handle_), p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) Fail(errno, name_);
    if (k == 0) Fail(ENOSPC, name_);
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

std::size_t UnnamedFile::ReadAt(std::uint64_t at, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t k = ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(at));
    if (k >= 0) return static_cast<std::size_t>(k);
    if (errno != EINTR) Fail(errno, name_);
  }
}

bool UnnamedFile::Empty() {
  const int fd = static_cast<int>(handle_);
  return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
}

}  // namespace gorvane::platform
