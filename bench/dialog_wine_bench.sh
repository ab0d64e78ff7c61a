#!/usr/bin/env bash
# Times the dialog program under Wine on a tree of small C files, as its users'
# trees are: many files of a few hundred bytes, a hundred to a folder. Each run is
# one confirmed Process on a fresh, synced copy of the tree; the time runs from the
# confirmation to the Process button's return.
#   bench/dialog_wine_bench.sh [FILES]    default 20000; needs the win64 build:
#     cmake --preset win64 && cmake --build --preset win64 -j2 --target dialog_run_bench
# Environment: DIALOG_BENCH_RUNS (runs, default 1), DIALOG_BENCH_EXE (another build of
# the driver, to compare).
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-20000}
runs=${DIALOG_BENCH_RUNS:-1}
bench=${DIALOG_BENCH_EXE:-build/win64/bench/windows/dialog_run_bench.exe}
[[ -x $bench ]] || { echo "dialog_wine_bench.sh: build $bench first" >&2; exit 1; }
source tools/wine-session.sh
wine_session_start

scratch=$WINEPREFIX/drive_c/bench
mkdir -p "$scratch/base"
FILES=$files perl -e '
  my $text = "/* A small unit. */\r\n#include <stdio.h>\r\n\r\n" .
             "int add(int a, int b) {  // sum\r\n\treturn a + b;  /* no overflow check */\r\n}\r\n" .
             "// the end\r\n";
  for my $i (0 .. $ENV{FILES} - 1) {
    my $dir = sprintf("%s/d%04d", $ARGV[0], int($i / 100));
    mkdir $dir;
    open(my $f, ">", sprintf("%s/f%05d.%s", $dir, $i, $i % 2 ? "c" : "cpp")) or die;
    binmode $f;
    print $f $text;
  }' "$scratch/base"

for ((run = 1; run <= runs; run++)); do
  rm -rf "$scratch/tree"
  cp -r "$scratch/base" "$scratch/tree"
  sync
  echo "dialog, $files files: $("$WINE_RUN" "$bench" 'C:\bench\tree' </dev/null)"
done
