#!/usr/bin/env bash
# check-package.sh SOURCE_DIR VERSION: unpacks the Debian package that scripts/package left in
# build-deb/ into a throw-away root and checks it: the files land where the package promises,
# the commands in /usr/bin lead to the programs beside their library, the desktop and AppStream
# entries validate, and the installed programs run: --version, the tool listing a stand-in
# started from the package, and the program's main window under Xvfb.
# Exits 77 (skipped) when there is no package; VANTREL_BUILD_PACKAGE=1 builds one first.
set -uo pipefail
source_dir=$1
version=$2
if [ "${VANTREL_BUILD_PACKAGE:-0}" = 1 ]; then
  "$source_dir/scripts/package" >/dev/null || { echo "FAIL: scripts/package"; exit 1; }
fi
deb=$(ls -t "$source_dir"/build-deb/vantrel_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
  echo "no package in $source_dir/build-deb (scripts/package makes one): skipped"
  exit 77
fi
echo "package: $deb ($(date -r "$deb" '+%F %T'))"
root=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$root" "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$(dirname "$0")/installed.sh"

dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is version $(dpkg-deb -f "$deb" Version), the build $version"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
folder=$root/usr/lib/$multiarch/vantrel
[ -f "$folder/libPortlink.so" ] || fail "libPortlink.so is not in /usr/lib/$multiarch/vantrel"
for command in Vantrel:Vantrel vantrel:Vantrel vantrel-cli:vantrel-cli vantrel-instrument:vantrel-instrument; do
  link=${command%%:*} program=${command##*:}
  [ -x "$folder/$program" ] || fail "$program is not in /usr/lib/$multiarch/vantrel"
  # Relative links, so that they lead to the unpacked copy and not to an installed one.
  [ "$(readlink -f "$root/usr/bin/$link")" = "$(readlink -f "$folder/$program")" ] ||
    fail "/usr/bin/$link leads to $(readlink "$root/usr/bin/$link"), not to the program"
  [ -e "$root/usr/share/man/man1/$link.1.gz" ] || fail "no manual page for $link"
done
doc=$root/usr/share/doc/vantrel
head -c 5 "$doc/VantrelManual.pdf" 2>/dev/null | grep -q '%PDF-' || fail "no manual in /usr/share/doc/vantrel"
[ "$(readlink -f "$folder/VantrelManual.pdf")" = "$(readlink -f "$doc/VantrelManual.pdf")" ] ||
  fail "Help > Manual does not find the manual beside the program"
[ -f "$doc/copyright" ] || fail "no copyright file"
for size in 16 32 48 64 128 256; do
  [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/vantrel.png" ] || fail "no ${size}x${size} icon"
done
desktop=$root/usr/share/applications/vantrel.desktop
[ -f "$desktop" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null && [ -f "$desktop" ]; then
  report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ] || fail "desktop-file-validate: $report"
fi
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null)
[ -n "$metainfo" ] || fail "no AppStream entry"
if command -v appstreamcli >/dev/null && [ -n "$metainfo" ]; then
  report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
fi

check_versions "$root/usr/bin" "$version"
check_devices "$root/usr/bin" "$work"
check_main_window "$root/usr/bin/vantrel" "$work"

[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "package: everything in place and running"
