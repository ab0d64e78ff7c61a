#!/usr/bin/env bash
# The generated manual pages and completions against the built command:
#   docs_test.sh GORVANE_BINARY DOCS_FOLDER
# Each names exactly the options --help names, the pages render without a warning, and
# the completions complete what a user types.
set -uo pipefail
gorvane=$(realpath "$1") docs=$(realpath "$2")
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
same() { # what expected got
  [[ $2 == "$3" ]] || fail "$1:"$'\n'"  expected: $2"$'\n'"  got:      $3"
}
# The options a text names (-y, --dry-run), sorted, one line.
options_in() { grep -oE -- '(^|[^[:alnum:]-])--?[a-z][a-z-]*' | sed 's/^[^-]*//' | LC_ALL=C sort -u | tr '\n' ' '; }
words() { (($#)) && printf '%s\n' "$@" | LC_ALL=C sort | tr '\n' ' '; }

help_options=$("$gorvane" --help | options_in)
[[ $help_options == *--codepage* && $help_options == *-y* ]] || fail "--help names no options: $help_options"
# The code pages the command accepts, as its refusal lists them.
code_pages=$(words $("$gorvane" --codepage 1 x 2>&1 | grep -oE '[0-9]{3,}'))
[[ -n $code_pages ]] || fail "the command lists no code pages"

# ---- manual pages ----
for page in gorvane.1 gorvane.zh_CN.1; do
  # groff warns about every fault it meets with -ww; preconv reads the page's UTF-8.
  warnings=$(preconv -e UTF-8 "$docs/$page" | groff -man -Tutf8 -ww -z 2>&1)
  same "groff's warnings on $page" "" "$warnings"
  if command -v mandoc >/dev/null; then
    same "mandoc's warnings on $page" "" "$(mandoc -Tlint -W warning "$docs/$page" 2>&1)"
  fi
  text=$(preconv -e UTF-8 "$docs/$page" | groff -man -Tutf8 -rLL=300n -rHY=0 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
  same "options named in $page" "$help_options" "$(options_in <<<"$text")"
  # The --codepage entry ends in the list of code pages.
  same "code pages in $page" "$code_pages" "$(words $(grep -A2 -e '--codepage' <<<"$text" | tail -1 | sed 's/.*: //' | grep -oE '[0-9]+'))"
done
grep -q '^\.TH GORVANE 1 "[0-9-]*" "gorvane [0-9.]*"' "$docs/gorvane.1" || fail "gorvane.1 has no version in .TH"
grep -q '^\.SH "EXIT STATUS"' "$docs/gorvane.1" || fail "gorvane.1 has no EXIT STATUS"

# ---- bash ----
bash -n "$docs/gorvane.bash" || fail "gorvane.bash does not parse"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sub folder" "$work/--odd"
touch "$work/a b.c" "$work/sub folder/x.cpp"
# Completes the words before the last and prints the replies, sorted, on one line.
complete_bash() {
  (
    cd "$work" && source "$docs/gorvane.bash" &&
      COMP_WORDS=(gorvane "$@") COMP_CWORD=$# && _gorvane && words "${COMPREPLY[@]}"
  )
}
same "bash: options after -" "$help_options" "$(complete_bash -)"
same "bash: --co" "--codepage " "$(complete_bash --co)"
same "bash: --codepage" "$code_pages" "$(complete_bash --codepage '')"
same "bash: --codepage 93" "$(words $(tr ' ' '\n' <<<"$code_pages" | grep '^93'))" "$(complete_bash --codepage 93)"
same "bash: --codepage=" "$code_pages" "$(complete_bash --codepage = '')"
for option in -j --jobs; do
  same "bash: a number for $option" "" "$(complete_bash --yes "$option" '')"
done
same "bash: a path" "sub folder " "$(complete_bash --yes su)"
same "bash: paths" "$(words --odd 'a b.c' 'sub folder')" "$(complete_bash '')"
same "bash: a path behind --" "--odd " "$(complete_bash -- --o)"

# ---- zsh ----
if command -v zsh >/dev/null; then
  zsh -n "$docs/_gorvane" || fail "_gorvane does not parse"
  # The specs _arguments receives, one a line.
  specs=$(zsh -fc '_arguments() { print -l -- "$@"; }; source "$1"' zsh "$docs/_gorvane")
  zsh_options=$(grep -- '^[(-]' <<<"$specs" | grep -v '^-[sS]$' | sed -E 's/^\([^)]*\)//; s/[+=]?\[.*//' | LC_ALL=C sort -u | tr '\n' ' ')
  same "zsh: options" "$help_options" "$zsh_options"
  same "zsh: --codepage" "$code_pages" "$(words $(grep -- '^--codepage' <<<"$specs" | sed -E 's/.*:\(([^)]*)\)$/\1/'))"
  grep -qx '\*:path:_files' <<<"$specs" || fail "zsh: paths are not completed as files"
fi

# ---- fish ----
if command -v fish >/dev/null; then
  fish -n "$docs/gorvane.fish" || fail "gorvane.fish does not parse"
  complete_fish() { (cd "$work" && fish -N -c "source '$docs/gorvane.fish'; complete -C '$1'" | cut -f1 | LC_ALL=C sort -u | tr '\n' ' '); }
  # (fish offers the folder --odd too, rightly.)
  same "fish: options after -" "$help_options" "$(complete_fish 'gorvane -' | sed 's|--odd/ ||')"
  same "fish: --codepage" "$code_pages" "$(complete_fish 'gorvane --codepage ')"
  same "fish: paths" "$(words 'a b.c' 'sub folder/')" "$(complete_fish 'gorvane ' | sed 's/--odd\/ //')"
fi

((failures == 0))
