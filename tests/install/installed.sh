# Checks shared by the install and package tests; sourced. Each failure goes through fail().

# check_devices BIN_DIR WORK: the tool, started through its link in BIN_DIR with a private
# device folder, binds the installed library from its own folder and lists the stand-in
# started from the same installed copy.
check_devices() {
  local bin=$1 work=$2 devices instrument
  export VANTREL_MIDI_DIR=$work/midi XDG_CONFIG_HOME=$work/config
  mkdir -p "$VANTREL_MIDI_DIR" "$work/card"
  "$bin/vantrel-instrument" --card "$work/card" --name "Install Check" &
  instrument=$!
  for _ in $(seq 100); do [ -S "$VANTREL_MIDI_DIR/Install Check.midi" ] && break; sleep 0.05; done
  devices=$(cd / && "$bin/vantrel-cli" devices 2>&1) || fail "vantrel-cli devices: $devices"
  grep -q "Install Check" <<<"$devices" || fail "the installed tool does not list the stand-in: $devices"
  kill "$instrument" 2>/dev/null; wait "$instrument" 2>/dev/null
}

# check_main_window PROGRAM WORK: the installed program, started through its link, shows its
# main window (as wide as its picture), which it does only when it found its library; without
# it the program ends after a message box.
check_main_window() {
  local program=$1 work=$2 window
  if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "xvfb-run or xdotool missing: the installed program's window is not checked"
    return 0
  fi
  # A temporary folder of its own keeps its one-copy lock apart from other tests' programs (the
  # lock lives in the runtime folder, which follows TMPDIR when XDG_RUNTIME_DIR is unset).
  # On the X server, whatever platform the tests around it use.
  window=$(env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb TMPDIR=$work VANTREL_INSTALLED=$program xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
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
}

# check_versions BIN_DIR VERSION: each program prints its name and the build's version and
# ends, with no display to open (the program would abort if it started its window system).
check_versions() {
  local bin=$1 version=$2 program output
  for program in Vantrel vantrel-cli vantrel-instrument; do
    output=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$bin/$program" --version 2>&1)
    local status=$?
    [ "$status" -eq 0 ] || fail "$program --version ended with status $status: $output"
    [ "$output" = "$program $version" ] || fail "$program --version printed \"$output\", not \"$program $version\""
  done
}
