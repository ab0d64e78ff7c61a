// Bytes of a stream kept for a second reading: in memory up to a limit, beyond it in
// an unnamed temporary file, so that memory stays bounded whatever their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/unnamed_file.h"

namespace gorvane::cli {

class HeldBytes {
 public:
  explicit HeldBytes(std::size_t memory_limit) : limit_(memory_limit) {}
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes() = default;

  // The stream offsets of the bytes held: [start, end).
  std::uint64_t start() const { return start_; }
  std::uint64_t end() const { return start_ + size_; }
  bool in_file() const { return file_ != nullptr; }

  // Holds nothing; the next byte appended is the stream's byte at `start`.
  void Reset(std::uint64_t start);
  // Throws CFileException when the temporary file cannot be written, and a failure
  // that names the temporary folder when the file cannot be made there.
  void Append(const char* data, std::size_t size);
  // Hands the bytes from stream offset `from` to the end to `take`, in pieces of at
  // most `buffer_size` bytes read into `buffer`.
  void Replay(std::uint64_t from, char* buffer, std::size_t buffer_size,
              const std::function<void(const char*, std::size_t)>& take);

 private:
  void ToFile();
  void Write(const char* data, std::size_t size);

  std::size_t limit_;
  std::uint64_t start_ = 0;
  std::uint64_t size_ = 0;
  std::string memory_;
  std::unique_ptr<platform::UnnamedFile> file_;
};

// Tests only: when set, asked before each operation on the held bytes' file
// ("open", "write", "read"); a nonzero result is taken as the errno of a failure.
inline int (*g_held_fault_for_testing)(const char* operation) = nullptr;

}  // namespace gorvane::cli
