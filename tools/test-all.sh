#!/usr/bin/env bash
# Installs, builds and runs every test: the layout check, native, then under the sanitizers and the
# fuzzer, then the Windows program under Wine, then the packages made from both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/step.sh
bash tools/install-deps.sh
jobs=$(nproc)

native() {
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs"
  ctest --preset release -j "$jobs"
}
step "layout (clang-format)" bash tools/check-format.sh
step "native tests" native
step "sanitizers and fuzzing" bash tools/test-sanitizers.sh
step "Windows tests" bash tools/test-windows.sh
step "packages" bash tools/test-packages.sh
