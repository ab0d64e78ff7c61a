# Sourced by the scripts that run Windows programs: one X server, one fresh Wine prefix
# and one persistent wineserver for the whole session, torn down on exit.
#   wine_session_start   sets WINEPREFIX and DISPLAY; wine_session_stop ends it all.
# Nothing in the prefix leads out of it: Wine's programs get a home folder of their own
# inside it (tools/wine-run), and every shell folder (Desktop, Documents, ...) is a real
# folder there, so a folder browser confirmed on its first choice shows only scratch.

GORVANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WINE_RUN=$GORVANE_ROOT/tools/wine-run

wine_session_start() {
  export LC_ALL=zh_CN.UTF-8
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d /tmp/gorvane-wine.XXXXXX)
  mkdir "$WINEPREFIX/home"
  trap wine_session_stop EXIT
  local display_file=$WINEPREFIX.display
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$display_file")
  rm -f "$display_file"

  "$WINE_RUN" wineboot -i </dev/null >/dev/null 2>&1
  wine_contain_shell_folders
  # Every program inside one virtual desktop: without a window manager, hiding a
  # top-level X window waits two seconds for one; the desktop also draws title bars.
  wine_reg 'HKCU\Software\Wine\Explorer' Desktop Default
  wine_reg 'HKCU\Software\Wine\Explorer\Desktops' Default 1024x768
  # The Chinese fonts the dialogs ask for, drawn by the one CJK font installed.
  local face
  for face in 黑体 SimHei 宋体 SimSun 新宋体 NSimSun; do
    wine_reg 'HKCU\Software\Wine\Fonts\Replacements' "$face" 'WenQuanYi Micro Hei'
  done
  /usr/lib/wine/wineserver64 -k || true
  /usr/lib/wine/wineserver64 -w || true
  # A persistent server makes each program start fast; the services start once here,
  # with no inherited pipe that would keep a caller (ctest) waiting for them.
  /usr/lib/wine/wineserver64 -p </dev/null >/dev/null 2>&1
  "$WINE_RUN" cmd /c exit </dev/null >/dev/null 2>&1
}

# wineboot links the user's shell folders to the XDG folders of the home folder; each
# link becomes an empty folder of its own. Fails when anything in drive C still leads
# out of the prefix.
wine_contain_shell_folders() {
  local link
  while IFS= read -r -d '' link; do
    rm "$link" && mkdir "$link"
  done < <(find "$WINEPREFIX/drive_c" -type l -print0)
  if [[ -n $(find "$WINEPREFIX/drive_c" -type l) ]]; then
    echo "wine-session.sh: links left in $WINEPREFIX/drive_c" >&2
    return 1
  fi
}

wine_reg() {
  "$WINE_RUN" reg add "$1" /v "$2" /d "$3" /f </dev/null >/dev/null 2>&1
}

wine_session_stop() {
  /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  [[ -n ${XVFB_PID:-} ]] && kill "$XVFB_PID" 2>/dev/null || true
  [[ -n ${WINEPREFIX:-} && $WINEPREFIX == /tmp/gorvane-wine.* ]] && rm -rf "$WINEPREFIX"
  return 0
}
