#!/usr/bin/env bash
# Renders the main dialog and the confirmation dialog (for a folder of 120 characters)
# to PNG files, as they look under Wine on a virtual X display with the Chinese fonts
# installed, and fails when a dialog does not show. Needs the x86_64 build:
#   cmake --preset win64 && cmake --build --preset win64 -j2
#   tools/screenshot.sh [OUTPUT_FOLDER]     (default: docs)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}
build=build/win64
mkdir -p "$out"
source tools/wine-session.sh
wine_session_start

# A folder of 120 characters: the dialogs show its drive and its last folder.
long_folder='C:\work\客户项目\二〇二四年度\嵌入式控制器固件开发\电机驱动与功率管理模块\硬件抽象层与板级支持包\外设驱动程序源代码\定时器与脉宽调制\高级控制定时器\互补输出与死区插入逻辑\通道一与通道二\单元测试与集成测试用例\最终版源代码'

# Grabs the virtual desktop and cuts away its empty ground around the dialog.
grab() {
  import -window root "$1"
  convert "$1" -crop "$2+0+0" +repage -trim +repage "$1" 2>/dev/null  # a blank ground trims to a speck
}

# Whether a picture shows a dialog: more than a speck, in more than two colours.
shows_dialog() {
  local width height colours
  read -r width height colours < <(identify -format '%w %h %k' "$1")
  ((width >= 200 && height >= 100 && colours > 2))
}

# Runs a program on a virtual desktop and grabs the desktop once the program has
# said it is ready (when it is given a file to create) and two grabs half a second
# apart show the same dialog. Fails when that does not happen within a minute.
shoot() {
  local name=$1 ready=$2 size=800x500
  shift 2
  local now=$WINEPREFIX/now.png before=$WINEPREFIX/before.png
  "$WINE_RUN" explorer "/desktop=$name,$size" "$@" </dev/null >/dev/null 2>&1 &
  local pid=$! shown=false
  rm -f "$before"
  for _ in $(seq 120); do
    sleep 0.5
    [[ -z $ready || -e $ready ]] || continue
    grab "$now" "$size"
    if shows_dialog "$now" && [[ -e $before ]] &&
      [[ $(identify -format '%#' "$now") == $(identify -format '%#' "$before") ]]; then
      shown=true
      break
    fi
    mv "$now" "$before"
  done
  kill "$pid" 2>/dev/null || true
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  /usr/lib/wine/wineserver64 -w 2>/dev/null || true
  if ! $shown; then
    echo "screenshot.sh: $name.png: no dialog showed within a minute" >&2
    exit 1
  fi
  mv "$now" "$out/$name.png"
}

shoot main-dialog "" "$build/src/app/Gorvane.exe"
# The preview creates the file (Z: is the root of this machine) once the confirmation is painted.
ready=$WINEPREFIX/confirm-ready
shoot confirm-dialog "$ready" "$build/src/ui/dialog_preview.exe" "$long_folder" "Z:${ready//\//\\}"
echo "$out/main-dialog.png $out/confirm-dialog.png"
