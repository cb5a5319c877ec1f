#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg and runs the installed lumo-capture from PATH
# for five emulated seconds, checking that it wrote its pictures (the overlay file is found
# beside the real program through the bin/ link). A package that was not installed before is
# purged again afterwards. scripts/package_check.sh [BUILD_DIR]: with a build tree (test.sh
# passes its own) nothing is built again, and the check takes a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
deb=$(scripts/package.sh "$@")
echo "Installing $deb"
was_installed=0
dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q "install ok installed" && was_installed=1
$sudo dpkg -i "$deb" > /dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"; [ "$was_installed" = 1 ] || $sudo dpkg -P lumo > /dev/null' EXIT
program=$(command -v lumo-capture)
[ "$program" = /usr/bin/lumo-capture ] || { echo "lumo-capture on PATH is $program" >&2; exit 1; }
(cd "$out" && lumo-capture --stop-after 5 --out pictures)
count=$(find "$out/pictures" -name '*.png' | wc -l)
[ "$count" -ge 2 ] || { echo "the installed lumo-capture wrote $count pictures" >&2; exit 1; }
for file in /usr/bin/lumo /usr/lib/lumo/LUMO87.OVR /usr/share/applications/lumo.desktop \
  /usr/share/icons/hicolor/128x128/apps/lumo.png /usr/share/man/man6/lumo.6 \
  /usr/share/man/man1/lumo-capture.1 /usr/share/doc/lumo/copyright /usr/share/doc/lumo/NOTICE; do
  [ -e "$file" ] || { echo "the package did not install $file" >&2; exit 1; }
done
echo "The package installs, and its lumo-capture wrote $count pictures from PATH"
