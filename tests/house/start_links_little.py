#!/usr/bin/env python3
"""The programs link no library that only a later window or a transfer uses.

Every library a program names is loaded and bound (bind-now) before its first line runs, so
the start pays for it whether or not the session ever plays a sound, moves a file or checks
a password. Those stand behind modules of the program's own or are loaded when first used;
this check reads the programs' NEEDED entries and fails when one of them is linked again.
It also asks that the module the sound needs is built beside the programs.
    start_links_little.py PROGRAM_DIR
"""
import os
import subprocess
import sys

PROGRAM_DIR = sys.argv[1]
# Library name prefixes a start must not load: the transfer library and what it pulls in
# (TLS, SSH, LDAP), the media framework (sound server, decoders), libcrypto, the web engine.
LATER = ('libcurl', 'libQt6Multimedia', 'libcrypto', 'libssl', 'libssh', 'libldap', 'libpulse',
         'libQt6WebEngine')

problems = []
for program in ('Tarnwick', 'Tidewatch'):
    path = os.path.join(PROGRAM_DIR, program)
    dynamic = subprocess.run(['readelf', '-dW', path], capture_output=True, text=True, check=True).stdout
    needed = [line.split('[', 1)[1].rstrip(']') for line in dynamic.splitlines() if '(NEEDED)' in line]
    if not needed:
        problems.append(f'{program}: no NEEDED entries read')
    problems += [f'{program} links {name}' for name in needed if name.startswith(LATER)]
if not os.path.exists(os.path.join(PROGRAM_DIR, 'tarnwick_sound.so')):
    problems.append('the sound module tarnwick_sound.so is not built beside the programs')

for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
