#!/usr/bin/env python3
"""Checks the include rules of the source tree.

Every folder under src/ that holds sources has a README.md whose "May include:" paragraph
names, in backticks, what the folder's files may include besides the folder itself: a
sibling folder (`data`), a folder or a unit given from src/ (`core/settings`,
`printing/Unreport`), or one header (`picklists/Unitemlist.h`). An include of ours that the
paragraph does not allow fails, and so does a cycle of units (a unit is a .h with its .cpp)
that include each other, however long. There is no exception list: a rule that no longer
fits is changed in the README, where a reader sees it.

Each include is resolved as the compiler resolves it: a quoted name first beside the file
that includes it, then in the include folders (src/ for the program's sources, as each
library's include root mirrors its part of src/; src/, tests/support and bench for the tests,
benchmarks and entry points); a name in angle brackets
only in the include folders. So "../ui/Unmessage.h", <core/ui/Unmessage.h> and a short
same-folder "Undm.h" are the units they name. A quoted include that resolves to nothing in
the tree fails (a broken include, or a header of ours moved away). tests/, bench/ and apps/
are read too: their includes must resolve, the program's sources may include nothing of
theirs, and their units count in the cycles.

The links follow the same rules: a subsystem's CMakeLists.txt links the library of another
top-level folder (`tarnwick_<folder>`) only when a README of the subsystem lets it include
something of that folder; a library linked for nothing drags a subsystem into another.

Comments are stripped before an include is read (`#include /**/ "../ui/X.h"` is the include it
looks like to the compiler), and an #include line that is not one plain quoted or angled name
after `#` fails: a computed include, or one written with the digraph `%:`, is an include the
check cannot follow. A name that climbs out of a folder with `..` (`core/data/../ui/X.h`) fails too:
each include root is made of links to the source folders, so the compiler would walk out of
the root through them. Only a quoted name that starts with `../` and names a file beside the
including one is the relative path it looks like. Every C and C++ source and header is read,
whatever its extension, as the compiler reads it: a UTF-8 byte-order mark before the first line
is no part of that line. Only a build tree is skipped: the folder given with --build, or one
whose CMakeCache.txt was made from this source tree; any other folder that merely holds a file
of that name is read like the rest. An include that reaches a file through a link is the file
the link leads to: its folder and unit are the target's, not the link's.

Usage: scripts/check-includes.py [--build BUILD_FOLDER]... [repository root, default: the folder
above this script]
"""
import argparse
import os
import re
import sys

# A preprocessing directive that takes in a file, in any spelling the compiler accepts: `#` or
# the digraph `%:` (and the trigraph `??=`, for a compiler that reads trigraphs).
DIRECTIVE = re.compile(r'^[ \t\f\v]*(#|%:|\?\?=)[ \t\f\v]*(include_next|include|import)\b(.*)$', re.M)
PLAIN_NAME = re.compile(r'^[ \t\f\v]*(?:"([^"\n]+)"|<([^>\n]+)>)[ \t\f\v]*$')
SOURCE_EXTENSIONS = ('.h', '.hh', '.hpp', '.hxx', '.h++', '.inc', '.inl', '.ipp', '.tpp', '.tcc',
                     '.c', '.cc', '.cpp', '.cxx', '.c++', '.cp', '.ixx', '.cppm', '.mpp')
OUTSIDE_SRC = ('tests', 'bench', 'apps')
TOKEN = re.compile(r'`([^`]+)`')


def read(path):
    # utf-8-sig: a byte-order mark is dropped, as the compiler drops it; read as plain UTF-8 it
    # would stand before a first-line `#` and hide that include.
    with open(path, encoding='utf-8-sig') as f:
        return f.read()


def strip_comments(text):
    """The text as the preprocessor sees it before directives: line splices joined, each comment
    one blank, string and character literals kept (a raw string's body dropped, its lines kept,
    so that a directive written inside one is not read as one)."""
    text = text.replace('\\\r\n', '').replace('\\\n', '')
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
            out.append(' ')
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            out.append(' ')
            i = end
        elif c == 'R' and text.startswith('"', i + 1) and _raw_prefix(text, i):
            m = re.match(r'R"([^()\\ \t\n]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            close = ')' + m.group(1) + '"'
            end = text.find(close, i + m.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + '\n' * text.count('\n', i, end))
            i = end
        elif c in '"\'':
            if c == "'" and i and _in_number(text, i):
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def _raw_prefix(text, i):
    """Whether the R at i with its prefix is a raw string's (R, uR, UR, LR, u8R), not the end of
    a longer name."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] == '_'):
        j -= 1
    return text[j:i + 1] in ('R', 'uR', 'UR', 'LR', 'u8R')


def _in_number(text, i):
    """Whether the ' at i is a digit separator (1'000'000) rather than a character literal."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_.'"):
        j -= 1
    return j < i and text[j].isdigit()


def includes(text):
    """The includes of a source as (kind, name), and the #include lines that are no plain name."""
    found, unreadable = [], []
    for m in DIRECTIVE.finditer(strip_comments(text)):
        name = PLAIN_NAME.match(m.group(3))
        if m.group(2) == 'import' and not name:
            continue  # a module import names no file
        if not name or m.group(1) != '#':
            unreadable.append(m.group(0).strip())
        elif name.group(1) is not None:
            found.append(('"', name.group(1)))
        else:
            found.append(('<', name.group(2)))
    return found, unreadable


def climbs_out(kind, name):
    """Whether the name walks out of a folder with `..`; only a quoted name may start with
    `../` (the folder beside the including file), and nothing may climb after a folder."""
    parts = name.replace('\\', '/').split('/')
    leading = 0
    while leading < len(parts) and parts[leading] == '..':
        leading += 1
    if '..' in parts[leading:]:
        return True
    return leading > 0 and kind != '"'


def may_include_paragraph(readme_text):
    lines = readme_text.splitlines()
    out = []
    inside = False
    for line in lines:
        if line.startswith('May include:'):
            inside = True
            out.append(line[len('May include:'):])
            continue
        if inside:
            if not line.strip() or line.startswith('Must not include:') or line.startswith('#'):
                break
            out.append(line)
    return ' '.join(out) if inside else None


class Rules:
    def __init__(self, src):
        self.src = src
        self.allowed = {}   # folder (relative to src) -> list of allowed prefixes
        self.errors = []

    def resolve(self, folder, token):
        """A README token as a path relative to src/, or None."""
        token = token.strip().rstrip('/')
        parent = os.path.dirname(folder)
        for base in (parent, ''):
            rel = os.path.normpath(os.path.join(base, token)) if base else os.path.normpath(token)
            full = os.path.join(self.src, rel)
            if os.path.isdir(full):
                return rel + '/'
            if os.path.isfile(full):
                return rel
            if os.path.isfile(full + '.h'):
                return rel + '.h'
        return None

    def load(self, folder):
        if folder in self.allowed:
            return self.allowed[folder]
        readme = os.path.join(self.src, folder, 'README.md')
        if not os.path.isfile(readme):
            self.errors.append(f'{folder}: no README.md')
            self.allowed[folder] = None
            return None
        para = may_include_paragraph(read(readme))
        if para is None:
            self.errors.append(f'{folder}/README.md: no "May include:" paragraph')
            self.allowed[folder] = None
            return None
        allowed = []
        for token in TOKEN.findall(para):
            if token.lower() in ('qt', 'the c library'):
                continue
            rel = self.resolve(folder, token)
            if rel is None:
                self.errors.append(f'{folder}/README.md: "May include" names `{token}`, which is no folder or unit')
                continue
            allowed.append(rel)
        self.allowed[folder] = allowed
        return allowed

    def permits(self, folder, target):
        if os.path.dirname(target) == folder:
            return True
        allowed = self.load(folder)
        if allowed is None:
            return True  # already reported
        for rel in allowed:
            if rel.endswith('/'):
                if target.startswith(rel):
                    return True
            elif target == rel:
                return True
        return False


LINK = re.compile(r'target_link_libraries\(([^)]*)\)', re.S)


def link_failures(src, rules):
    """Links of one subsystem to another that no README of the linking subsystem allows."""
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    failures = []
    for sub in folders:
        cmake = os.path.join(src, sub, 'CMakeLists.txt')
        if not os.path.isfile(cmake):
            continue
        allowed = []
        for dirpath, dirnames, filenames in os.walk(os.path.join(src, sub)):
            dirnames.sort()
            if 'README.md' in filenames:
                allowed += rules.load(os.path.relpath(dirpath, src)) or []
        for args in LINK.findall(read(cmake)):
            for name in re.findall(r'\btarnwick_(\w+)', args):
                if name == sub or name not in folders:
                    continue
                if not any(rel.startswith(name + '/') for rel in allowed):
                    failures.append(f'{sub}/CMakeLists.txt: links tarnwick_{name}, which no README of '
                                    f'{sub} lets it include')
    return failures


def is_source(name):
    return name.lower().endswith(SOURCE_EXTENSIONS)


def cache_source_tree(folder):
    """The source tree a build folder's CMakeCache.txt was configured from, or None."""
    try:
        with open(os.path.join(folder, 'CMakeCache.txt'), encoding='utf-8', errors='replace') as f:
            for line in f:
                if line.startswith('CMAKE_HOME_DIRECTORY:'):
                    return line.split('=', 1)[1].strip() if '=' in line else None
    except OSError:
        pass
    return None


def is_build_tree(root, folder, build_dirs):
    """Whether the folder is a build tree of this source tree: one given to the check, or one
    whose cache names this tree. A file called CMakeCache.txt alone proves nothing: a folder of
    sources may hold one (a fixture, a stray copy) and must not drop out of the check."""
    real = os.path.realpath(folder)
    if real in build_dirs:
        return True
    home = cache_source_tree(folder)
    return home is not None and os.path.realpath(home) == os.path.realpath(root)


def sources(root, top, build_dirs=frozenset()):
    base = os.path.join(root, top)
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = sorted(d for d in dirnames
                             if not is_build_tree(root, os.path.join(dirpath, d), build_dirs))
        for name in sorted(filenames):
            if is_source(name):
                yield os.path.relpath(os.path.join(dirpath, name), root)


def resolve_include(root, including, kind, name):
    """The file of the tree (relative to the repository root) that the compiler would take,
    or None."""
    in_src = including.startswith('src' + os.sep)
    folders = ['src'] if in_src else ['src', os.path.join('tests', 'support'), 'bench']
    candidates = []
    if kind == '"':
        candidates.append(os.path.join(os.path.dirname(including), name))
    if not name.startswith('..'):
        candidates += [os.path.join(f, name) for f in folders]
    for c in candidates:
        c = os.path.normpath(c)
        if c.startswith('..'):
            continue
        if os.path.isfile(os.path.join(root, c)):
            # A link is the file it leads to: src/core/data/X.h linked to ../ui/Y.h is core/ui's
            # unit to the compiler, whatever the link is called. A target outside the tree keeps
            # its climb, so that the program's sources are told they left them.
            real = os.path.realpath(os.path.join(root, c))
            return os.path.relpath(real, os.path.realpath(root))
    return None


def unit_of(rel):
    return os.path.splitext(rel)[0]


def strongly_connected(graph):
    index = {}
    low = {}
    stack = []
    on_stack = set()
    result = []
    counter = [0]

    def visit(v):
        # Iterative Tarjan: the tree is deep enough to reach Python's recursion limit.
        work = [(v, iter(sorted(graph.get(v, ()))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        while work:
            node, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                    advanced = True
                    break
                if w in on_stack:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    w = stack.pop()
                    on_stack.discard(w)
                    comp.append(w)
                    if w == node:
                        break
                if len(comp) > 1:
                    result.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Checks the include rules of the source tree.')
    parser.add_argument('--build', action='append', default=[],
                        help='a build folder inside the tree, skipped (may be given again)')
    parser.add_argument('root', nargs='?', default=os.path.join(here, '..'))
    args = parser.parse_args()
    root = os.path.normpath(os.path.abspath(args.root))
    build_dirs = frozenset(os.path.realpath(b) for b in args.build)
    src = os.path.join(root, 'src')
    rules = Rules(src)
    failures = []
    graph = {}
    files = list(sources(root, 'src', build_dirs))
    for top in OUTSIDE_SRC:
        files += list(sources(root, top, build_dirs))
    for rel in files:
        in_src = rel.startswith('src' + os.sep)
        folder = os.path.dirname(os.path.relpath(rel, 'src')) if in_src else None
        if in_src and folder == 'pch':
            continue
        if in_src:
            rules.load(folder)
        found, unreadable = includes(read(os.path.join(root, rel)))
        for line in unreadable:
            failures.append(f'{rel}: "{line}" is an include this check cannot read; write one plain "name" or <name>')
        for kind, name in found:
            if climbs_out(kind, name):
                failures.append(f'{rel}: includes {kind}{name}{">" if kind == "<" else kind}, which climbs out of a folder with ".."')
                continue
            target = resolve_include(root, rel, kind, name)
            if target is None:
                if kind == '"':
                    failures.append(f'{rel}: includes "{name}", which is no file of the tree')
                continue  # a system or Qt header
            if in_src:
                if not target.startswith('src' + os.sep):
                    failures.append(f'{rel}: includes "{name}" from {os.path.dirname(target)}, outside the program\'s sources')
                    continue
                inner = os.path.relpath(target, 'src')
                if not rules.permits(folder, inner):
                    failures.append(f'{rel}: includes "{name}" ({inner}), which {folder}/README.md does not allow')
            a, b = unit_of(rel), unit_of(target)
            if a != b:
                graph.setdefault(a, set()).add(b)
    failures += link_failures(src, rules)
    for comp in strongly_connected(graph):
        failures.append('include cycle between units: ' + ' <-> '.join(comp))
    problems = rules.errors + failures
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include rule problem(s)')
        return 1
    print(f'include rules hold for {len(files)} files')
    return 0


if __name__ == '__main__':
    sys.exit(main())
