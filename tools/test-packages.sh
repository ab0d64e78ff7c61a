#!/usr/bin/env bash
# Makes the packages from the release and win32 builds (tools/test-all.sh builds both) and
# checks them: the Debian package passes lintian, installs with apt-get, works, and goes
# again; the Windows zip holds the tested Gorvane.exe and texts Notepad reads.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
packages=$PWD/build/packages
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "test-packages: $*" >&2
  exit 1
}

# ---- the Debian package ----
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
cpack --preset release
deb=$packages/gorvane_${version}_amd64.deb
lintian --allow-root --fail-on error "$deb" | tee "$work/lintian"
# The manual page is in place where lintian looks for it.
! grep -q 'no-manual-page' "$work/lintian" || fail "lintian finds no manual page"
# The command is the package's only program: no test or benchmark binary comes along.
[[ $(dpkg-deb --contents "$deb" | awk '$1 ~ /^-..x/ {print $6}') == ./usr/bin/gorvane ]] ||
  fail "the package installs other programs: $(dpkg-deb --contents "$deb")"
catalogue=/usr/share/locale/zh_CN/LC_MESSAGES/gorvane.mo
dpkg-deb --contents "$deb" >"$work/contents"
grep -q " \.$catalogue\$" "$work/contents" || fail "the package holds no $catalogue"
# Slim Debian images tell dpkg not to unpack manual pages and catalogues (path-exclude in
# /etc/dpkg/dpkg.cfg.d/); let this package's through, so that the check of them is real.
if grep -qs '^path-exclude.*/usr/share/\(man\|locale\)' /etc/dpkg/dpkg.cfg.d/*; then
  include=/etc/dpkg/dpkg.cfg.d/zz-gorvane-test
  { printf 'path-include=/usr/share/man/%s/gorvane.1.gz\n' man1 zh_CN/man1; echo "path-include=$catalogue"; } |
    $SUDO tee "$include" >/dev/null
  trap 'rm -rf "$work"; $SUDO rm -f "$include"' EXIT
fi
$SUDO apt-get install -y -qq "$deb" >/dev/null

# What the package put in place.
[[ $(command -v gorvane) == /usr/bin/gorvane ]] || fail "gorvane is not /usr/bin/gorvane"
[[ $(gorvane --version) == "gorvane $version" ]] || fail "gorvane --version says: $(gorvane --version)"
[[ $(man -w gorvane) == /usr/share/man/man1/gorvane.1.gz ]] || fail "man -w gorvane says: $(man -w gorvane 2>&1)"
[[ $(man -L zh_CN -w gorvane) == /usr/share/man/zh_CN/man1/gorvane.1.gz ]] ||
  fail "man -L zh_CN -w gorvane says: $(man -L zh_CN -w gorvane 2>&1)"
man -l /usr/share/man/man1/gorvane.1.gz 2>&1 | grep -q 'EXIT STATUS' || fail "the manual page does not render"
# The bash completion, from where bash-completion loads it.
completion=/usr/share/bash-completion/completions/gorvane
complete_gorvane() {
  bash -c 'source "$1" && shift && COMP_WORDS=(gorvane "$@") COMP_CWORD=$# && _gorvane && echo "${COMPREPLY[*]}"' \
    bash "$completion" "$@"
}
[[ $(complete_gorvane --co) == --codepage ]] || fail "bash completes --co as: $(complete_gorvane --co 2>&1)"
[[ " $(complete_gorvane --codepage '') " == *" 936 "* ]] ||
  fail "bash completes --codepage as: $(complete_gorvane --codepage '' 2>&1)"
for file in /usr/share/zsh/vendor-completions/_gorvane /usr/share/fish/vendor_completions.d/gorvane.fish; do
  [[ -s $file ]] || fail "$file is missing"
done

# One run on a small tree under each locale: both C files cleaned, the text file left alone,
# and the summary and a failure told in the locale's language.
declare -A summary=([C.UTF-8]='Files cleaned: 2; unchanged: 0; skipped: 0; archives deleted: 0'
                    [zh_CN.UTF-8]='已清理 2 个文件, 未改变 0 个, 跳过 0 个, 已删除 0 个归档文件')
declare -A not_found=([C.UTF-8]="$work/gone.c was not found." [zh_CN.UTF-8]="没有找到 $work/gone.c。")
for locale in C.UTF-8 zh_CN.UTF-8; do
  tree=$work/$locale
  mkdir -p "$tree/sub"
  printf 'int a; // note\n' >"$tree/a.c"
  printf '/* kept */ int b; // note\r\n' >"$tree/sub/b.cpp"
  printf '// not C\n' >"$tree/notes.txt"
  LANG=$locale LC_ALL= LANGUAGE= gorvane --yes "$tree" >"$work/out" 2>&1 ||
    fail "gorvane failed under LANG=$locale: $(cat "$work/out")"
  echo "LANG=$locale:"
  sed 's/^/  /' "$work/out"
  [[ $(cat "$tree/a.c") == 'int a; ' ]] || fail "a.c under LANG=$locale: $(cat "$tree/a.c")"
  [[ $(cat "$tree/sub/b.cpp") == $'/* kept */ int b; \r' ]] || fail "b.cpp under LANG=$locale"
  [[ $(cat "$tree/notes.txt") == '// not C' ]] || fail "notes.txt was changed under LANG=$locale"
  [[ $(head -n 1 "$work/out") == "${summary[$locale]}" ]] || fail "the summary under LANG=$locale is not in its language"
  LANG=$locale LC_ALL= LANGUAGE= gorvane "$work/gone.c" >"$work/out" 2>&1 && fail "a missing file did not fail"
  grep -qxF "${not_found[$locale]}" "$work/out" || fail "the failure under LANG=$locale: $(cat "$work/out")"
done

$SUDO apt-get remove -y -qq gorvane >/dev/null
[[ ! -e /usr/bin/gorvane ]] || fail "removing the package left /usr/bin/gorvane"

# ---- the Windows zip ----
cpack --preset win32
zip=$packages/Gorvane-$version-win32.zip
top=Gorvane-$version-win32
(cd "$work" && cmake -E tar xf "$zip")
[[ $(cd "$work/$top" && find . -type f | LC_ALL=C sort | tr '\n' ' ') == './Gorvane.exe ./LICENSE.txt ./bin/gorvane.exe ./readme.txt ' ]] ||
  fail "the zip holds: $(cd "$work/$top" && find . -type f)"
cmp -s "$work/$top/Gorvane.exe" build/win32/src/app/Gorvane.exe || fail "the zip's Gorvane.exe is not the one built"
cmp -s "$work/$top/bin/gorvane.exe" build/win32/src/cli/gorvane.exe || fail "the zip's gorvane.exe is not the one built"
# Both programs ship without debug sections.
for exe in "$work/$top/Gorvane.exe" "$work/$top/bin/gorvane.exe"; do
  [[ $(i686-w64-mingw32-objdump -h "$exe" | grep -c '\.debug') == 0 ]] || fail "$(basename "$exe") carries debug sections"
done
# Each text is code page 936 with CR LF line ends and reads back as its source.
check_windows_text() {
  local shipped=$1 source=$2
  perl -0777 -ne 's/\r\n//g; exit(/[\r\n]/ ? 1 : 0)' "$shipped" ||
    fail "$(basename "$shipped") has a line end other than CR LF"
  iconv -f CP936 -t UTF-8 "$shipped" | tr -d '\r' | cmp -s - "$source" ||
    fail "$(basename "$shipped") does not read back from code page 936 as its source"
}
check_windows_text "$work/$top/readme.txt" <(sed "s/@PROJECT_VERSION@/$version/g" packaging/windows/readme.txt.in)
check_windows_text "$work/$top/LICENSE.txt" LICENSE
echo "test-packages: $(cd "$packages" && ls -l gorvane_* gorvane-* Gorvane-* | awk '{print $9, $5}' | tr '\n' ';')"
