#include <fcntl.h>
#include <unistd.h>

#include "platform/descriptor_io.h"

namespace gorvane::platform {

long ReadDescriptor(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }
long WriteDescriptor(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int CloseDescriptor(int fd) { return ::close(fd); }

void WidenPipe(int fd, std::size_t size) {
#ifdef F_SETPIPE_SZ
  ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size));
#else
  (void)fd;
  (void)size;
#endif
}

}  // namespace gorvane::platform
