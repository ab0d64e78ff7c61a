#include "platform/open_file_limit.h"

namespace gorvane::platform {

// Files are opened as Win32 handles, never through the C library's numbered files
// (whose limit is 512 to 8,192), and a process may hold millions of handles. The walk
// is told of a limit that keeps its batches and window at their usual size.
std::size_t OpenFileLimit() { return 8192; }

std::size_t OpenFilesInUse() { return 0; }

void RaiseOpenFileLimit() {}

}  // namespace gorvane::platform
