#!/usr/bin/env bash
# Times `gorvane` on trees of real C and C++ sources (the .c, .cc, .cpp, .h and .hpp
# files under /usr/include and /usr/src, copied over and over, half of the copies
# with CR LF line ends) against copying the tree and syncing it (the floor) and
# against gcc's comment stripping, file by file. Every timed run starts from a fresh,
# synced copy of the uncleaned tree. gorvane runs with --headers --block-comments, so
# that it rewrites every file of the tree ("the tree in place, every file changing"),
# as the copy copies and gcc strips every file; each timed command ends with a sync,
# as the floor does, and the figure quoted is the best of the runs. A clean copy
# (--output, at -j1) of the uncleaned tree is timed against the same floor, since it
# is what `cp -r` and a sync do, and cleaning besides. Prints each time as a ratio to
# the floor, then the peak memory of gorvane at several job counts. Last, a clean
# copy of 3,000 small files under low limits of open files (ulimit -n 64 and 80)
# against the same copy under the usual limit.
#
#   bench/tree_bench.sh [SIZE...]      sizes in trees of 1x (3 copies, >= 20,000 files
#                                      and >= 200 MB here); default: 1 2 4
# Environment: TREE_BENCH_DIR (scratch, default /tmp/gorvane-tree-bench; needs about
# 3 GB for size 4; every tree and run is made inside it, so a folder on another file
# system, such as a loop-mounted image, times that one), TREE_BENCH_COPIES (copies of
# the sources in a 1x tree, default 3), TREE_BENCH_RUNS (timed runs per command, default 3),
# TREE_BENCH_GCC_EVERY (gcc runs on every Nth file and its time is scaled up by bytes,
# default 10), GORVANE (a built binary; otherwise one is built here).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=${TREE_BENCH_DIR:-/tmp/gorvane-tree-bench}
runs=${TREE_BENCH_RUNS:-3}
gcc_every=${TREE_BENCH_GCC_EVERY:-10}
copies_per_size=${TREE_BENCH_COPIES:-3}  # copies in a 1x tree
[[ $# -gt 0 ]] || set -- 1 2 4

source "$repo/bench/source_tree.sh"
build_gorvane tree-bench
mkdir -p "$scratch"

# One LF copy of the sources, and the same in CR LF.
base=$scratch/base
make_source_tree "$base"

# Peak resident memory (KiB) of one gorvane run on a fresh copy of $1 with $2 jobs.
peak_rss() {
  rm -rf "$scratch/run" && cp -r "$1" "$scratch/run" && sync
  /usr/bin/time -v "$GORVANE" --yes --quiet --headers --block-comments -j "$2" "$scratch/run" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ {print $2}'
}

summary=()
for size in "$@"; do
  tree=$scratch/tree-$((size * copies_per_size))copies
  if [[ ! -f $tree/.done ]]; then
    rm -rf "$tree"
    mkdir -p "$tree"
    for ((i = 0; i < size * copies_per_size; i++)); do
      if ((i % 2)); then form=crlf; else form=lf; fi
      cp -r "$base/$form" "$tree/copy$i"
    done
    touch "$tree/.done"
  fi
  files=$(find "$tree" -type f ! -name .done | wc -l)
  bytes=$(find "$tree" -type f ! -name .done -printf '%s\n' | awk '{s += $1} END {print s}')

  # gcc is slow enough that it runs on a sample; its time is scaled by the bytes.
  list=$scratch/gcc-sample-$size.txt
  (cd "$tree" && find . -type f ! -name .done | sort | awk -v n="$gcc_every" 'NR % n == 0') >"$list"
  sample_bytes=$(cd "$tree" && tr '\n' '\0' <"$list" | xargs -0 stat -c %s | awk '{s += $1} END {print s}')

  fresh="rm -rf $scratch/run && cp -r $tree $scratch/run && sync"
  json=$scratch/hyperfine-$size.json
  echo "== tree ${size}x: $files files, $((bytes / 1000000)) MB; gcc on $(wc -l <"$list") files, $((sample_bytes / 1000000)) MB"
  every="--yes --quiet --headers --block-comments"
  hyperfine --style basic --runs "$runs" --export-json "$json" \
    -n floor --prepare "rm -rf $scratch/run && sync" "cp -r $tree $scratch/run && sync" \
    -n in-place-every-file-j1 --prepare "$fresh" "$GORVANE $every -j1 $scratch/run && sync" \
    -n in-place-every-file --prepare "$fresh" "$GORVANE $every $scratch/run && sync" \
    -n gorvane-output-j1 --prepare "rm -rf $scratch/out && sync" \
    "$GORVANE --quiet --headers -j1 --output $scratch/out $tree && sync" \
    -n gcc-sample --prepare "$fresh" "bash $repo/bench/gcc_strip_loop.sh $scratch/run $list"

  rss="j1 $(peak_rss "$tree" 1) KiB, j$(nproc) $(peak_rss "$tree" "$(nproc)") KiB, j64 $(peak_rss "$tree" 64) KiB"
  summary+=("$(python3 - "$json" "$bytes" "$sample_bytes" "$size" "$rss" <<'PY'
import json, sys
data, total, sample, size, rss = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
t = {r["command"]: min(r["times"]) for r in json.load(open(data))["results"]}
floor = t["floor"]
gcc = t["gcc-sample"] * total / sample
j1, jd = t["in-place-every-file-j1"], t["in-place-every-file"]
print(f"{size}x: floor {floor:.2f} s | tree in place, every file changing: -j1 {j1:.2f} s = {j1 / floor:.2f} x floor"
      f", default jobs {jd:.2f} s = {jd / floor:.2f} x floor"
      f" | --output -j1 {t['gorvane-output-j1']:.2f} s = {t['gorvane-output-j1'] / floor:.2f} x floor"
      f" | gcc (scaled from sample) {gcc:.1f} s = {gcc / floor:.1f} x floor, {gcc / jd:.0f} x gorvane"
      f"\n    peak RSS: {rss}")
PY
)")
done
# A clean copy of many small files under low limits of open files, which keep the
# window of files in flight small.
small=$scratch/small-3000
if [[ ! -f $small/.done ]]; then
  rm -rf "$small"
  for ((d = 0; d < 30; d++)); do
    mkdir -p "$small/d$d"
    for ((f = 0; f < 100; f++)); do printf 'int a; // one\n\tint b; /* two */\n' >"$small/d$d/$f.c"; done
  done
  touch "$small/.done"
fi
limits_json=$scratch/hyperfine-limits.json
hyperfine --style basic --runs "$runs" --export-json "$limits_json" \
  -n output-default-limit --prepare "rm -rf $scratch/out && mkdir $scratch/out" \
  "$GORVANE --quiet --output $scratch/out $small" \
  -n output-ulimit-80 --prepare "rm -rf $scratch/out && mkdir $scratch/out" \
  "ulimit -n 80 && $GORVANE --quiet --output $scratch/out $small" \
  -n output-ulimit-64 --prepare "rm -rf $scratch/out && mkdir $scratch/out" \
  "ulimit -n 64 && $GORVANE --quiet --output $scratch/out $small"
limits=$(python3 - "$limits_json" <<'PY'
import json, sys
t = {r["command"]: min(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
base = t["output-default-limit"]
print(f"--output of 3,000 small files: default limit {base:.2f} s"
      f" | ulimit -n 80 {t['output-ulimit-80']:.2f} s = {t['output-ulimit-80'] / base:.2f} x"
      f" | ulimit -n 64 {t['output-ulimit-64']:.2f} s = {t['output-ulimit-64'] / base:.2f} x")
PY
)

rm -rf "$scratch/run" "$scratch/out"
echo
echo "== ratios to the floor (cp -r + sync), best of $runs"
printf '%s\n' "${summary[@]}"
echo "$limits"
