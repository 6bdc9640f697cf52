#!/usr/bin/env python3
"""Every connection to the main database is opened through the data layer's one way
(src/core/data/Unfirebird.cpp: OpenAttachment, OpenAttachmentLike, OpenWatchedConnection),
which watches every socket to the server and opens nothing once the program ends. A connection
added, copied or opened anywhere else would wait on a stalled server for good.

    attachments_one_way.py SOURCE_ROOT

Also plants each way of breaking the rule in a scratch copy of one file and fails when the
check misses it, so the check cannot rot into one that passes everything.
"""
import os
import re
import shutil
import sys
import tempfile

OWNER = os.path.join('src', 'core', 'data', 'Unfirebird.cpp')
# The message server is MariaDB, another server with bounds of its own (its driver's
# read and write time-outs).
ALLOWED_DRIVER = re.compile(r'addDatabase\(\s*QStringLiteral\("QMYSQL"\)')
DECLARED = re.compile(r'\bQSqlDatabase\s*&?\s*(\w+)\s*[;=({,)]')


def sources(root):
    for top in ('src', 'apps'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(('.cpp', '.h')):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root), path


def breaches(root):
    texts = {}
    names = set()
    for rel, path in sources(root):
        with open(path, encoding='utf-8', errors='replace') as f:
            texts[rel] = f.read()
        names.update(DECLARED.findall(texts[rel]))
    names.discard('const')
    opened = re.compile(r'\b(?:%s)\s*(?:\.|->)\s*open\s*\(' % '|'.join(sorted(map(re.escape, names))))
    out = []
    for rel, text in texts.items():
        if rel == OWNER:
            continue
        message_server = set(re.findall(r'(\w+)\s*=\s*QSqlDatabase::addDatabase\(\s*QStringLiteral\("QMYSQL"\)', text))
        for number, line in enumerate(text.splitlines(), 1):
            code = line.split('//', 1)[0]
            if 'cloneDatabase(' in code:
                out.append(f'{rel}:{number}: copies a connection ({line.strip()})')
            if 'addDatabase(' in code and not ALLOWED_DRIVER.search(code):
                out.append(f'{rel}:{number}: adds a connection ({line.strip()})')
            hit = opened.search(code)
            if hit and hit.group(0).split('.')[0].split('-')[0].strip() in message_server:
                hit = None
            if hit or re.search(r'QSqlDatabase::database\([^;]*\)\s*\.open\s*\(', code):
                out.append(f'{rel}:{number}: opens a connection ({line.strip()})')
    return out


def main():
    root = sys.argv[1]
    found = breaches(root)
    for b in found:
        print(b, file=sys.stderr)
    if found:
        print('open and end connections through OpenAttachment / EndAttachment (core/data/Unfirebird.h)',
              file=sys.stderr)
        return 1
    # Each way of breaking the rule is caught.
    plants = [
        'QSqlDatabase copy = QSqlDatabase::cloneDatabase(QStringLiteral("a"), QStringLiteral("b"));',
        'QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("x"));',
        'if (!fdbAddr.open()) return;',
        'QSqlDatabase::database(QStringLiteral("x"), false).open();',
    ]
    for plant in plants:
        with tempfile.TemporaryDirectory() as scratch:
            target = os.path.join(scratch, 'src', 'planted')
            os.makedirs(target)
            shutil.copy(os.path.join(root, 'src', 'core', 'data', 'Undm.h'), target)
            with open(os.path.join(target, 'planted.cpp'), 'w', encoding='utf-8') as f:
                f.write('void Planted()\n{\n    ' + plant + '\n}\n')
            if not breaches(scratch):
                print(f'the check misses: {plant}', file=sys.stderr)
                return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
