// A temporary file that nobody else can find and that goes however the process ends:
// unnamed on POSIX (O_TMPFILE, or unlinked at once), deleted on close on Windows.
// Failures are thrown as CFileException naming the file as `shown_name`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gorvane::platform {

// The folder that temporary files go to, and the environment variable that sets it,
// for messages when one cannot be made there.
struct TemporaryFolder {
  std::string path;
  const char* variable;
};
TemporaryFolder TemporaryFolderOfUser();

class UnnamedFile {
 public:
  explicit UnnamedFile(std::string shown_name);
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  // Appends all of the bytes.
  void Write(const char* data, std::size_t size);
  // Up to `size` bytes from offset `at`; 0 at the end.
  std::size_t ReadAt(std::uint64_t at, char* buffer, std::size_t size);
  // Empties the file for new bytes; false when it cannot be.
  bool Empty();

 private:
  std::string name_;
  std::intptr_t handle_ = -1;
};

}  // namespace gorvane::platform
