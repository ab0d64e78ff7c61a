#!/usr/bin/env bash
# The filter (gorvane -) against cat on one large source text, with hyperfine.
# Usage: bench/filter_bench.sh [BUILD_DIR] [MEGABYTES]   (default build/release, 256)
set -euo pipefail
build=${1:-build/release}
mb=${2:-256}
cmake --build "$build" --target gorvane make_source_text >/dev/null
text=$(mktemp --tmpdir gorvane-filter-bench.XXXXXX.c)
trap 'rm -f "$text"' EXIT
"$build/bench/make_source_text" "$mb" > "$text"
gorvane="$build/src/cli/gorvane"
# Output goes through a pipe, as a filter's does; the reader is the same for all.
hyperfine --warmup 2 --runs 10 \
  -n cat "cat '$text' | cat >/dev/null" \
  -n default "'$gorvane' - < '$text' | cat >/dev/null" \
  -n all-options "'$gorvane' --block-comments --blank-lines --extra-spaces - < '$text' | cat >/dev/null"
