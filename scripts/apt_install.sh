#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet, through sudo
# when not run as root: scripts/apt_install.sh PACKAGE...  Every script that needs packages calls
# this one helper. It waits for a dpkg lock another installer holds rather than failing.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  "${missing[@]}"
