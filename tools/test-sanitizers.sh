#!/usr/bin/env bash
# The native tests under the sanitizers: the whole suite with AddressSanitizer and
# UBSan, the walk tests (the only ones with threads) with ThreadSanitizer, and a
# fuzz run of the cleaner from the seeds in fuzz/corpus (about a minute, the same on every machine).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/step.sh
jobs=$(nproc)

address() {
  cmake --preset debug >/dev/null
  cmake --build --preset debug -j "$jobs"
  ctest --preset debug -j "$jobs"
}

thread() {
  # ThreadSanitizer wants a fixed memory layout that newer kernels' wider mmap
  # randomisation can break; where the system lets us, the tests run without it.
  local no_aslr=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$jobs"
  "${no_aslr[@]}" ctest --preset tsan -j "$jobs"
}

fuzz() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  # New inputs go to a scratch folder; the seeds in the repository stay as they are.
  rm -rf build/fuzz/corpus
  mkdir -p build/fuzz/corpus
  # libFuzzer reports every input that finds something new: the log keeps them, and a
  # failure shows its end (the fault, the input and the file it went to).
  # A fixed seed and count of runs (about a minute) make the run the same on every
  # machine, so that a red run is one anybody can repeat; longer runs with other seeds
  # are for finding new faults, not for telling whether a change broke an old one.
  if ! build/fuzz/fuzz/clean_text_fuzz -seed=1 -runs=120000 -print_final_stats=1 -artifact_prefix=build/fuzz/ \
    build/fuzz/corpus fuzz/corpus >build/fuzz/fuzz.log 2>&1; then
    tail -n 60 build/fuzz/fuzz.log >&2
    return 1
  fi
  grep -E '^(Done|stat::)' build/fuzz/fuzz.log
}

step "AddressSanitizer and UBSan, all native tests" address
step "ThreadSanitizer, walk tests" thread
step "fuzz smoke run" fuzz
