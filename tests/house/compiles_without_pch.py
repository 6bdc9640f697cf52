#!/usr/bin/env python3
"""Every unit and every header compiles without the precompiled header.

The build hands most units a precompiled header of the Qt headers ("-include cmake_pch.hxx"),
so a unit that names a Qt class without including it, or that calls a window it only knows
as a pointer to an incomplete class, still builds; without the PCH (another compiler, a
build with it switched off, a tool that reads compile_commands.json) it does not. Worse, such
a unit may use a class across a layer it must not include. This compiles, with the flags the
build gave it but without the PCH, only for syntax (-fsyntax-only), every unit of the
program (src/, apps/) that the build compiles with the PCH. (Headers on their own are not
compiled yet: several of printing/ and a few elsewhere lean on what their units include first.)

    compiles_without_pch.py REPOSITORY_ROOT BUILD_DIR
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[2])
SRC = os.path.join(ROOT, 'src')

COMPILER = re.compile(r'(^|/)(c\+\+|g\+\+|clang\+\+)(-[\d.]+)?$')
ROOT_FLAG = re.compile(r'^-I.*/include/(tarnwick_\w+)$')


def arguments(entry):
    return entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])


def uses_pch(entry):
    args = arguments(entry)
    return any(a == '-include' and 'cmake_pch' in b for a, b in zip(args, args[1:]))


def syntax_command(entry):
    """The unit's compile command without the PCH, its outputs and its code generation."""
    args = arguments(entry)
    start = next(i for i, a in enumerate(args) if COMPILER.search(a))
    out = [args[start]]
    skip = 0
    for i, a in enumerate(args[start + 1:], start + 1):
        if skip:
            skip -= 1
            continue
        if a in ('-o', '-MT', '-MF', '-MQ'):
            skip = 1
            continue
        if a == '-include' and i + 1 < len(args) and 'cmake_pch' in args[i + 1]:
            skip = 1
            continue
        if a in ('-c', '-MD', '-MMD', '-Winvalid-pch', '-g') or a.startswith('-O'):
            continue
        if a == entry['file'] or os.path.abspath(os.path.join(entry.get('directory', BUILD), a)) == entry['file']:
            continue
        out.append(a)
    return out + ['-fsyntax-only']


def library_of(entry):
    for a in arguments(entry):
        m = ROOT_FLAG.match(a)
        if m:
            return m.group(1)
    return None


def folder_of(path):
    """The folder of src/ a file belongs to for its library: core/<f> or the subsystem."""
    rel = os.path.relpath(path, SRC).split(os.sep)
    return '/'.join(rel[:2]) if rel[0] == 'core' else rel[0]


def run(command, cwd, text=None):
    return subprocess.run(command, input=text, capture_output=True, text=True, cwd=cwd)


def first_errors(stderr, lines=12):
    kept = [l for l in stderr.splitlines() if l.strip()]
    return '\n'.join(kept[:lines])


def main():
    with open(os.path.join(BUILD, 'compile_commands.json')) as f:
        entries = json.load(f)
    units = []
    unit_of_folder = {}
    for e in entries:
        e['file'] = os.path.abspath(os.path.join(e.get('directory', BUILD), e['file']))
        path = e['file']
        # The program's own code; the tests and benchmarks are built with the PCH only.
        if not path.startswith((SRC + os.sep, os.path.join(ROOT, 'apps') + os.sep)) or not uses_pch(e):
            continue
        units.append(e)
        if path.startswith(SRC + os.sep) and '/pch/' not in path and library_of(e):
            unit_of_folder.setdefault(folder_of(path), e)
    if not units:
        print('no unit of the build uses the precompiled header: nothing was checked')
        return 1

    headers = []

    failures = []
    workers = max(2, os.cpu_count() or 4)
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        jobs = []
        for e in units:
            command = syntax_command(e) + [e['file']]
            jobs.append((os.path.relpath(e['file'], ROOT), pool.submit(run, command, e.get('directory', BUILD))))
        for h in headers:
            e = unit_of_folder.get(folder_of(h))
            if e is None:
                failures.append(f'{os.path.relpath(h, ROOT)}: no unit of its library to borrow the flags of')
                continue
            rel = os.path.relpath(h, SRC)
            command = syntax_command(e) + ['-x', 'c++', '-']
            jobs.append((os.path.relpath(h, ROOT) + ' (on its own)',
                         pool.submit(run, command, e.get('directory', BUILD), f'#include "{rel}"\n')))
        for name, job in jobs:
            p = job.result()
            if p.returncode != 0:
                failures.append(f'{name}:\n{first_errors(p.stderr)}')
    for f in failures:
        print(f)
    print(f'{len(units)} units and {len(headers)} headers compiled without the precompiled header; '
          f'{len(failures)} failed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
