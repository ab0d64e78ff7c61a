#!/usr/bin/env bash
# Installs, builds and runs every test: native, then the Windows program under Wine, then
# the packages made from both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

bash tools/test-windows.sh

bash tools/test-packages.sh
