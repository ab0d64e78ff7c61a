#!/usr/bin/env bash
# Cross-builds Gorvane.exe (i686) and the x86_64 test build, and runs the latter under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs"
ctest --preset win64 -j "$jobs"
