#!/usr/bin/env bash
# Installs every Debian 12 package that building and testing Gorvane needs;
# with "native", only what building and running the gorvane command needs.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
if [[ ${1:-} == native ]]; then
  $SUDO apt-get install -y -qq --no-install-recommends cmake make g++ libcli11-dev gettext >/dev/null
  exit 0
fi
mapfile -t packages < <(grep -v '^#' "$(dirname "$0")/packages.txt")
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
# Wine gives the ANSI code page 936 only under a Chinese locale, and 950 (which some
# tests run in too) only under a Taiwanese one.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$' || ! locale -a 2>/dev/null | grep -qi '^zh_TW.utf8$'; then
  $SUDO sed -i -e 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' -e 's/^# *zh_TW.UTF-8 UTF-8/zh_TW.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
