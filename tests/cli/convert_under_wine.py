#!/usr/bin/env python3
"""Runs vantrel-cli.exe convert under wine on a format 1 song named in Japanese and on one whose
bytes hold CR and LF, and checks that each file then holds exactly its format 0 form.
Usage: convert_under_wine.py WINE VANTREL_CLI_EXE"""
import os
import subprocess
import sys
import tempfile


def chunk(kind, body):
    return kind + len(body).to_bytes(4, 'big') + body


def smf(fmt, tracks):
    header = chunk(b'MThd', fmt.to_bytes(2, 'big') + len(tracks).to_bytes(2, 'big') + (480).to_bytes(2, 'big'))
    return header + b''.join(chunk(b'MTrk', track) for track in tracks)


END = bytes([0x00, 0xFF, 0x2F, 0x00])
NOTE = bytes([0x00, 0x90, 0x3C, 0x40])
# Text events of CR LF and a lone LF: a text-mode read or write would change them.
LINES = bytes([0x00, 0xFF, 0x01, 0x03, 0x0D, 0x0A, 0x0A])
CASES = {
    '\u66f2\u30c7\u30fc\u30bf.mid': (smf(1, [NOTE + END, NOTE + END]),
                                      smf(0, [bytes([0x00, 0x90, 0x3C, 0x40, 0x00, 0x3C, 0x40]) + END])),
    'LINES.MID': (smf(1, [LINES + END, NOTE + END]),
                  smf(0, [LINES + bytes([0x00, 0x90, 0x3C, 0x40]) + END])),
}


def main():
    wine, tool = sys.argv[1], sys.argv[2]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, (song, converted) in CASES.items():
            path = os.path.join(folder, name)
            with open(path, 'wb') as f:
                f.write(song)
            run = subprocess.run([wine, tool, 'convert', name], cwd=folder, capture_output=True, timeout=120)
            with open(path, 'rb') as f:
                after = f.read()
            if run.returncode != 0 or after != converted:
                failures += 1
                print(f'{name}: exit {run.returncode}, {"converted" if after == converted else "wrong bytes"}\n'
                      f'{run.stdout.decode(errors="replace")}{run.stderr.decode(errors="replace")}')
            if sorted(os.listdir(folder)) != sorted(n for n in CASES if os.path.exists(os.path.join(folder, n))):
                failures += 1
                print(f'left behind: {os.listdir(folder)}')
    print('converted byte for byte' if failures == 0 else f'{failures} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
