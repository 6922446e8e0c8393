#!/usr/bin/env bash
# Real drags under an X server of their own: the pointer, moved by xdotool with its button held,
# carries a file from a small drag source's window onto the transfer dialog's card list, then
# that file's entry from the card list onto the dialog's computer pane; the dialog's program
# checks that the file arrived on the stand-in's card and came back into the computer folder. Skipped (77) without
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

mkdir "$work/computer"
mkfifo "$work/target" "$work/source"
"$target_program" "$work/DRAGGED.MID" "$work/computer" >"$work/target" 2>"$work/target.log" &
target_pid=$!
pids+=($target_pid)
exec 3<"$work/target"
read -r -t 60 drop_x drop_y <&3 || fail "the dialog did not say where its card list is"

# The source stands left of the dialog at the card list's height, so that the drag comes onto
# the dialog at its card area and meets nothing else that takes files on its way.
"$source_program" "$work/DRAGGED.MID" 0 $((drop_y - 100)) >"$work/source" 2>"$work/source.log" &
source_pid=$!
pids+=($source_pid)
exec 4<"$work/source"

source_window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vantrel drag source$' | head -n 1)
[ -n "$source_window" ] || fail "the drag source's window did not appear"
timeout 30 xdotool search --sync --onlyvisible --pid "$target_pid" --name . >/dev/null ||
  fail "the dialog's window did not appear"

# Drags with the button held from (x1, y1) to (x2, y2) in steps, as a hand moves the pointer;
# the target answers each position. `started` returns once the drag is under way, `taken` once
# the target has said it takes the drop where the pointer is.
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 started=$5 taken=$6 steps=12 i
  xdotool mousemove --sync "$x1" "$y1"
  xdotool mousedown 1
  $started || fail "the drag did not start"
  for ((i = 1; i <= steps; i++)); do
    xdotool mousemove $((x1 + (x2 - x1) * i / steps)) $((y1 + (y2 - y1) * i / steps))
    sleep 0.05
  done
  xdotool mousemove $((x2 + 2)) $((y2 + 2))
  $taken || fail "the target did not take the drag"
  xdotool mouseup 1
}
source_says() { read -r -t 30 line <&4 && [ "$line" = "$1" ]; }
source_says_dragging() { source_says dragging; }
# Between two programs the source learns of the target's answer by a message of its own: the
# button comes up only once it has, or the drop would go by the answer to an earlier position.
source_says_accepted() { source_says accepted; }
# Inside the dialog's program the drag starts as the pointer moves with the button held, and
# each answer is given before the next motion is read.
at_once() { true; }

eval "$(xdotool getwindowgeometry --shell "$source_window")"
drag $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$drop_x" "$drop_y" source_says_dragging source_says_accepted
read -r -t 30 action <&4 || fail "the drag did not end"
[ "$action" = copy ] || fail "the drop was taken as \"$action\", not as a copy"

read -r -t 60 entry_x entry_y pane_x pane_y <&3 || fail "the file did not arrive on the card"
drag "$entry_x" "$entry_y" "$pane_x" "$pane_y" at_once at_once

# The dialog's program ends by itself once the drop is handled, or at its own deadline.
wait "$target_pid"
target_status=$?
[ "$target_status" -eq 0 ] || fail "the dialog's program ended with $target_status"
echo "the dragged file arrived on the card and came back into the computer folder"
