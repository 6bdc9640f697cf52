#!/usr/bin/env python3
"""db/schema.sql carries the digest of its statements beside its version, and the check holds.

The real script must agree with its recorded digest. On a copy: a changed procedure body
without a new version fails and says to raise it; the raised version fails until the digest is
recorded with the one command the message names; a comment alone changes nothing.
    schema_digest.py REPOSITORY_ROOT
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(ROOT, 'scripts', 'schema-digest.py')
SCHEMA = os.path.join(ROOT, 'db', 'schema.sql')


def run(*args):
    p = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def edit(path, old, new):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    if old not in text:
        raise SystemExit(f'the schema no longer holds {old!r}: the test needs another line to change')
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text.replace(old, new, 1))


def version_of(path):
    with open(path, encoding='utf-8') as f:
        return int(re.search(r'VALUES \(1, (\d+)\);', f.read()).group(1))


def main():
    faults = []
    code, out = run(SCHEMA)
    if code != 0:
        faults.append(f'the script and its recorded digest disagree:\n{out}')
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, 'schema.sql')
        shutil.copyfile(SCHEMA, copy)
        edit(copy, '-- SCHEMAVERSION: which form', '-- A remark of a reader.\n-- SCHEMAVERSION: which form')
        code, out = run(copy)
        if code != 0:
            faults.append(f'a comment alone fails the check:\n{out}')
        edit(copy, 'DELETE FROM ADDRSEEK WHERE ADDROID = :AOID;', 'DELETE FROM ADDRSEEK WHERE ADDROID = :AOID AND 1 = 1;')
        code, out = run(copy)
        if code == 0 or 'raise the version' not in out:
            faults.append(f'a changed procedure body without a new version passes:\n{out}')
        code, out = run('--write', copy)
        if code == 0:
            faults.append(f'--write records a changed script under its old version:\n{out}')
        version = version_of(copy)
        edit(copy, f'VALUES (1, {version});', f'VALUES (1, {version + 1});')
        code, out = run(copy)
        if code == 0 or 'scripts/schema-digest.py --write' not in out:
            faults.append(f'a raised version without its digest passes, or the message names no command:\n{out}')
        code, out = run('--write', copy)
        code, out = run(copy) if code == 0 else (code, out)
        if code != 0:
            faults.append(f'after --write the raised version still fails:\n{out}')
    for f in faults:
        print(f)
    print('the schema digest check misses something' if faults else 'the schema digest and its version agree')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
