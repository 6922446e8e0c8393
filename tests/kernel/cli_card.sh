#!/bin/busybox sh
# vantrel-cli through the kernel's sequencer to a stand-in instrument that serves its card on the
# second device file of the virtual raw MIDI card, whose other end is the sequencer port
# "VirMIDI 0-1": the tool's device numbers against the kernel's list, ls, put, get and backup byte
# for byte, and the interface unplugged two seconds into the data blocks of a get. Runs inside the
# machine of scripts/kernel-test; prints "kernel: PASS name" / "kernel: FAIL name: why".
export VANTREL_MIDI_DIR=/tmp/midi XDG_CONFIG_HOME=/tmp/config HOME=/tmp QT_PLUGIN_PATH=/qt/plugins
device="VirMIDI 0-1"
work=/tmp/cli
rm -rf $work
mkdir -p $work/card/SONGS $work/computer $work/got $work/backup
head -c 3000 /dev/urandom >$work/card/A.MID
head -c 8000 /dev/urandom >$work/card/SONGS/B.MID
head -c 1500 /dev/urandom >$work/computer/PUT.MID

pass() { echo "kernel: PASS $1"; }
fail() { echo "kernel: FAIL $1: $2"; }
now() { cut -d' ' -f1 /proc/uptime; }

# At a cable's pace, as an instrument sends: unpaced, the card would flood the sequencer's input.
vantrel-instrument --card $work/card --raw-midi /dev/snd/midiC0D1 --baud 31250 >$work/instrument.log 2>&1 &
instrument=$!

# The numbers: the kernel's loopback goes last, and the number shown for the stand-in's port is
# the one a command opens.
vantrel-cli devices >$work/devices 2>$work/devices.err
number=$(sed -n '/^Input devices:/,/^Output devices:/p' $work/devices | sed -n "s/^[* ] \([0-9]*\)  $device\$/\1/p")
last=$(sed -n '/^Input devices:/,/^Output devices:/p' $work/devices | grep '^[* ] [0-9]' | tail -n1)
kernel_ports=$(grep -c '^  Port' /proc/asound/seq/clients)
if [ -z "$number" ]; then
  fail cli-devices "\"$device\" is not listed: $(cat $work/devices $work/devices.err | tr '\n' '|')"
elif ! echo "$last" | grep -q 'Midi Through'; then
  fail cli-devices "the last input device is \"$last\", not the kernel's loopback"
elif ! vantrel-cli ls --in "$number" --out "$number" --interval 0 >$work/ls 2>$work/ls.err; then
  fail cli-devices "ls on devices $number failed: $(tr '\n' '|' <$work/ls.err)"
else
  pass cli-devices
fi
echo "kernel-info: cli: \"$device\" is device $number of the tool's list; the kernel lists $kernel_ports ports"

if grep -q 'A.MID' $work/ls && grep -q 'SONGS' $work/ls; then pass cli-ls; else fail cli-ls "$(tr '\n' '|' <$work/ls)"; fi

if vantrel-cli put --port "$device" --interval 0 $work/computer/PUT.MID '0:\SONGS' >/dev/null 2>$work/put.err &&
   cmp -s $work/computer/PUT.MID $work/card/SONGS/PUT.MID; then
  pass cli-put
else
  fail cli-put "$(tr '\r\n' '||' <$work/put.err)"
fi

if vantrel-cli get --port "$device" '0:\A.MID' '0:\SONGS\B.MID' $work/got >/dev/null 2>$work/get.err &&
   cmp -s $work/card/A.MID $work/got/A.MID && cmp -s $work/card/SONGS/B.MID $work/got/B.MID; then
  pass cli-get
else
  fail cli-get "$(tr '\r\n' '||' <$work/get.err)"
fi

if vantrel-cli backup --port "$device" $work/backup >/dev/null 2>$work/backup.err &&
   cmp -s $work/card/A.MID $work/backup/A.MID && cmp -s $work/card/SONGS/B.MID $work/backup/SONGS/B.MID &&
   cmp -s $work/card/SONGS/PUT.MID $work/backup/SONGS/PUT.MID; then
  pass cli-backup
else
  fail cli-backup "$(tr '\r\n' '||' <$work/backup.err)"
fi

# The unplug: the blocks come at a cable's pace, so the get is still receiving two seconds in.
kill $instrument
wait $instrument 2>/dev/null
head -c 30000 /dev/urandom >$work/card/BIG.MID
vantrel-instrument --card $work/card --raw-midi /dev/snd/midiC0D1 --baud 31250 --log $work/blocks.log \
  >$work/instrument.log 2>&1 &
instrument=$!
mkdir -p $work/unplugged
vantrel-cli get --port "$device" '0:\BIG.MID' $work/unplugged >/dev/null 2>$work/unplug.err &
cli=$!
i=0
# A data block is the only long line of the stand-in's log (one hex pair a byte).
blocks_flow() { awk '/ out / && length > 300 { found = 1 } END { exit !found }' $work/blocks.log 2>/dev/null; }
while [ $i -lt 200 ] && ! blocks_flow; do sleep 0.1; i=$((i + 1)); done
echo "kernel-info: cli: blocks flowing after $i tenths of a second"
sleep 2
unplugged=$(now)
# The unbind returns once the stand-in has let go of the device file.
echo snd_virmidi.0 >/sys/bus/platform/drivers/snd_virmidi/unbind &
unbind=$!
wait $cli
status=$?
ended=$(now)
wait $unbind
took=$(awk -v a="$unplugged" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')
echo "kernel-info: cli: the get ended $took s after the unplug, with status $status"
if [ "$status" -ne 3 ]; then
  fail cli-unplug "status $status, not 3: $(tr '\r\n' '||' <$work/unplug.err)"
elif ! grep -q 'The MIDI device was disconnected' $work/unplug.err; then
  fail cli-unplug "no word of the disconnection: $(tr '\r\n' '||' <$work/unplug.err)"
elif [ -n "$(ls $work/unplugged)" ]; then
  fail cli-unplug "a file was left: $(ls $work/unplugged)"
elif ! awk -v t="$took" 'BEGIN { exit !(t < 1.0) }'; then
  fail cli-unplug "the get ended only $took s after the unplug"
else
  pass cli-unplug
fi
kill $instrument 2>/dev/null
echo snd_virmidi.0 >/sys/bus/platform/drivers/snd_virmidi/bind
