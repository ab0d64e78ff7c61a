#!/usr/bin/env bash
# Installs what is needed, builds gorvane and runs it on the given arguments, e.g.
#   bash tools/run.sh --yes --block-comments path/to/project
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh" native
cmake -S "$root" -B "$root/build/run" -DCMAKE_BUILD_TYPE=Release -DGORVANE_TESTS=OFF >/dev/null
cmake --build "$root/build/run" -j "$(nproc)" --target gorvane >/dev/null
exec "$root/build/run/src/cli/gorvane" "$@"
