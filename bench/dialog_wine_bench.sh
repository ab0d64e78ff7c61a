#!/usr/bin/env bash
# Times the dialog program and the command gorvane.exe under Wine on one tree of small
# C files, as their users' trees are: many files of a few hundred bytes, a hundred to a
# folder. Each run cleans a fresh, synced copy of the tree, in turn: the dialog (one
# confirmed Process, timed from the confirmation to the Process button's return), then
# gorvane.exe with its default jobs and with -j1 (timed from start to exit, Wine's start
# of the program included), all in one Wine session.
#   bench/dialog_wine_bench.sh [FILES]    default 20000; needs the win64 build:
#     cmake --preset win64 && cmake --build --preset win64 -j2 --target dialog_run_bench gorvane
# Environment: DIALOG_BENCH_RUNS (runs, default 1), DIALOG_BENCH_EXE and
# DIALOG_BENCH_CLI (other builds of the dialog's driver and of gorvane.exe, to compare;
# DIALOG_BENCH_CLI=none leaves the command out).
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-20000}
runs=${DIALOG_BENCH_RUNS:-1}
bench=${DIALOG_BENCH_EXE:-build/win64/bench/windows/dialog_run_bench.exe}
cli=${DIALOG_BENCH_CLI:-build/win64/src/cli/gorvane.exe}
for exe in "$bench" "$cli"; do
  [[ $exe == none || -x $exe ]] || { echo "dialog_wine_bench.sh: build $exe first" >&2; exit 1; }
done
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

fresh_tree() {
  rm -rf "$scratch/tree"
  cp -r "$scratch/base" "$scratch/tree"
  sync
}

# The command's time, start to exit; it must clean every file and succeed.
time_cli() {
  local start end
  start=$(date +%s.%N)
  "$WINE_RUN" "$cli" --yes --quiet "$@" 'C:\bench\tree' </dev/null >/dev/null || return
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.2f s", $2 - $1 }'
}

for ((run = 1; run <= runs; run++)); do
  fresh_tree
  took=$("$WINE_RUN" "$bench" 'C:\bench\tree' </dev/null)
  echo "dialog, $files files: $took"
  [[ $cli == none ]] && continue
  fresh_tree
  took=$(time_cli)
  echo "gorvane.exe, $files files: $took"
  fresh_tree
  took=$(time_cli -j1)
  echo "gorvane.exe -j1, $files files: $took"
done
