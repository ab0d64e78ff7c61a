// Reads and writes of the C library's numbered files (descriptors): the standard
// streams of a filter, byte for byte. Each answers as the POSIX call does: the bytes
// moved, or -1 with errno set (EINTR when a signal cut the call short, EPIPE when the
// reader went away).
#pragma once

#include <cstddef>

namespace gorvane::platform {

inline constexpr int kStdinDescriptor = 0;
inline constexpr int kStdoutDescriptor = 1;

long ReadDescriptor(int fd, char* buffer, std::size_t size);
long WriteDescriptor(int fd, const char* data, std::size_t size);
// 0, or -1 with errno set.
int CloseDescriptor(int fd);

// Lets a pipe hold `size` bytes where the system can, so that a writer and its reader
// run at once rather than waking each other for every 64 KiB. Where the system
// refuses (a file, a limit on pipe sizes), nothing changes.
void WidenPipe(int fd, std::size_t size);

}  // namespace gorvane::platform
