#!/usr/bin/env bash
# Checks the prefix of the running Wine session (tools/wine-session.sh): every shell
# folder the Windows programs are told of, the user's and the machine's, the
# temporary folder and the profile lie inside the prefix, with no link leading out.
set -euo pipefail
wine_run=$(dirname "$0")/wine-run
prefix=$(realpath "$WINEPREFIX")

folders=()
for key in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'; do
  while IFS= read -r line; do
    [[ $line =~ REG_(EXPAND_)?SZ[[:space:]]+(.+)$ ]] && folders+=("${BASH_REMATCH[2]%$'\r'}")
  done < <("$wine_run" reg query "$key" </dev/null 2>/dev/null)
done
while IFS= read -r line; do
  folders+=("${line%$'\r'}")
done < <("$wine_run" cmd /c 'echo %USERPROFILE%&echo %TEMP%&echo %PUBLIC%' </dev/null 2>/dev/null)
if ((${#folders[@]} < 20)); then
  echo "only ${#folders[@]} shell folders found: ${folders[*]}" >&2
  exit 1
fi

failed=0
mapfile -t unix < <("$wine_run" winepath -u "${folders[@]}" </dev/null 2>/dev/null)
for i in "${!folders[@]}"; do
  real=$(realpath -m "${unix[i]:-/}")
  if [[ $real != "$prefix"/* ]]; then
    echo "${folders[i]} leads to $real, outside the prefix $prefix" >&2
    failed=1
  fi
done
links=$(find "$prefix/drive_c" -type l)
if [[ -n $links ]]; then
  echo "links in drive C: $links" >&2
  failed=1
fi
echo "${#folders[@]} folders checked"
exit $failed
