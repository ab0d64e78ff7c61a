#!/usr/bin/env bash
# Cross-builds Gorvane.exe (i686, the product) and the x86_64 build, and runs the
# latter's tests under wine64 on a virtual X display. The i686 programs are checked by
# those tests too (their headers and resources), since this machine cannot run them;
# the i686 tests are built, which is all that can be checked of them here.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
# The zip, the installer and the manifests, which the x86_64 build's tests check.
cpack --preset win32 >/dev/null
cmake --preset win32-tests >/dev/null
cmake --build --preset win32-tests -j "$jobs"
cmake --preset win64 -DGORVANE_PRODUCT_EXE="$PWD/build/win32/src/app/Gorvane.exe" \
  -DGORVANE_PRODUCT_COMMAND="$PWD/build/win32/src/cli/gorvane.exe" -DGORVANE_WINDOWS_PACKAGES="$PWD/build/packages" >/dev/null
cmake --build --preset win64 -j "$jobs"

source tools/wine-session.sh
wine_session_start
ctest --preset win64 -j "$jobs"
