#!/usr/bin/env python3
"""The include check catches each way a breach or a cycle can be written.

A copy of the tree gets one fault at a time; scripts/check-includes.py must fail on it and
name it, and pass on the untouched copy.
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


def run(tree):
    p = subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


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
    for f in faults:
        print(f)
    print('the include check misses something' if faults else f'all {len(CASES)} faults caught')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
