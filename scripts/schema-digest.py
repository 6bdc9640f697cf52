#!/usr/bin/env python3
"""Keeps the digest of db/schema.sql beside its schema version.

A database learns of a change of the schema only through the version of the script's
SCHEMAVERSION row: the upgrade runs when the database's version is older. So every change of
the script's statements needs a new version. The script carries, in a comment line just above
its version row, the version and the SHA-256 of its statements (comments dropped, blanks
folded, the version rows left out) as they were when that version was given:

    -- schema digest at version 6: 3f1c...

    scripts/schema-digest.py [--write] [SCHEMA, default db/schema.sql]

Without --write it checks and fails when the statements changed and the version did not (or
the other way round). With --write, after the version row was raised, it records the new
digest; it refuses while the statements changed and the version row is not above the recorded
one.
"""
import hashlib
import os
import re
import sys

VERSION_ROW = re.compile(r'INSERT INTO SCHEMAVERSION \(ID, VERSION\) VALUES \(1, (\d+)\);')
DIGEST_LINE = re.compile(r'^-- schema digest at version (\d+): ([0-9a-f]{64})$', re.M)
COMMAND = 'python3 scripts/schema-digest.py --write'


def statements_digest(text):
    """SHA-256 of the script's statements: comments dropped, every run of blanks one space,
    quoted texts kept as they are, the SCHEMAVERSION rows left out."""
    out = []
    i, n = 0, len(text)
    blank = False
    while i < n:
        c = text[i]
        if c == "'":
            end = text.find("'", i + 1)
            end = n if end < 0 else end + 1
            if blank and out:
                out.append(' ')
            blank = False
            out.append(text[i:end])
            i = end
        elif text.startswith('--', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
            blank = True
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = n if end < 0 else end + 2
            blank = True
        elif c.isspace():
            blank = True
            i += 1
        else:
            if blank and out:
                out.append(' ')
            blank = False
            out.append(c)
            i += 1
    folded = ''.join(out)
    folded = re.sub(r'INSERT INTO SCHEMAVERSION \(ID, VERSION\) VALUES \(\d+, \d+\); ?', '', folded)
    return hashlib.sha256(folded.encode('utf-8')).hexdigest()


def check(text):
    """(problem or None, script version, recorded version, digest now)."""
    row = VERSION_ROW.search(text)
    if not row:
        return 'it has no version row (INSERT INTO SCHEMAVERSION (ID, VERSION) VALUES (1, n);)', None, None, None
    version = int(row.group(1))
    digest = statements_digest(text)
    line = DIGEST_LINE.search(text)
    if not line:
        return (f'it has no digest line above its version row: raise the version and run {COMMAND}',
                version, None, digest)
    recorded, recorded_digest = int(line.group(1)), line.group(2)
    if digest != recorded_digest and version <= recorded:
        return (f'its statements changed since version {recorded} and the version row still says {version}: '
                f'raise the version in its SCHEMAVERSION row (so that databases of the earlier form are upgraded), '
                f'then run {COMMAND}', version, recorded, digest)
    if digest != recorded_digest or version != recorded:
        return (f'the version row says {version}, the digest was recorded at version {recorded}: run {COMMAND}',
                version, recorded, digest)
    return None, version, recorded, digest


def write(path, text):
    problem, version, recorded, digest = check(text)
    if problem is None:
        print(f'{path}: the digest of version {version} is recorded')
        return 0
    if version is None or (recorded is not None and version <= recorded and digest != DIGEST_LINE.search(text).group(2)):
        print(f'{path}: {problem}')
        return 1
    line = f'-- schema digest at version {version}: {digest}'
    if DIGEST_LINE.search(text):
        text = DIGEST_LINE.sub(line, text, count=1)
    else:
        row = VERSION_ROW.search(text)
        start = text.rfind('\n', 0, row.start()) + 1
        text = text[:start] + line + '\n' + text[start:]
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(text)
    print(f'{path}: recorded the digest of version {version}')
    return 0


def main(argv):
    args = [a for a in argv if a != '--write']
    here = os.path.dirname(os.path.abspath(__file__))
    path = args[0] if args else os.path.normpath(os.path.join(here, '..', 'db', 'schema.sql'))
    with open(path, encoding='utf-8', newline='') as f:
        text = f.read()
    if '--write' in argv:
        return write(path, text)
    problem, version, _, _ = check(text)
    if problem:
        print(f'{path}: {problem}')
        return 1
    print(f'{path}: version {version} and its digest agree')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
