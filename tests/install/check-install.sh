#!/usr/bin/env bash
# check-install.sh BUILD_DIR: installs BUILD_DIR into a temporary prefix and checks the result.
# Exits 0 when everything is in place, 1 with the reasons otherwise.
set -uo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

folder=$prefix/lib/vantrel
for f in Vantrel vantrel-cli vantrel-instrument; do
  [ -x "$folder/$f" ] || fail "$folder/$f is not an installed program"
  [ "$(readlink -f "$prefix/bin/$f")" = "$(readlink -f "$folder/$f")" ] || fail "bin/$f does not lead to $folder/$f"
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

# The tool, started through its link with a private device folder, binds the installed library
# from its own folder and lists the stand-in started from the installed copy.
work=$(mktemp -d)
export VANTREL_MIDI_DIR=$work/midi XDG_CONFIG_HOME=$work/config
mkdir -p "$VANTREL_MIDI_DIR" "$work/card"
"$prefix/bin/vantrel-instrument" --card "$work/card" --name "Install Check" &
instrument=$!
for _ in $(seq 100); do [ -S "$VANTREL_MIDI_DIR/Install Check.midi" ] && break; sleep 0.05; done
devices=$(cd / && "$prefix/bin/vantrel-cli" devices 2>&1) || fail "vantrel-cli devices: $devices"
grep -q "Install Check" <<<"$devices" || fail "the installed tool does not list the stand-in: $devices"
kill "$instrument" 2>/dev/null; wait "$instrument" 2>/dev/null

# The installed program, started through its link: its main window (as wide as its picture)
# appears only when it found its library; without it the program ends after a message box.
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool missing: the installed program's window is not checked"
else
  # A temporary folder of its own keeps its one-copy lock apart from other tests' programs (the
  # lock lives in the runtime folder, which follows TMPDIR when XDG_RUNTIME_DIR is unset).
  # On the X server, whatever platform the tests around it use.
  window=$(env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb TMPDIR=$work VANTREL_INSTALLED=$prefix/bin/Vantrel xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$VANTREL_INSTALLED" >/dev/null 2>&1 &
    program=$!
    deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ] && kill -0 $program 2>/dev/null; do
      for id in $(xdotool search --all --onlyvisible --pid $program --name . 2>/dev/null); do
        size=$(xdotool getwindowgeometry "$id" | sed -n "s/.*Geometry: //p")
        case $size in 292x*) echo "$size"; kill $program; exit 0 ;; esac
      done
      sleep 0.1
    done
    kill $program 2>/dev/null' 2>/dev/null)
  [ -n "$window" ] || fail "the installed program showed no main window"
  echo "installed program's main window: $window"
fi
rm -rf "$work"

if [ "$failures" -ne 0 ]; then
  echo "$failures problem(s)"; exit 1
fi
echo "install: everything in place"
