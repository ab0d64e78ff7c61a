#!/usr/bin/env bash
# What users do today without gorvane: strip the comments of each listed file (paths
# relative to the tree in $1) with gcc's preprocessor, one file at a time, in place.
# A file gcc refuses stays as it was; the loop goes on.
set -uo pipefail
cd "$1"
while IFS= read -r f; do
  gcc -fpreprocessed -dD -E -P "$f" -o "$f.stripped" 2>/dev/null && mv "$f.stripped" "$f"
done <"$2"
sync
