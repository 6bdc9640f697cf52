#!/usr/bin/env python3
"""The include-root probe catches an include folder that one source of a library has alone.

A copy of the build's compile database gets, for the last source of the library with the most
sources, the whole source tree as an include folder of its own (what a per-source
INCLUDE_DIRECTORIES would give it); tests/house/include_roots_hide.py must fail on the copy and
name that source, and pass on the untouched copy.
    include_roots_catch.py REPOSITORY_ROOT BUILD_DIR
"""
import collections
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[2])
PROBE = os.path.join(ROOT, 'tests', 'house', 'include_roots_hide.py')
ROOT_FLAG = re.compile(r'^-I(.*)/include/(tarnwick_\w+)$')


def arguments(entry):
    return entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])


def run(build):
    p = subprocess.run([sys.executable, PROBE, ROOT, build], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def main():
    with open(os.path.join(BUILD, 'compile_commands.json')) as f:
        entries = json.load(f)
    src = os.path.join(ROOT, 'src') + os.sep
    by_library = collections.defaultdict(list)
    for i, e in enumerate(entries):
        if not os.path.abspath(e['file']).startswith(src) or '/pch/' in e['file']:
            continue
        roots = [m.group(2) for m in map(ROOT_FLAG.match, arguments(e)) if m]
        if roots:
            by_library[roots[0]].append(i)
    library, indices = max(by_library.items(), key=lambda kv: len(kv[1]))
    if len(indices) < 2:
        print('no library has two sources: nothing to plant')
        return 1
    planted = entries[indices[-1]]
    args = arguments(planted)
    args.insert(1, '-I' + os.path.join(ROOT, 'src'))
    planted.pop('command', None)
    planted['arguments'] = args
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, 'compile_commands.json'), 'w') as f:
            json.dump(entries, f)
        code, out = run(BUILD)
        if code != 0:
            faults.append('the untouched build fails:\n' + out)
        code, out = run(tmp)
        name = os.path.relpath(planted['file'], ROOT)
        if code == 0 or name not in out:
            faults.append(f'src/ as an include folder of {name} alone ({library}) was not caught:\n{out}')
    for f in faults:
        print(f)
    print('the include-root probe misses something' if faults else
          f'an include folder of {library}\'s last source alone is caught')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
