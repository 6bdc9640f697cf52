#!/usr/bin/env python3
"""The include check catches each way a breach or a cycle can be written.

A copy of the tree gets one fault at a time; scripts/check-includes.py must fail on it and
name it, and pass on the untouched copy. Faults hidden by the shape of a file or a folder (a
byte-order mark, a stray CMakeCache.txt, a link) are planted the same way, and so are the build
folders the check must pass over without reading them.
    check_includes_catches.py REPOSITORY_ROOT
"""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(ROOT, 'scripts', 'check-includes.py')

# (what, file of the copy, line added, text the report must hold)
CASES = [
    ('a breach written as a path from the including folder', 'src/core/data/Unrecordoid.cpp',
     '#include "../ui/Unmessage.h"', 'core/data/README.md does not allow'),
    ('a breach written in angle brackets', 'src/core/text/Uncodec.cpp',
     '#include <core/ui/Unmessage.h>', 'core/text/README.md does not allow'),
    ('a cycle through a short same-folder name', 'src/core/data/Unitemlist.h',
     '#include "Undm.h"', 'include cycle between units'),
    ('an include that resolves to nothing', 'src/core/date/Undate.cpp',
     '#include "core/date/Unmoved.h"', 'no file of the tree'),
    ('a test that includes a header that is gone', 'tests/core/test_undate.cpp',
     '#include "core/date/Ungone.h"', 'no file of the tree'),
    ('the program reaching into the tests by a path', 'src/core/date/Undate.cpp',
     '#include "../../../tests/support/TestSupport.h"', "outside the program's sources"),
    ('a breach behind a comment', 'src/core/data/Unrecordoid.cpp',
     '#include /**/ "../ui/Unmessage.h"', 'core/data/README.md does not allow'),
    ('a breach split over two lines', 'src/core/data/Unrecordoid.cpp',
     '#include \\\n  "../ui/Unmessage.h"', 'core/data/README.md does not allow'),
    ('a walk out of an allowed folder through its link', 'src/core/text/Uncodec.cpp',
     '#include/* c */<core/text/../ui/Unmessage.h>', 'climbs out of a folder'),
    ('a quoted walk out of an allowed folder', 'src/core/text/Uncodec.cpp',
     '#include "core/text/../ui/Unmessage.h"', 'climbs out of a folder'),
    ('a computed include', 'src/core/text/Uncodec.cpp',
     '#define TARNWICK_PLANTED <core/ui/Unmessage.h>\n#include TARNWICK_PLANTED', 'cannot read'),
    ('an include written with a digraph', 'src/core/text/Uncodec.cpp',
     '%:include "../ui/Unmessage.h"', 'cannot read'),
    ('a breach in a .hpp header', 'src/core/data/Unplanted.hpp',
     '#include "../ui/Unmessage.h"', 'core/data/README.md does not allow'),
    ('a breach in a .cc source', 'src/core/text/Unplanted.cc',
     '#include <core/ui/Unmessage.h>', 'core/text/README.md does not allow'),
    ('a broken include in a folder whose name starts with "build"', 'tests/buildaid/test_planted.cpp',
     '#include "core/date/Ungone.h"', 'no file of the tree'),
]


BREACH = '#include "../ui/Unmessage.h"\n'
BROKEN = '#include "core/date/Ungone.h"\n'
OUR_TREE = '@TREE@'  # replaced by the copy's own path

# Faults in the shape of the files: (what, plantings, extra arguments, text the report must
# hold). A planting is (file of the copy, how, payload): 'prepend' and 'append' add text to the
# file (made when missing), 'link' makes the file a symbolic link to the payload.
HIDDEN = [
    ('a breach on the first line after a UTF-8 byte-order mark',
     [('src/core/data/Unrecordoid.cpp', 'prepend', '\ufeff' + BREACH)], [],
     'core/data/README.md does not allow'),
    ('a breach on the first line of a header after a byte-order mark',
     [('src/core/text/Unplanted.h', 'prepend', '\ufeff#include <core/ui/Unmessage.h>\n')], [],
     'core/text/README.md does not allow'),
    ('a broken include in a test folder that holds a file named CMakeCache.txt',
     [('tests/core/CMakeCache.txt', 'append', '# a stray cache\n'),
      ('tests/core/test_undate.cpp', 'append', BROKEN)], [],
     'no file of the tree'),
    ('a breach in a source folder that holds a cache of another tree',
     [('src/core/data/CMakeCache.txt', 'append', 'CMAKE_HOME_DIRECTORY:INTERNAL=/elsewhere/tree\n'),
      ('src/core/data/Unrecordoid.cpp', 'append', BREACH)], [],
     'core/data/README.md does not allow'),
    ('a breach through a same-folder link to a header the folder may not include',
     [('src/core/data/Unplanted.h', 'link', '../ui/Unmessage.h'),
      ('src/core/data/Unrecordoid.cpp', 'append', '#include "Unplanted.h"\n')], [],
     'core/data/README.md does not allow'),
    ('a breach through a linked folder inside an allowed one',
     [('src/core/text/planted', 'link', '../ui'),
      ('src/core/text/Uncodec.cpp', 'append', '#include "planted/Unmessage.h"\n')], [],
     'core/text/README.md does not allow'),
    ('a cycle through a link under another name',
     [('src/core/data/Unplanted.h', 'link', 'Undm.h'),
      ('src/core/data/Unitemlist.h', 'append', '#include "Unplanted.h"\n')], [],
     'include cycle between units'),
    ('the program reaching out of the tree through a link',
     [('src/core/date/Unplanted.h', 'link', '@OUTSIDE@/Outside.h'),
      ('src/core/date/Undate.cpp', 'append', '#include "Unplanted.h"\n')], [],
     "outside the program's sources"),
]

# Build folders inside the tree are not the tree's sources: the check passes over them.
SKIPPED = [
    ('a build folder whose cache names this tree',
     [('tests/build-planted/CMakeCache.txt', 'append', 'CMAKE_HOME_DIRECTORY:INTERNAL=' + OUR_TREE + '\n'),
      ('tests/build-planted/gen/moc_planted.cpp', 'append', BROKEN)], []),
    ('the build folder the check is given',
     [('bench/out/CMakeCache.txt', 'append', 'CMAKE_HOME_DIRECTORY:INTERNAL=/elsewhere/tree\n'),
      ('bench/out/gen/moc_planted.cpp', 'append', BROKEN)], ['--build', '@TREE@/bench/out']),
    ('the given build folder without any cache yet',
     [('apps/fresh/gen/moc_planted.cpp', 'append', BROKEN)], ['--build', '@TREE@/apps/fresh']),
]


def run(tree, extra=()):
    p = subprocess.run([sys.executable, SCRIPT, *extra, tree], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def plant(tree, outside, plantings):
    """Makes the plantings in the copy; returns what undoes them."""
    undo = []
    for rel, how, payload in plantings:
        payload = payload.replace(OUR_TREE, tree).replace('@OUTSIDE@', outside)
        path = os.path.join(tree, rel)
        # The first folder made is the one to take away again.
        top = path
        while not os.path.isdir(os.path.dirname(top)):
            top = os.path.dirname(top)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        before = None
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, 'rb') as f:
                before = f.read()
        undo.append((path, top, before))
        if how == 'link':
            os.symlink(payload, path)
            continue
        data = payload.encode('utf-8')
        with open(path, 'wb') as f:
            f.write(data + (before or b'') if how == 'prepend' else (before or b'') + b'\n' + data)
    return undo


def unplant(undo):
    for path, top, before in reversed(undo):
        if before is not None:
            with open(path, 'wb') as f:
                f.write(before)
        elif os.path.lexists(path):
            os.remove(path)
        if top != path and os.path.isdir(top):
            shutil.rmtree(top)


def main():
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, 'tree')
        for top in ('src', 'tests', 'bench', 'apps'):
            shutil.copytree(os.path.join(ROOT, top), os.path.join(tree, top),
                            ignore=shutil.ignore_patterns('build*'))
        code, out = run(tree)
        if code != 0:
            faults.append('the untouched tree fails:\n' + out)
        for what, rel, line, expected in CASES:
            path = os.path.join(tree, rel)
            folder = os.path.dirname(path)
            made_folder = not os.path.isdir(folder)
            os.makedirs(folder, exist_ok=True)
            before = None
            if os.path.isfile(path):
                with open(path, encoding='utf-8') as f:
                    before = f.read()
            with open(path, 'a', encoding='utf-8') as f:
                f.write('\n' + line + '\n')
            code, out = run(tree)
            if code == 0 or expected not in out:
                faults.append(f'{what}: not caught ({line} in {rel})\n{out}')
            if before is None:
                os.remove(path)
                if made_folder:
                    os.rmdir(folder)
            else:
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(before)
        outside = os.path.join(tmp, 'outside')
        os.makedirs(outside)
        with open(os.path.join(outside, 'Outside.h'), 'w', encoding='utf-8') as f:
            f.write('#pragma once\n')
        for what, plantings, extra, expected in HIDDEN:
            undo = plant(tree, outside, plantings)
            code, out = run(tree, [a.replace(OUR_TREE, tree) for a in extra])
            unplant(undo)
            if code == 0 or expected not in out:
                faults.append(f'{what}: not caught\n{out}')
        for what, plantings, extra in SKIPPED:
            undo = plant(tree, outside, plantings)
            code, out = run(tree, [a.replace(OUR_TREE, tree) for a in extra])
            unplant(undo)
            if code != 0:
                faults.append(f'{what}: read as sources\n{out}')
        code, out = run(tree)
        if code != 0:
            faults.append('the tree fails after the plantings were taken away:\n' + out)
    for f in faults:
        print(f)
    total = len(CASES) + len(HIDDEN)
    print('the include check misses something' if faults
          else f'all {total} faults caught, {len(SKIPPED)} build folders passed over')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
