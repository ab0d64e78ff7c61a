#!/usr/bin/env bash
# The installer under Wine: a silent install for the current user and one for every user
# (into a folder of the user's, twice, as an upgrade), what each puts in place, the
# command found through PATH in a new cmd, and a silent uninstall that leaves none of it
# and nothing of the user's. PATH values longer than the installer's strings survive.
#   installer_test.sh WINE_RUN SETUP_EXE GORVANE_EXE GORVANE_COMMAND_EXE RUNNABLE_COMMAND_EXE VERSION
# GORVANE_EXE and GORVANE_COMMAND_EXE are the programs the installer holds; RUNNABLE_COMMAND_EXE
# a gorvane.exe this machine runs (the installed one is i686), put in the installed one's
# place to run it.
# Runs inside a session of tools/wine-session.sh; touches only its prefix.
set -uo pipefail
wine_run=$1
setup=$2
product_exe=$3
product_command=$4
command_exe=$5
version=$6
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
win() { "$wine_run" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
unix_path() { win winepath -u "$1"; }

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Gorvane'
user_environment='HKCU\Environment'
machine_environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

# The data of a registry value; fails when there is none.
reg_value() {
  local out
  out=$(win reg query "$1" /v "$2") || return 1
  sed -n "s/^    $2    REG_[A-Z_]*    //p" <<<"$out"
}
expect_path() {
  local now
  now=$(reg_value "$1" Path)
  [[ $now == "$2" ]] || fail "$3: PATH in $1 ends in: ${now: -200}"
}
set_path() {
  win reg add "$1" /v Path /t REG_EXPAND_SZ /d "$2" /f >/dev/null
}
# Waits for the uninstaller, which goes on from a copy of itself after its first process ends.
wait_gone() {
  for _ in $(seq 240); do
    reg_value "$1\\$uninstall_key" InstallLocation >/dev/null || return 0
    sleep 0.5
  done
  fail "the uninstaller left $1\\$uninstall_key"
}

# Checks everything one install put in place; sets $location and $folder.
check_installed() {
  local root=$1 what=$2 start_menu=$3
  local key=$root\\$uninstall_key
  location=$(reg_value "$key" InstallLocation) || {
    fail "$what: no uninstall entry"
    return
  }
  folder=$(unix_path "$location")
  cmp -s "$folder/Gorvane.exe" "$product_exe" || fail "$what: Gorvane.exe"
  cmp -s "$folder/bin/gorvane.exe" "$product_command" || fail "$what: bin/gorvane.exe"
  for file in readme.txt LICENSE.txt uninstall.exe; do
    [[ -f $folder/$file ]] || fail "$what: no $file"
  done
  [[ -f $(unix_path "$start_menu")/Gorvane.lnk ]] || fail "$what: no shortcut in $start_menu"
  local name want
  declare -A values=([DisplayName]=Gorvane [DisplayVersion]=$version [Publisher]='The Gorvane developers'
                     [DisplayIcon]="$location\\Gorvane.exe,0" [InstallLocation]=$location
                     [UninstallString]="\"$location\\uninstall.exe\""
                     [QuietUninstallString]="\"$location\\uninstall.exe\" /S")
  for name in "${!values[@]}"; do
    want=${values[$name]}
    [[ $(reg_value "$key" "$name") == "$want" ]] || fail "$what: $name is $(reg_value "$key" "$name"), wanted $want"
  done
  local size
  size=$(reg_value "$key" EstimatedSize)
  ((size > 0)) || fail "$what: EstimatedSize $size"
}
check_removed() {
  local what=$1 start_menu=$2
  for file in Gorvane.exe readme.txt LICENSE.txt uninstall.exe bin/gorvane.exe; do
    [[ ! -e $folder/$file ]] || fail "$what: left $file"
  done
  [[ ! -e $(unix_path "$start_menu")/Gorvane.lnk ]] || fail "$what: left the shortcut"
}
# The command through PATH in a new cmd, as a user would call it.
check_found_through_path() {
  cp "$command_exe" "$folder/bin/gorvane.exe"
  local said
  said=$(win cmd /c gorvane --version)
  [[ $said == "gorvane $version" ]] || fail "$1: gorvane --version in a new cmd said: $said"
}

# A user PATH longer than the installer's strings (1,024 characters), with entries of the
# user's own and one that ends in a semicolon.
long_path='C:\Own Tools'
while ((${#long_path} < 3000)); do long_path+=";C:\\Tools\\folder number ${#long_path}"; done
long_path+=';'
# The session's own user PATH comes back at the end, for the tests after this one.
if user_path=$(reg_value "$user_environment" Path); then
  trap 'set_path "$user_environment" "$user_path"' EXIT
else
  trap 'win reg delete "$user_environment" /v Path /f >/dev/null' EXIT
fi
set_path "$user_environment" "$long_path"
machine_path=$(reg_value "$machine_environment" Path)

# ---- for the current user ----
win "$setup" /S /CurrentUser || fail "the install for the current user failed"
user_programs=$(win cmd /c echo %APPDATA%)'\Microsoft\Windows\Start Menu\Programs'
check_installed HKCU "for the current user" "$user_programs"
[[ $location == "$(win cmd /c echo %LOCALAPPDATA%)\\Programs\\Gorvane" ]] || fail "installed for the user into $location"
expect_path "$user_environment" "$long_path$location\\bin;" "the install for the user"
expect_path "$machine_environment" "$machine_path" "the install for the user"
# (Wine cuts a PATH value at 1,024 characters when it makes a program's environment
# from the registry, so the command is run through PATH below, where PATH is short.)
win "$(reg_value "HKCU\\$uninstall_key" QuietUninstallString | sed 's/^"\(.*\)" \/S$/\1/')" /S || fail "the uninstall failed"
wait_gone HKCU
check_removed "for the current user" "$user_programs"
[[ ! -e $folder ]] || fail "the uninstall left the folder it made: $(ls -A "$folder")"
expect_path "$user_environment" "$long_path" "the uninstall for the user"

# ---- for every user (Wine's user is an administrator), into a folder of the user's ----
# (/D= takes no quotes, which Wine would put around a name with a blank.)
own='C:\Tools'
own_folder=$(unix_path "$own")
mkdir -p "$own_folder"
echo mine >"$own_folder/notes.txt"
win "$setup" /S "/D=$own" || fail "the install for every user failed"
# Again, without /D: the upgrade goes where the first one went.
win "$setup" /S || fail "the upgrade failed"
machine_programs=$(win cmd /c echo %ProgramData%)'\Microsoft\Windows\Start Menu\Programs'
check_installed HKLM "for every user" "$machine_programs"
[[ $location == "$own" ]] || fail "the upgrade went to $location"
expect_path "$machine_environment" "$machine_path;$own\\bin" "the install and upgrade for every user"
expect_path "$user_environment" "$long_path" "the install for every user"
check_found_through_path "for every user"
win "$own_folder/uninstall.exe" /S || fail "the uninstall failed"
wait_gone HKLM
check_removed "for every user" "$machine_programs"
[[ $(cat "$own_folder/notes.txt" 2>/dev/null) == mine && -d $own_folder && ! -e $own_folder/bin ]] ||
  fail "the uninstall took more than its own: $(ls -A "$own_folder")"
expect_path "$machine_environment" "$machine_path" "the uninstall for every user"

((failures == 0)) || exit 1
echo "installer_test: passed"
