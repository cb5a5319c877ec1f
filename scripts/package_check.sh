#!/usr/bin/env bash
# Builds the Debian package and checks it as a distribution would: lintian shows no error and no
# warning, every library an ELF file of the package needs is its own or one its Depends names, the
# AppStream entry, the desktop entry and the man pages pass their validators, the
# package installs, its lumo-capture runs from PATH and writes the very pictures the build tree's
# does, and dpkg -r and dpkg -P leave nothing behind. scripts/package_check.sh [BUILD_DIR]: with a
# build tree (test.sh passes its own) nothing is built again, and the check takes a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
fail() { echo "package check: $*" >&2; exit 1; }
deb=$(scripts/package.sh "$@")
dir=$(dirname "$(dirname "$deb")")

echo "lintian $deb"
# Run as root, lintian only says it would rather not be: that line is not a finding.
# lintian's own exit code is not the finding (it fails on errors only): its log is read.
lintian -EvIL +pedantic "$deb" 2>&1 | grep -v "running with root privileges" > "$dir/lintian.log" ||
  true
if grep -E "^(E|W):" "$dir/lintian.log"; then fail "lintian reports errors or warnings (above)"; fi
lintian_tags=$(grep -cE "^[A-Z]:" "$dir/lintian.log" || true)

# Every ELF file shipped, modules too, against Depends: each library it needs that the package does
# not ship must come from a package that Depends names, or a machine without it fails at run time.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/,/ /g') "
elf_count=0
while IFS= read -r file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elf_count=$((elf_count + 1))
  for library in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ -n "$(find "$unpacked" -name "$library" -print -quit)" ] && continue
    owner=$(dpkg -S "*/$multiarch/$library" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$owner" ] || fail "no installed package holds $library, which ${file#"$unpacked"} needs"
    case "$depends" in *" $owner "*) ;; *)
      fail "${file#"$unpacked"} needs $library from $owner, which Depends lacks" ;;
    esac
  done
done < <(find "$unpacked" -type f)
rm -rf "$unpacked"
[ "$elf_count" -ge 5 ] || fail "the package holds $elf_count ELF files, not the five it should"
echo "every library that the package's $elf_count ELF files need is in it or in its Depends"

was_installed=0
dpkg-query -W -f='${Status}' lumo 2>/dev/null | grep -q "install ok installed" && was_installed=1
out=$(mktemp -d)
# A check that fails half-way takes away the package it installed, as a passing one does.
cleanup() {
  rm -rf "$out"
  if [ "$was_installed" = 0 ] && dpkg-query -W lumo > /dev/null 2>&1; then
    $sudo dpkg -P lumo > /dev/null
  fi
}
trap cleanup EXIT
$sudo dpkg -i "$deb" > /dev/null

appstreamcli validate --pedantic --no-net /usr/share/metainfo/*lumo*.metainfo.xml > "$out/as" ||
  { cat "$out/as"; fail "appstreamcli rejects the metainfo file"; }
desktop-file-validate /usr/share/applications/*lumo*.desktop || fail "the desktop entry is invalid"
for page in /usr/share/man/man6/lumo.6.gz /usr/share/man/man1/lumo-capture.1.gz; do
  # Under its own name: mandoc checks the file name's section against the page's.
  plain="$out/$(basename "$page" .gz)"
  zcat "$page" > "$plain"
  lint=$(cd "$out" && mandoc -Tlint -W warning "$(basename "$plain")" 2>&1 || true)
  [ -z "$lint" ] || { echo "$lint"; fail "mandoc -Tlint warns about $page"; }
  lint=$(groff -man -ww -z "$plain" 2>&1 || true)
  [ -z "$lint" ] || { echo "$lint"; fail "groff warns about $page"; }
done

program=$(command -v lumo-capture)
[ "$program" = /usr/bin/lumo-capture ] || fail "lumo-capture on PATH is $program"
# The stripped, installed programs draw exactly what the build tree's do.
(cd "$out" && lumo-capture --quiet --hold 2 --stop-after 40 --out installed)
"$dir/bin/lumo-capture" --quiet --hold 2 --stop-after 40 --out "$out/built"
count=$(find "$out/installed" -name '*.png' | wc -l)
[ "$count" -ge 5 ] || fail "the installed lumo-capture wrote $count pictures"
diff -r "$out/installed" "$out/built" > /dev/null ||
  fail "the installed lumo-capture's pictures differ from the build tree's"
for file in /usr/bin/lumo /usr/lib/lumo/LUMO87.OVR /usr/share/doc/lumo/copyright \
  /usr/share/doc/lumo/changelog.gz /usr/share/bash-completion/completions/lumo-capture \
  /usr/share/icons/hicolor/48x48/apps/io.github.lumoshow.lumo.png; do
  [ -e "$file" ] || fail "the package did not install $file"
done
files=$(dpkg-query -L lumo | sort -r)

$sudo dpkg -r lumo > /dev/null
status=$(dpkg-query -W -f='${db:Status-Status}' lumo 2>/dev/null || echo gone)
[ "$status" = not-installed ] || [ "$status" = gone ] || fail "after dpkg -r lumo is $status"
$sudo dpkg -P lumo > /dev/null 2>&1 || true
dpkg-query -W lumo > /dev/null 2>&1 && fail "dpkg still knows lumo after dpkg -P"
for file in $files; do
  [ -d "$file" ] && continue
  [ -e "$file" ] || [ -L "$file" ] && fail "$file is left after dpkg -r and -P"
done
[ -e /usr/lib/lumo ] && fail "/usr/lib/lumo is left after dpkg -r and -P"
[ "$was_installed" = 1 ] && $sudo dpkg -i "$deb" > /dev/null
echo "The package passes lintian ($lintian_tags info tags, no error or warning), appstreamcli," \
  "desktop-file-validate, mandoc and groff; installed, its lumo-capture wrote $count pictures" \
  "from PATH, byte-identical to the build's; dpkg -r and -P left nothing behind"
