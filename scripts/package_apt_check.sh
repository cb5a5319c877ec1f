#!/usr/bin/env bash
# Installs the package with apt on a bare Debian that lacks the video libraries, and records a
# video there: apt must pull in every library the package needs (FFmpeg's too), and the installed
# lumo-capture must then write an MP4. Needs root, debootstrap and the Debian archive:
#   scripts/package_apt_check.sh DEB [CHROOT]
# CHROOT is a bookworm minbase tree made by debootstrap; without one, one is made in a temporary
# folder (a few minutes) and removed at the end. A given tree is changed: give a copy.
set -euo pipefail
fail() { echo "package apt check: $*" >&2; exit 1; }
[ $# -ge 1 ] || fail "usage: scripts/package_apt_check.sh DEB [CHROOT]"
deb=$(realpath "$1")
[ "$(id -u)" -eq 0 ] || fail "run as root: apt and chroot need it"
root=${2:-}
made=""
if [ -z "$root" ]; then
  made=$(mktemp -d)
  root=$made
  echo "package apt check: making a bare bookworm in $root with debootstrap" >&2
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian > "$root.log" 2>&1 ||
    { cat "$root.log"; fail "debootstrap failed"; }
fi
cleanup() {
  umount "$root/proc" 2> /dev/null || true
  if [ -n "$made" ]; then rm -rf "$made" "$made.log"; fi
}
trap cleanup EXIT
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

in_root dpkg-query -W libavformat59 > /dev/null 2>&1 && fail "$root already has libavformat59"
cp "$deb" "$root/tmp/"
in_root apt-get update -q > /dev/null
echo "package apt check: apt install ./$(basename "$deb") on a system without FFmpeg" >&2
in_root apt-get install -y -q --no-install-recommends "./tmp/$(basename "$deb")" > "$root/tmp/apt.log" 2>&1 ||
  { cat "$root/tmp/apt.log"; fail "apt could not install the package"; }
for package in libavformat59 libavcodec59 libavutil57; do
  in_root dpkg-query -W -f='${Status}' "$package" | grep -q "install ok installed" ||
    fail "apt did not pull in $package"
done
in_root lumo-capture --quiet --stop-after 3 --video /tmp/apt-check.mp4 ||
  fail "the installed lumo-capture could not record a video"
[ -s "$root/tmp/apt-check.mp4" ] || fail "the installed lumo-capture wrote no video"
echo "apt installed the package on a bare bookworm without --install-recommends, pulled in" \
  "libavformat59, libavcodec59 and libavutil57, and its lumo-capture recorded an MP4 there"
