#include "cli/held_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "cli/messages.h"
#include "errors/failure.h"

namespace gorvane::cli {
namespace {

[[noreturn]] void Fail(int code) { AfxThrowFileException(CauseFromErrno(code), code, Tr(msg::kHeldFileName)); }

int Fault(const char* operation) { return g_held_fault_for_testing ? g_held_fault_for_testing(operation) : 0; }

// A file with no name, so that nothing is left behind however the process ends.
int OpenUnnamed() {
  if (int fault = Fault("open")) Fail(fault);
  const char* dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) Fail(errno);
  // File systems without O_TMPFILE: a named file, unlinked at once.
  std::string name = std::string(dir) + "/gorvane-held-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno);
  ::unlink(name.c_str());
  return fd;
}

void WriteAll(int fd, const char* p, std::size_t n) {
  if (int fault = Fault("write")) Fail(fault);
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) Fail(errno);
    if (k == 0) Fail(ENOSPC);
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

}  // namespace

HeldBytes::~HeldBytes() {
  if (fd_ >= 0) ::close(fd_);
}

void HeldBytes::Reset(std::uint64_t start) {
  start_ = start;
  size_ = 0;
  memory_.clear();
  if (fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0) return;
  if (fd_ >= 0) ::close(fd_);  // a file that cannot be emptied is dropped
  fd_ = -1;
}

void HeldBytes::ToFile() {
  fd_ = OpenUnnamed();
  WriteAll(fd_, memory_.data(), memory_.size());
  std::string().swap(memory_);  // give the memory back
}

void HeldBytes::Append(const char* data, std::size_t size) {
  if (size == 0) return;
  if (fd_ < 0 && memory_.size() + size > limit_) ToFile();
  if (fd_ >= 0) {
    WriteAll(fd_, data, size);
  } else {
    memory_.append(data, size);
  }
  size_ += size;
}

void HeldBytes::Replay(std::uint64_t from, char* buffer, std::size_t buffer_size,
                       const std::function<void(const char*, std::size_t)>& take) {
  if (from < start_ || from > end()) AfxThrowInvalidArgException();  // bytes no longer held
  std::uint64_t at = from - start_;
  if (fd_ < 0) {
    take(memory_.data() + at, static_cast<std::size_t>(size_ - at));
    return;
  }
  while (at < size_) {
    if (int fault = Fault("read")) Fail(fault);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_size, size_ - at));
    const ssize_t k = ::pread(fd_, buffer, want, static_cast<off_t>(at));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) Fail(errno);
    if (k == 0) Fail(EIO);  // the file is shorter than what was written to it
    take(buffer, static_cast<std::size_t>(k));
    at += static_cast<std::uint64_t>(k);
  }
}

}  // namespace gorvane::cli
