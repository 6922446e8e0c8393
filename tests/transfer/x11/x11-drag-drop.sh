#!/usr/bin/env bash
# A real drag under an X server of its own: the pointer, moved by xdotool with its button held,
# carries a file from a small drag source's window onto the transfer dialog's card list, and the
# dialog's program checks that the file arrived on the stand-in's card. Skipped (77) without
# Xvfb or xdotool. Every wait has a deadline and waits on the thing itself (a window, a line
# written, a program's end); the only pauses are the steps between two pointer motions.
#
# usage: x11-drag-drop.sh DROP-TARGET-PROGRAM DRAG-SOURCE-PROGRAM
set -u
target_program=$1
source_program=$2

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Xvfb or xdotool missing: skipped"
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

# The server picks a free display and writes its number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 30 display <"$work/display" || fail "the X server did not start"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

printf 'a song dragged from the desktop\n' >"$work/DRAGGED.MID"

mkfifo "$work/target" "$work/source"
"$target_program" "$work/DRAGGED.MID" >"$work/target" 2>"$work/target.log" &
target_pid=$!
pids+=($target_pid)
exec 3<"$work/target"
read -r -t 60 drop_x drop_y <&3 || fail "the dialog did not say where its card list is"

"$source_program" "$work/DRAGGED.MID" >"$work/source" 2>"$work/source.log" &
source_pid=$!
pids+=($source_pid)
exec 4<"$work/source"

source_window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vantrel drag source$' | head -n 1)
[ -n "$source_window" ] || fail "the drag source's window did not appear"
timeout 30 xdotool search --sync --onlyvisible --pid "$target_pid" --name . >/dev/null ||
  fail "the dialog's window did not appear"

eval "$(xdotool getwindowgeometry --shell "$source_window")"
from_x=$((X + WIDTH / 2))
from_y=$((Y + HEIGHT / 2))
xdotool mousemove --sync "$from_x" "$from_y"
xdotool mousedown 1
read -r -t 30 started <&4 && [ "$started" = dragging ] || fail "the drag did not start"
# The drag follows the pointer in steps, as a hand moves it; the target answers each position.
steps=12
for ((i = 1; i <= steps; i++)); do
  xdotool mousemove $((from_x + (drop_x - from_x) * i / steps)) $((from_y + (drop_y - from_y) * i / steps))
  sleep 0.05
done
xdotool mousemove $((drop_x + 2)) $((drop_y + 2))
sleep 0.05
xdotool mouseup 1

read -r -t 30 action <&4 || fail "the drag did not end"
[ "$action" = copy ] || fail "the drop was taken as \"$action\", not as a copy"
# The dialog's program ends by itself once the drop is handled, or at its own deadline.
wait "$target_pid"
target_status=$?
[ "$target_status" -eq 0 ] || fail "the dialog's program ended with $target_status"
echo "the dragged file arrived on the card"
