#!/usr/bin/env python3
"""The README's server backup lines run as written, against the test Firebird server.

The commands of the README's "Backups" section (the folder, gbak -b, gbak -c) are taken from
the README itself and run with only the server's address, the owner's password and the
folders put in: the database is a copy of the delivered one on the test server, owned by the
owner as the set-up makes it; the backup is made by an ordinary OS user (not root: root writes
anywhere and would hide a folder it cannot use); the restored database must hold the rows of
the original. Exit 77 (skipped) without the test server.
    readme_backup.py REPOSITORY_ROOT BUILD_DIR
"""
import os
import pwd
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[2])
SKIP = 77


def readme_commands():
    with open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as f:
        text = f.read()
    start = text.index('\n### Backups')
    end = text.find('\n##', start + 5)
    backups = text[start:end if end > 0 else len(text)]
    return [line.strip() for line in backups.splitlines()
            if line.startswith('      ') and re.match(r'\s*(sudo |gbak )', line)]


def main():
    host = os.environ.get('TARNWICK_TEST_FB_HOST')
    data = os.environ.get('TARNWICK_TEST_FB_DATA')
    control = os.environ.get('TARNWICK_TEST_FB_CONTROL')
    password = os.environ.get('TARNWICK_TEST_FB_OWNER_PASSWORD')
    owner = os.environ.get('TARNWICK_TEST_FB_OWNER', 'TARNWICK')
    if not (host and data and control and password):
        print('no Firebird test server: run through scripts/test.sh')
        return SKIP
    commands = readme_commands()
    if not any(c.startswith('gbak -b') for c in commands) or not any(c.startswith('gbak -c') for c in commands):
        print(f'the README\'s backups name no gbak -b and gbak -c lines: {commands}')
        return 1
    root = os.geteuid() == 0
    runner = 'nobody' if root else pwd.getpwuid(os.geteuid()).pw_name
    tag = f'readme-{os.getpid()}'
    original = f'{data}/{tag}.fdb'
    restored = f'{data}/{tag}-restored.fdb'
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o755)
        srv = os.path.join(tmp, 'srv')
        os.mkdir(srv, 0o755)
        copy = os.path.join(tmp, 'delivered.fdb')
        with open(os.path.join(BUILD, 'db', 'tarnwickdb.fdb'), 'rb') as src, open(copy, 'wb') as dst:
            dst.write(src.read())
        subprocess.run([control, 'fb-restore-as-owner', copy, original], check=True, capture_output=True)
        env = dict(os.environ, USER=runner, ISC_USER='', ISC_PASSWORD='')
        for command in commands:
            line = command
            line = line.replace('/srv/backup', f'{srv}/backup')
            line = line.replace('localhost:/srv/tarnwick/tarnwickdb.fdb', f'{host}:{original}')
            line = line.replace('localhost:/srv/tarnwick/restored.fdb', f'{host}:{restored}')
            line = line.replace('-password ...', '-password ' + shlex.quote(password))
            line = re.sub(r'tarnwick-\d{4}-\d\d-\d\d\.fbk', 'tarnwick-$(date +%F).fbk', line)
            if line.startswith('sudo '):
                # The administrator's own step: as root (or as the runner when it is not root).
                line = line[len('sudo '):]
                argv = ['sh', '-c', line]
            elif root:
                argv = ['su', runner, '-s', '/bin/sh', '-c', line]
            else:
                argv = ['sh', '-c', line]
            p = subprocess.run(argv, capture_output=True, text=True, env=env, cwd=tmp)
            if p.returncode != 0:
                faults.append(f'"{command}" failed ({p.returncode}): {(p.stdout + p.stderr).strip()}')
                break
        backups = sorted(os.listdir(os.path.join(srv, 'backup'))) if os.path.isdir(os.path.join(srv, 'backup')) else []
        if not faults:
            folder = os.stat(os.path.join(srv, 'backup'))
            if folder.st_mode & 0o077:
                faults.append(f'the backup folder is open to others: {oct(folder.st_mode & 0o777)}')
            if not backups:
                faults.append('no backup file was made')

        def count(database):
            p = subprocess.run(['isql-fb', '-q', '-user', owner, '-password', password, f'{host}:{database}'],
                               input='SELECT \'N=\' || COUNT(*) FROM ADDRINFO;\n', capture_output=True, text=True)
            m = re.search(r'N=(\d+)', p.stdout)
            return int(m.group(1)) if m else None

        if not faults:
            before, after = count(original), count(restored)
            if before is None or before == 0 or after != before:
                faults.append(f'the restored database holds {after} rows of ADDRINFO, the original {before}')
        for database in (original, restored):
            if root and os.path.exists(database):
                os.remove(database)
    for f in faults:
        print(f)
    print('the README\'s backup lines fail as written' if faults else
          f'the README\'s {len(commands)} backup lines ran as written ({", ".join(backups)})')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
