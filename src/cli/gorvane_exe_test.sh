#!/usr/bin/env bash
# gorvane.exe under Wine, as a script would call it: exit codes, the filter, --check,
# --output and --diff, the language, and a tree whose names are in four scripts, each
# cleaned to the bytes the Linux command gives.
#   gorvane_exe_test.sh WINE_RUN GORVANE_EXE PRESS_CTRL_C_EXE
# Runs inside a session of tools/wine-session.sh; touches only its scratch folder.
set -uo pipefail
wine_run=$1
exe=$2
ctrl_c_exe=$3
scratch=$(mktemp -d /tmp/gorvane-exe-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs the command in the scratch folder: its exit code in $rc, its streams in out and err.
run() {
  "$wine_run" "$exe" "$@" >out 2>err </dev/null
  rc=$?
}
expect_rc() {
  [[ $rc == "$1" ]] || fail "$2: exit $rc, wanted $1; stderr: $(head -c 400 err)"
}

# A source and what the Linux command makes of it (the default options).
source_c=$'int a; // x\n/* b */\tint c;\n'
clean_c=$'int a; \n/* b */ int c;\n'
source_cpp=$'#include <s.h> // y\r\nint\tz; /* k */\r\n'
clean_cpp=$'#include <s.h> \r\nint z; /* k */\r\n'

# The four-script tree: folder and file names no ANSI code page holds all of.
names=("日本語/ソース" "한국어" "絵文字😀" "中文/源代码")
# And a folder deeper than MAX_PATH.
deep=deep
# Over 300 characters whether the shell counts characters or bytes.
while ((${#deep} < 340)); do deep+=/folder_with_a_long_name_$((${#deep} % 7))_深; done
names+=("$deep")
make_tree() {
  local top=$1 name
  for name in "${names[@]}"; do
    mkdir -p "$top/$name"
    printf '%s' "$source_c" >"$top/$name/主程序.c"
    printf '%s' "$source_cpp" >"$top/$name/코드😀.cpp"
  done
  printf '%s' "$source_c" >"$top/clean.h"  # a header: not chosen by default
}
check_tree() {
  local top=$1 what=$2 name
  for name in "${names[@]}"; do
    cmp -s "$top/$name/主程序.c" <(printf '%s' "$clean_c") || fail "$what: $name/主程序.c"
    cmp -s "$top/$name/코드😀.cpp" <(printf '%s' "$clean_cpp") || fail "$what: $name/코드😀.cpp"
  done
  cmp -s "$top/clean.h" <(printf '%s' "$source_c") || fail "$what: a header was cleaned"
}

# ---- exit codes and texts ----
run --version
expect_rc 0 "--version"
grep -qE '^gorvane [0-9.]+\r?$' out || fail "--version wrote: $(cat out)"
run --no-such-option
expect_rc 2 "an unknown option"
run
expect_rc 2 "no path"
run missing.c
expect_rc 1 "a missing file"
grep -qF '没有找到 missing.c。' err || fail "the Chinese failure text: $(cat err)"
LANGUAGE=en run missing.c
grep -qF 'missing.c was not found.' err || fail "LANGUAGE=en: $(cat err)"
# The help names the code page files are read in by default: the system's, where
# it is one the cleaner reads.
for locale_cp in zh_CN.UTF-8:936 zh_TW.UTF-8:950; do
  LANGUAGE=en GORVANE_WINE_LOCALE=${locale_cp%:*} run --help
  grep -qF "not UTF-8 (default ${locale_cp#*:})" out || fail "--help in ${locale_cp%:*}: $(grep -F UTF-8 out)"
done

# ---- the filter: standard input to standard output, bytes unchanged around it ----
printf '%s' "$source_cpp" | "$wine_run" "$exe" - >out 2>err
rc=$?
expect_rc 0 "the filter"
cmp -s out <(printf '%s' "$clean_cpp") || fail "the filter wrote: $(od -c out | head -4)"

# ---- a tree in four scripts and deeper than MAX_PATH: --check, --diff applied with git apply, --output, in place ----
make_tree tree
cp -r tree original
run --check tree
expect_rc 1 "--check on a tree that would change"
diff -r tree original >/dev/null || fail "--check changed the tree"

run --diff tree
expect_rc 0 "--diff"
mkdir patched && cp -r original patched/tree
(cd patched && git apply --whitespace=nowarn ../out) || fail "git apply took no diff: $(head -c 600 out)"
check_tree patched/tree "--diff applied"

run --output copy tree
expect_rc 0 "--output"
check_tree copy "--output"
diff -r tree original >/dev/null || fail "--output changed its source"

run -y tree
expect_rc 0 "cleaning in place"
check_tree tree "in place"
grep -qF '已清理' out || fail "the summary on a redirected stdout is not UTF-8: $(od -c out | head -3)"
run --check tree
expect_rc 0 "--check on a clean tree"

# ---- a file named by a path longer than MAX_PATH, given relative ----
mkdir -p "$deep"
printf '%s' "$source_c" >"$deep/a.c"
run -y "$deep/a.c"
expect_rc 0 "a file named by a path of ${#deep} characters"
cmp -s "$deep/a.c" <(printf '%s' "$clean_c") || fail "the file named by a path of ${#deep} characters was not cleaned"

# ---- Ctrl-C stops a run as SIGINT does: no new file, no temporary left, exit 130 ----
# The tree is large enough that the run is still going when the key comes.
mkdir many
for i in $(seq 2000); do printf '%s' "$source_c" >"many/f$i.c"; done
printf '%s' "$source_c" >source.c
printf '%s' "$clean_c" >clean.c
check_stopped_tree() {
  local what=$1 f
  [[ -z $(find many -name '*.gorvane-*') ]] || fail "$what: temporaries were left: $(find many -name '*.gorvane-*' | head -3)"
  for f in many/*.c; do
    cmp -s "$f" source.c || cmp -s "$f" clean.c || fail "$what: $f is neither as it was nor clean"
  done
}
"$wine_run" "$ctrl_c_exe" 2000 "$exe" -y -j1 many >out 2>err </dev/null
rc=$?
expect_rc 130 "Ctrl-C"
grep -qF '已中断: 没有再开始新的文件' out || fail "Ctrl-C: the summary does not say interrupted: $(cat out)"
check_stopped_tree "Ctrl-C"
# A second one ends the run at once, saying what may be left.
for f in many/*.c; do cp source.c "$f"; done
"$wine_run" "$ctrl_c_exe" --twice 2000 "$exe" -y -j1 many >out 2>err </dev/null
rc=$?
expect_rc 130 "a second Ctrl-C"
grep -qF '已立即中断' err || fail "a second Ctrl-C: $(cat err)"

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "gorvane.exe: all checks passed"
