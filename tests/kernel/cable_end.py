#!/usr/bin/env python3
"""The far end of the virtual machine's serial MIDI port: a MIDI cable looped back.

    cable_end.py FIFO_BASE RESULT_FILE

The machine's second serial port is the pair of named pipes FIFO_BASE.out (what the machine
sends) and FIFO_BASE.in (what it receives). This reads FIFO_BASE.out no faster than a 31 250-baud
cable carries bytes (3125 a second, each byte taking 320 microseconds of wire time, with no
credit for time the wire stood idle) and writes every byte straight back into FIFO_BASE.in, so
the machine's MIDI IN gets back what its MIDI OUT sent, at cable pace. The pipe it reads is made
as small as the system allows, so the machine cannot run far ahead of the wire.

On SIGTERM it writes one line to RESULT_FILE and ends:
    bytes=N seconds=S busy=B
N bytes read, S seconds from the first byte's start to the last byte's end on the wire, B the
seconds of that the wire was carrying bytes.
"""

import fcntl
import os
import select
import signal
import sys
import time

BYTES_PER_SECOND = 3125.0
PIECE = 16  # bytes taken at a time: 5 ms of wire time


def main():
    base, result_path = sys.argv[1], sys.argv[2]
    out_fd = os.open(base + ".out", os.O_RDWR | os.O_NONBLOCK)
    in_fd = os.open(base + ".in", os.O_RDWR)
    try:
        fcntl.fcntl(out_fd, fcntl.F_SETPIPE_SZ, 4096)
    except OSError:
        pass

    state = {"bytes": 0, "first": None, "free_at": 0.0, "busy": 0.0}

    def finish(*_):
        first = state["first"]
        seconds = (state["free_at"] - first) if first is not None else 0.0
        with open(result_path, "w") as result:
            result.write("bytes=%d seconds=%.3f busy=%.3f\n" % (state["bytes"], seconds, state["busy"]))
        os._exit(0)

    signal.signal(signal.SIGTERM, finish)
    signal.signal(signal.SIGINT, finish)
    poller = select.poll()
    poller.register(out_fd, select.POLLIN)
    while True:
        now = time.monotonic()
        if now < state["free_at"]:
            time.sleep(state["free_at"] - now)
            continue
        if poller.poll(0):
            # Bytes were waiting: the wire went on without a pause. When this process woke late
            # (a busy host), it catches up on the bytes the wire would have carried meanwhile.
            first = state["first"] is None
            late = 0 if first else int((now - state["free_at"]) * BYTES_PER_SECOND)
            data = read(out_fd, min(PIECE + late, 1024))
            start = now if first else state["free_at"]
        else:
            if not poller.poll(1000):
                continue
            data = read(out_fd, PIECE)
            start = max(state["free_at"], time.monotonic())
        if not data:
            continue
        if state["first"] is None:
            state["first"] = start
        wire = len(data) / BYTES_PER_SECOND
        state["free_at"] = start + wire
        state["busy"] += wire
        state["bytes"] += len(data)
        os.write(in_fd, data)


def read(fd, count):
    try:
        return os.read(fd, count)
    except BlockingIOError:
        return b""

if __name__ == "__main__":
    main()
