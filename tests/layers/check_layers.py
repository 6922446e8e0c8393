#!/usr/bin/env python3
"""Reads every project include against the floors of cmake/Layers.txt and names, by file and
line, each include that runs upwards or sideways. Exits 1 when there is one, 0 otherwise."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc')
SKIPPED = {'.git', 'build'}
# The stand-in instrument: every test may play the instrument with it.
STAND_IN = 'emulator'


def read_table(path):
    uses = {}
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        folder, sep, rest = line.partition(':')
        if not sep:
            sys.exit(f'{path}:{number}: expected "folder: folders it builds on"')
        uses[folder.strip()] = rest.split()
    for folder, below in uses.items():
        for name in below:
            if name not in uses:
                sys.exit(f'{path}: {folder} builds on {name}, which has no line of its own')
    return uses


def below(uses, folder, seen=None):
    """Every folder that `folder` may include from, itself left out."""
    seen = set() if seen is None else seen
    for name in uses.get(folder, []):
        if name not in seen:
            seen.add(name)
            below(uses, name, seen)
    return seen


def folder_of(uses, path):
    """The table's folder that holds `path`: the longest line that is a prefix of its folder."""
    folder = os.path.dirname(path)
    while folder and folder not in uses:
        folder = os.path.dirname(folder)
    return folder or None


def allowed_for(uses, path):
    own = folder_of(uses, path)
    if own is not None and own.startswith('tests/'):
        # A test folder with a line of its own (shared helpers, checks run elsewhere).
        return own, {own} | below(uses, own)
    if path.startswith('tests/'):
        rest = path[len('tests/'):]
        subject = folder_of(uses, rest)
        if subject is None:
            return None, set()
        if 'Integration' in os.path.basename(path):
            # An integration test drives its subject through the whole program.
            return 'tests/' + subject, set(uses) | {'tests/' + f for f in uses}
        allowed = {subject, 'tests/' + subject, 'tests/support'} | below(uses, subject)
        allowed |= {STAND_IN} | below(uses, STAND_IN)
        return 'tests/' + subject, allowed
    folder = folder_of(uses, path)
    if folder is None:
        return None, set()
    return folder, {folder} | below(uses, folder)


def resolve(root, including, name):
    """The project file that `#include "name"` in `including` reads, relative to the root."""
    for base in (os.path.dirname(including), '', 'tests'):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def within(path, folders, uses):
    """True when `path` lies in one of `folders` (a folder's own table subfolders excepted)."""
    owner = folder_of(uses, path)
    if path.startswith('tests/') and (owner is None or not owner.startswith('tests/')):
        subject = folder_of(uses, path[len('tests/'):])
        owner = 'tests/' + subject if subject else None
    return owner in folders


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, 'cmake', 'Layers.txt')
    uses = read_table(table)
    faults = []
    unplaced = set()
    for directory, folders, files in os.walk(root):
        # A folder with a table of its own is another tree (the checker's own fixture).
        folders[:] = sorted(f for f in folders if f not in SKIPPED and not f.startswith('build')
                            and not os.path.isfile(os.path.join(directory, f, 'Layers.txt')))
        for file in sorted(files):
            if not file.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.relpath(os.path.join(directory, file), root)
            owner, allowed = allowed_for(uses, path)
            if owner is None:
                unplaced.add(os.path.dirname(path))
                continue
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(root, path, match.group(1))
                    if target is None or within(target, allowed, uses):
                        continue
                    faults.append(f'{path}:{number}: {owner} may not include {target}')
    for folder in sorted(unplaced):
        faults.append(f'{folder}: a source folder with no line in {os.path.relpath(table, root)}')
    for fault in faults:
        print(fault)
    print(f'{len(faults)} include(s) against the floors' if faults else 'every include runs downwards')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
