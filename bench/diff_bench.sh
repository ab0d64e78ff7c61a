#!/usr/bin/env bash
# Times `gorvane --diff` against `gorvane --check` on a tree whose every file changes
# (--headers --block-comments), output to /dev/null: both read and clean every file,
# and --diff besides writes the changes, which is what the ratio shows. The tree is
# the real C and C++ sources under /usr/include and /usr/src, once with LF and once
# with CR LF line ends (as bench/tree_bench.sh makes it). Prints the best wall time
# and the mean CPU time (user + system) of each, and their ratios.
#
#   bench/diff_bench.sh
# Environment: DIFF_BENCH_DIR (scratch, default /tmp/gorvane-diff-bench; every file
# is made inside it), DIFF_BENCH_RUNS (timed runs per command, default 5), GORVANE (a
# built binary; otherwise one is built here).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
scratch=${DIFF_BENCH_DIR:-/tmp/gorvane-diff-bench}
runs=${DIFF_BENCH_RUNS:-5}

source "$repo/bench/source_tree.sh"
build_gorvane diff-bench
mkdir -p "$scratch"
tree=$scratch/tree
make_source_tree "$tree"
files=$(find "$tree" -type f ! -name .done | wc -l)
bytes=$(find "$tree" -type f ! -name .done -printf '%s\n' | awk '{s += $1} END {print s}')
changing=$("$GORVANE" --check --headers --block-comments "$tree" 2>/dev/null | wc -l || true)

json=$scratch/hyperfine.json
echo "== $files files, $((bytes / 1000000)) MB, $changing of them changing"
# --check exits 1 when something would change.
hyperfine --style basic --runs "$runs" --warmup 1 -i --export-json "$json" \
  -n check "$GORVANE --check --headers --block-comments $tree >/dev/null" \
  -n diff "$GORVANE --diff --headers --block-comments $tree >/dev/null"
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
c, d = r["check"], r["diff"]
cpu = lambda x: x["user"] + x["system"]
print(f"--check: wall {min(c['times']):.2f} s, user {c['user']:.2f} s, sys {c['system']:.2f} s, CPU {cpu(c):.2f} s")
print(f"--diff:  wall {min(d['times']):.2f} s, user {d['user']:.2f} s, sys {d['system']:.2f} s, CPU {cpu(d):.2f} s")
print(f"--diff / --check: wall {min(d['times']) / min(c['times']):.2f} x, CPU {cpu(d) / cpu(c):.2f} x")
PY
