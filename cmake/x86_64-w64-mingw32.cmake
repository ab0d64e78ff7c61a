# The same sources for 64-bit Windows: the build whose tests run under wine64, since
# the CI machines cannot execute 32-bit code.
set(GORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
