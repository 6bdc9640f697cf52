#!/usr/bin/env python3
"""Every test of a program that reaches the shared test Firebird server holds its lock.

One of those programs stops and starts the server (the lost-connection test); a program that
runs beside it without the lock sees its connections dropped. Running a program alone
(RUN_SERIAL) only hides that, so it is refused here too. Reads what ctest will run:
    scripts/check-test-locks.py [BUILD_DIR]
"""
import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build")
USES_SERVER = re.compile(r"TARNWICK_TEST_FB_(HOST|DATA|CONTROL)")
LOCK = "firebird_server"


def sources_using_server():
    names = set()
    for src in (ROOT / "tests").glob("*/test_*.cpp"):
        if USES_SERVER.search(src.read_text(encoding="utf-8", errors="replace")):
            names.add(src.stem)
    return names


def main():
    out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=BUILD, check=True,
                         capture_output=True, text=True).stdout
    tests = json.loads(out).get("tests", [])
    wanted = sources_using_server()
    seen = set()
    faults = []
    for t in tests:
        command = t.get("command") or []
        if not command:
            continue
        program = pathlib.Path(command[0]).name
        if program not in wanted:
            continue
        seen.add(program)
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        locks = props.get("RESOURCE_LOCK", [])
        if isinstance(locks, str):
            locks = [locks]
        if LOCK not in locks:
            faults.append(f"{t['name']}: reaches the test Firebird server without RESOURCE_LOCK {LOCK}")
        if props.get("RUN_SERIAL"):
            faults.append(f"{t['name']}: RUN_SERIAL hides what the server lock is for")
    for program in sorted(wanted - seen):
        faults.append(f"{program}: uses the test Firebird server but ctest runs none of its tests")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        return 1
    print(f"test locks: {len(seen)} programs reach the test Firebird server, all under the lock")
    return 0


if __name__ == "__main__":
    sys.exit(main())
