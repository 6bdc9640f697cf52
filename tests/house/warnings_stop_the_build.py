#!/usr/bin/env python3
"""A compiler warning in the program's sources stops the build of the house checks.

scripts/test.sh configures the build with TARNWICK_WARNINGS_AS_ERRORS: then a unit of src/
that gains a warning of -Wall -Wextra (here an unused function, planted beside a real unit and
compiled with that unit's own command) fails to compile (the unit as it stands is built by the
build itself), and a test's unit with the same plant still builds (the tests are held to the flags, not
stopped by them). Every compile of a unit of src/ or apps/, whatever target builds it (a build
tool that takes a unit of the program too), carries the stop. A build configured without the
option skips (77): it is no house check.
    warnings_stop_the_build.py SOURCE_DIR BUILD_DIR
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

SOURCE = os.path.realpath(sys.argv[1])
BUILD = os.path.realpath(sys.argv[2])
PLANT = '\nstatic int TarnwickPlantedUnused() { return 0; }\n'
# (what, the unit, planted, whether it must compile)
CASES = [
    ('a unit of the program with a new warning', 'src/core/date/Undate.cpp', True, False),
    ('a test with the same warning', 'tests/core/test_undate.cpp', True, True),
]


def option_on():
    try:
        with open(os.path.join(BUILD, 'CMakeCache.txt'), encoding='utf-8', errors='replace') as f:
            for line in f:
                if line.startswith('TARNWICK_WARNINGS_AS_ERRORS:'):
                    return line.split('=', 1)[1].strip().upper() in ('ON', 'TRUE', '1', 'YES')
    except OSError:
        pass
    return False


def command_for(entries, unit, source, obj):
    """The unit's own compile command, reading `source` and writing `obj`, no depfile."""
    path = os.path.join(SOURCE, unit)
    for e in entries:
        if os.path.realpath(os.path.join(e['directory'], e['file'])) == os.path.realpath(path):
            args = shlex.split(e['command']) if 'command' in e else list(e['arguments'])
            out, skip = [], False
            for a in args:
                if skip:
                    skip = False
                    continue
                if a in ('-o', '-MF', '-MT', '-MQ'):
                    skip = True
                    if a == '-o':
                        out += ['-o', obj]
                    continue
                if a in ('-MD', '-MMD'):
                    continue
                out.append(source if os.path.realpath(os.path.join(e['directory'], a)) == os.path.realpath(path) else a)
            return e['directory'], out
    return None, None


def main():
    if not option_on():
        print('the build is not configured with TARNWICK_WARNINGS_AS_ERRORS (scripts/test.sh turns it on)')
        return 77
    with open(os.path.join(BUILD, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    faults = []
    program = tuple(os.path.join(SOURCE, d) + os.sep for d in ('src', 'apps'))
    for e in entries:
        unit = os.path.realpath(os.path.join(e['directory'], e['file']))
        if not unit.startswith(program):
            continue
        args = shlex.split(e['command']) if 'command' in e else list(e['arguments'])
        if '-Werror' not in args:
            faults.append(f'{os.path.relpath(unit, SOURCE)}: compiled without -Werror ({e.get("output", e["directory"])})')
    with tempfile.TemporaryDirectory() as tmp:
        for what, unit, planted, compiles in CASES:
            source = os.path.join(SOURCE, unit)
            if planted:
                # The unit itself, taken in whole, and one warning more: its quoted includes
                # resolve beside it as they do in the build.
                source = os.path.join(tmp, os.path.basename(unit))
                with open(source, 'w', encoding='utf-8') as f:
                    f.write('#include "%s"\n%s' % (os.path.join(SOURCE, unit), PLANT))
            folder, command = command_for(entries, unit, source, os.path.join(tmp, 'unit.o'))
            if command is None:
                faults.append(f'{what}: {unit} has no compile command in the build')
                continue
            p = subprocess.run(command, cwd=folder, capture_output=True, text=True)
            said = p.stdout + p.stderr
            if compiles and p.returncode != 0:
                faults.append(f'{what}: does not compile\n{said}')
            elif not compiles and (p.returncode == 0 or 'Werror' not in said):
                faults.append(f'{what}: compiles despite the warning\n{said}')
    for f in faults:
        print(f)
    print('a warning gets past the house checks' if faults else f'all {len(CASES)} cases hold, every unit of the program stops on a warning')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
