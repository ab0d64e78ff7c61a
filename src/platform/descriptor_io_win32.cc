#include <io.h>

#include <algorithm>

#include "platform/descriptor_io.h"

namespace gorvane::platform {

// The C library's calls take an unsigned count and answer an int; a gigabyte at a
// time keeps both in range. It maps a pipe whose reader has gone to EPIPE.
namespace {
unsigned Count(std::size_t size) { return static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)); }
}  // namespace

long ReadDescriptor(int fd, char* buffer, std::size_t size) { return ::_read(fd, buffer, Count(size)); }
long WriteDescriptor(int fd, const char* data, std::size_t size) { return ::_write(fd, data, Count(size)); }
int CloseDescriptor(int fd) { return ::_close(fd); }

// A pipe's size is chosen when it is made, by whoever makes it.
void WidenPipe(int, std::size_t) {}

}  // namespace gorvane::platform
