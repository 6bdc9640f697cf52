#!/usr/bin/env python3
"""A library cannot find the headers of a folder that its README does not let it include.

Each library of src/ is compiled with its own include root and the roots of what it links.
For every source this asks the compiler, with the flags the build gave that source (sources
compiled alike are asked once), whether it finds a header of each other folder of src/ (the core folders and the
subsystems), written both "core/ui/Unmessage.h" and <core/ui/Unmessage.h>:
  - a folder that no README of the library names, not even one unit of it: not found, and
    an #include of it stops the compiler with "No such file";
  - its own folder, and a folder its README names whole: found (so the probe is honest).
A folder of which the README names single units only is left to scripts/check-includes.py,
and so is a folder that the headers of the folders the library may include (whole or one
unit of them: a library is linked whole) include themselves: the library compiles those
headers, so it must find what they take in.

    include_roots_hide.py REPOSITORY_ROOT BUILD_DIR
"""
import concurrent.futures
import importlib.util
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[2])
SRC = os.path.join(ROOT, 'src')

# Libraries built from part of a folder, that stand on nothing of ours: the report engine
# (the companion program prints with it), the modules loaded on first use (each sees the
# interface it implements, and nothing else) and the build's password tool (the one unit it
# compiles).
STANDS_ALONE = {'tarnwick_report', 'tarnwick_webengine', 'tarnwick_sound', 'tarnwick_password_hash'}

spec = importlib.util.spec_from_file_location('check_includes', os.path.join(ROOT, 'scripts', 'check-includes.py'))
check_includes = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_includes)
rules = check_includes.Rules(SRC)

ROOT_FLAG = re.compile(r'^-I(.*)/include/(tarnwick_\w+)$')


def folders():
    """The folders a probe asks for: each core folder and each subsystem."""
    out = []
    for top in sorted(os.listdir(SRC)):
        path = os.path.join(SRC, top)
        if not os.path.isdir(path) or top == 'pch':
            continue
        if top == 'core':
            out += ['core/' + f for f in sorted(os.listdir(path)) if os.path.isdir(os.path.join(path, f))]
        else:
            out.append(top)
    return out


def header_of(folder):
    """A header of the folder that no other library links on its own."""
    for dirpath, dirnames, filenames in sorted(os.walk(os.path.join(SRC, folder))):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith('.h') and name not in ('Unreport.h', 'Dayview.h'):
                return os.path.relpath(os.path.join(dirpath, name), SRC)
    return None


def library_folder(source):
    rel = os.path.relpath(source, SRC).split(os.sep)
    return '/'.join(rel[:2]) if rel[0] == 'core' else rel[0]


def allowed_of(library_dir):
    allowed = []
    for dirpath, dirnames, filenames in os.walk(os.path.join(SRC, library_dir)):
        if 'README.md' in filenames:
            allowed += rules.load(os.path.relpath(dirpath, SRC)) or []
    return allowed


def folder_of(rel):
    """The probed folder (core/<f> or a subsystem) of a path relative to src/."""
    parts = rel.split('/')
    return '/'.join(parts[:2]) if parts[0] == 'core' else parts[0]


def reached(library_dir, allowed):
    """The folders whose headers the headers of the library's own folder and of the folders it
    may include take in, however deep."""
    todo = []
    for a in {folder_of(a) for a in allowed} | {library_dir}:
        for dirpath, dirnames, filenames in os.walk(os.path.join(SRC, a)):
            todo += [os.path.relpath(os.path.join(dirpath, n), SRC) for n in filenames if n.endswith('.h')]
    seen = set()
    folders = set()
    while todo:
        h = todo.pop()
        if h in seen:
            continue
        seen.add(h)
        with open(os.path.join(SRC, h), encoding='utf-8') as f:
            text = f.read()
        for kind, name in check_includes.includes(text)[0]:
            target = check_includes.resolve_include(ROOT, os.path.join('src', h), kind, name)
            if target and target.startswith('src' + os.sep):
                inner = os.path.relpath(target, 'src')
                folders.add(folder_of(inner))
                todo.append(inner)
    return folders


def named(allowed, folder):
    """'whole', 'units' or 'none': how the READMEs of a library's folder name another folder."""
    if folder + '/' in allowed:
        return 'whole'
    if any(a.startswith(folder + '/') for a in allowed):
        return 'units'
    return 'none'


def probe_command(entry):
    """The compile command of a source, made to preprocess standard input instead."""
    args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
    start = next(i for i, a in enumerate(args) if re.search(r'(^|/)(c\+\+|g\+\+|clang\+\+)(-[\d.]+)?$', a))
    out = [args[start]]
    skip = 0
    for a in args[start + 1:]:
        if skip:
            skip -= 1
            continue
        if a in ('-o', '-MT', '-MF', '-include'):
            skip = 1
            continue
        if a in ('-c', '-MD', '-Winvalid-pch') or a == entry['file'] or a.endswith(entry['file']):
            continue
        out.append(a)
    return out + ['-x', 'c++', '-E', '-P', '-o', '-', '-']


def preprocess(command, text, cwd):
    return subprocess.run(command, input=text, capture_output=True, text=True, cwd=cwd)


def main():
    with open(os.path.join(BUILD, 'compile_commands.json')) as f:
        entries = json.load(f)
    # Every source is asked with its own flags: a source of a library may have include folders
    # of its own. Sources compiled alike are asked once.
    flag_sets = {}
    for e in entries:
        if not os.path.abspath(e['file']).startswith(SRC + os.sep) or '/pch/' in e['file']:
            continue
        args = e['arguments'] if 'arguments' in e else shlex.split(e['command'])
        roots = [m.group(2) for m in map(ROOT_FLAG.match, args) if m]
        if not roots:
            print(f'{e["file"]}: compiled without an include root of its own')
            return 1
        key = (roots[0], library_folder(e['file']), tuple(probe_command(e)), e.get('directory', BUILD))
        flag_sets.setdefault(key, e)
    libraries = {key[0] for key in flag_sets}
    wanted = folders()
    headers = {f: header_of(f) for f in wanted}
    failures = []
    checked = 0
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for (root_name, own, command, cwd), entry in sorted(flag_sets.items()):
            command = list(command)
            library = root_name
            if sum(1 for k in flag_sets if k[0] == root_name) > 1:
                library = f'{root_name} ({os.path.relpath(entry["file"], ROOT)})'
            expect = {}
            alone = root_name in STANDS_ALONE
            allowed = [] if alone else allowed_of(own)
            through_headers = set() if alone else reached(own, allowed)
            for folder in wanted:
                if headers[folder] is None:
                    continue
                if alone:
                    verdict = 'none'
                elif folder == own:
                    verdict = 'whole'
                else:
                    verdict = named(allowed, folder)
                    if verdict == 'none' and folder in through_headers:
                        verdict = 'reached'
                if verdict in ('whole', 'none'):
                    expect[folder] = verdict
            probe = ''
            for i, folder in enumerate(expect):
                h = headers[folder]
                probe += f'#if __has_include("{h}")\nquoted_{i}\n#endif\n#if __has_include(<{h}>)\nangled_{i}\n#endif\n'
            jobs.append(('ask', library, expect, pool.submit(preprocess, command, probe, cwd)))
            for folder, verdict in expect.items():
                if verdict == 'none':
                    jobs.append(('include', library, folder,
                                 pool.submit(preprocess, command, f'#include "{headers[folder]}"\n', cwd)))
        for kind, library, what, job in jobs:
            p = job.result()
            if kind == 'ask':
                if p.returncode != 0:
                    failures.append(f'{library}: the probe did not preprocess:\n{p.stderr[:2000]}')
                    continue
                words = set(p.stdout.split())
                for i, (folder, verdict) in enumerate(what.items()):
                    checked += 1
                    for form, word in (('"..."', f'quoted_{i}'), ('<...>', f'angled_{i}')):
                        found = word in words
                        if verdict == 'none' and found:
                            failures.append(f'{library} finds {headers[folder]} written {form}, '
                                            f'though no README of it lets it include {folder}')
                        if verdict == 'whole' and not found:
                            failures.append(f'{library} does not find {headers[folder]} written {form}, '
                                            f'though it may include {folder}')
            else:
                if p.returncode == 0 or 'No such file' not in p.stderr:
                    failures.append(f'{library}: #include "{headers[what]}" did not stop the compiler '
                                    f'with "No such file" (exit {p.returncode})')
    for f in failures:
        print(f)
    if failures:
        print(f'{len(failures)} include root problem(s)')
        return 1
    if len(libraries) < 15 or checked < 100:
        print(f'only {len(libraries)} libraries and {checked} folder pairs were probed: the build is not the whole tree')
        return 1
    print(f'{len(libraries)} libraries, {checked} folder pairs: each finds what it may include and nothing else')
    return 0


if __name__ == '__main__':
    sys.exit(main())
