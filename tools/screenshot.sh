#!/usr/bin/env bash
# Renders the main dialog and the confirmation dialog to PNG files, as they look under
# Wine on a virtual X display with the Chinese fonts installed. Needs the x86_64 build:
#   cmake --preset win64 && cmake --build --preset win64 -j2
#   tools/screenshot.sh [OUTPUT_FOLDER]     (default: docs)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
build=build/win64
mkdir -p "$out"
source tools/wine-session.sh
wine_session_start

# Runs a program on a virtual desktop, grabs the desktop, cuts away its empty ground
# around the dialog, and stops the program.
shoot() {
  local name=$1 size=800x500
  shift
  "$WINE_RUN" explorer "/desktop=$name,$size" "$@" </dev/null >/dev/null 2>&1 &
  local pid=$!
  sleep 4
  import -window root "$out/$name.png"
  convert "$out/$name.png" -crop "$size+0+0" +repage -trim +repage "$out/$name.png"
  kill "$pid" 2>/dev/null || true
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  /usr/lib/wine/wineserver64 -w 2>/dev/null || true
}

shoot main-dialog "$build/src/app/Gorvane.exe"
shoot confirm-dialog "$build/src/ui/dialog_preview.exe" 'C:\users\源代码\项目'
echo "$out/main-dialog.png $out/confirm-dialog.png"
