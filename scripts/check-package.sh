#!/usr/bin/env bash
# Builds the Debian package from build/, unpacks it into a scratch root with dpkg -x, checks
# its desktop entries and icons, and starts the unpacked Tarnwick through its launcher,
# offscreen, as a new OS user would: the launcher must give that user a program folder of
# their own and the program must come up (to its login window) and stay up until it is
# told to close.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT/build"
rm -f tarnwick_*.deb
cpack -G DEB >/dev/null
DEB=$(ls tarnwick_*.deb)
SCRATCH=$(mktemp -d)
PID=
cleanup() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill "$PID" 2>/dev/null || true; fi
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
fail() { echo "package check: $*" >&2; exit 1; }

dpkg -x "$DEB" "$SCRATCH/root"
# Debian's own checks: no error, and every program has its manual page.
lintian --fail-on error "$DEB" >"$SCRATCH/lintian.log" 2>&1 ||
  { cat "$SCRATCH/lintian.log" >&2; fail "lintian reports errors"; }
if grep -E '^[EW]: .*(no-manual-page|no-copyright-file|no-changelog|extended-description-is-empty|bogus-mail-host)' \
     "$SCRATCH/lintian.log" >&2; then
  fail "lintian reports what a Debian package must have"
fi
dpkg-deb -f "$DEB" Depends | grep -q 'qt6-translations-l10n' ||
  fail "the package does not bring Qt's Korean dialog texts"
dpkg-deb -f "$DEB" Depends | grep -q 'libqt6webenginewidgets6' ||
  fail "the package's dependencies were not read off its binaries (the browser module's engine is missing)"
dpkg-deb -f "$DEB" Depends | grep -q 'libqt6sql6-ibase' || fail "the package does not depend on the Firebird driver"
dpkg-deb -f "$DEB" Depends | grep -q 'gstreamer1.0-plugins-base' ||
  fail "the package does not depend on the GStreamer plugins its sounds play through"
for app in tarnwick tidewatch; do
  desktop-file-validate "$SCRATCH/root/usr/share/applications/$app.desktop"
  grep -qx 'Categories=Office;ContactManagement;' "$SCRATCH/root/usr/share/applications/$app.desktop" ||
    fail "$app.desktop lacks its categories"
  grep -q '^Name\[ko\]=' "$SCRATCH/root/usr/share/applications/$app.desktop" || fail "$app.desktop has no Korean name"
  [ -s "$SCRATCH/root/usr/share/icons/hicolor/scalable/apps/$app.svg" ] || fail "no hicolor icon for $app"
  [ -x "$SCRATCH/root/usr/bin/$app" ] || fail "no launcher $app"
done
PROGRAM_DIR="$SCRATCH/root/usr/lib/tarnwick"
for part in Tarnwick Tidewatch Database/tarnwickdb.fdb system system/cti_bell_00.wav system/cti_bell_03.wav \
            system/cti_dingdong_00.wav system/alram01.wav tarnwick_webengine.so tarnwick_sound.so; do
  [ -e "$PROGRAM_DIR/$part" ] || fail "the program folder lacks $part"
done
[ ! -e "$PROGRAM_DIR/System" ] || fail "the program folder holds both system/ and System/"
# Built hardened as Debian builds its packages: read-only relocations bound at start, a stack
# protector and fortified functions.
# (Each listing is read whole first: `grep -q` ending a pipe early fails it under pipefail.)
for binary in Tarnwick Tidewatch tarnwick_webengine.so tarnwick_sound.so; do
  segments=$(readelf -lW "$PROGRAM_DIR/$binary")
  dynamic=$(readelf -dW "$PROGRAM_DIR/$binary")
  grep -q GNU_RELRO <<<"$segments" || fail "$binary has no read-only relocations"
  grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "$binary binds its symbols lazily"
done
for binary in Tarnwick Tidewatch; do
  symbols=$(nm -D "$PROGRAM_DIR/$binary")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$binary has no stack protector"
done
# Fortified functions show in a binary only where a call's buffer size is known, so the
# compile of every source of ours is read instead.
python3 - "$ROOT/build/compile_commands.json" <<'PY' || fail "sources compiled without Debian's hardening flags"
import json, sys
commands = json.load(open(sys.argv[1]))
ours = [c for c in commands if "/src/" in c["file"] or "/apps/" in c["file"]]
bare = [c["file"] for c in ours
        if "-D_FORTIFY_SOURCE=2" not in c["command"] or "-fstack-protector-strong" not in c["command"]]
if not ours or bare:
    print("not hardened:", *bare[:5], file=sys.stderr)
    sys.exit(1)
PY

# A user of their own: nothing of this machine's settings or folders is used.
mkdir -p "$SCRATCH/home" "$SCRATCH/run"
chmod 700 "$SCRATCH/run"
env -i PATH="$PATH" HOME="$SCRATCH/home" XDG_RUNTIME_DIR="$SCRATCH/run" QT_QPA_PLATFORM=offscreen \
  LANG=C.UTF-8 "$SCRATCH/root/usr/bin/tarnwick" >"$SCRATCH/out.log" 2>&1 &
PID=$!
sleep 8
kill -0 "$PID" 2>/dev/null || { cat "$SCRATCH/out.log" >&2; fail "the unpacked Tarnwick ended at start"; }
FOLDER="$SCRATCH/home/.local/share/tarnwick"
[ -f "$FOLDER/Database/tarnwickdb.fdb" ] || fail "the launcher did not seed the user's program folder"
[ -w "$FOLDER/Database/tarnwickdb.fdb" ] || fail "the user's database copy is not writable"
[ "$(stat -c %a "$FOLDER")" = 700 ] || fail "the user's program folder is open to others"
[ -f "$FOLDER/system/cti_bell_00.wav" ] || fail "the launcher did not give the user the ring sounds"
[ ! -e "$FOLDER/System" ] || fail "the user's program folder holds both system/ and System/"
[ -L "$FOLDER/Tarnwick" ] || fail "the user's program folder has no link to the program"
# Past the single-instance check: its socket lies in the user's private runtime folder.
[ -n "$(ls -A "$SCRATCH/run/tarnwick" 2>/dev/null)" ] || fail "the unpacked Tarnwick did not get past its start"
if grep -Ei 'driver not loaded|cannot load library|segmentation' "$SCRATCH/out.log" >&2; then
  fail "the unpacked Tarnwick reported a missing part"
fi
# SIGTERM closes it as its own exit does.
kill -TERM "$PID"
for _ in $(seq 1 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$PID" 2>/dev/null; then fail "the unpacked Tarnwick did not close on SIGTERM"; fi
wait "$PID" || true
PID=
echo "package check: $DEB unpacks, validates and starts"
