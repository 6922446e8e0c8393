#!/usr/bin/env bash
# check-install.sh BUILD_DIR VERSION LIBDIR: installs BUILD_DIR into a temporary prefix and checks the
# result. Exits 0 when everything is in place, 1 with the reasons otherwise.
set -uo pipefail
build=$1
version=$2
libdir=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$(dirname "$0")/installed.sh"

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

folder=$prefix/$libdir/vantrel
for command in Vantrel:Vantrel vantrel:Vantrel vantrel-cli:vantrel-cli vantrel-instrument:vantrel-instrument; do
  link=${command%%:*} f=${command##*:}
  [ -x "$folder/$f" ] || fail "$folder/$f is not an installed program"
  [ "$(readlink -f "$prefix/bin/$link")" = "$(readlink -f "$folder/$f")" ] || fail "bin/$link does not lead to $folder/$f"
  [ -e "$prefix/share/man/man1/$link.1" ] || fail "no manual page for $link"
done
[ -f "$folder/libPortlink.so" ] || fail "libPortlink.so is not beside the program"
[ -s "$folder/VantrelManual.pdf" ] || fail "VantrelManual.pdf is not beside the program"
head -c 5 "$folder/VantrelManual.pdf" | grep -q '%PDF-' || fail "VantrelManual.pdf is not a PDF"
desktop=$prefix/share/applications/vantrel.desktop
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Exec=Vantrel' "$desktop" || fail "the desktop entry does not start Vantrel"
grep -qx 'Icon=vantrel' "$desktop" || fail "the desktop entry names no icon"
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vantrel.png
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
done
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no AppStream entry"

work=$(mktemp -d)
check_versions "$prefix/bin" "$version"
check_devices "$prefix/bin" "$work"
check_main_window "$prefix/bin/vantrel" "$work"
rm -rf "$work"

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s)"; exit 1
fi
echo "install: everything in place"
