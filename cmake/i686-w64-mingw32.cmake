# Gorvane.exe as shipped: 32-bit Windows, built with Debian's mingw-w64 (posix threads,
# which GoogleTest needs for std::mutex).
set(GORVANE_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
