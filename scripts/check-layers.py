#!/usr/bin/env python3
"""The core's layers without windows hold no widget code.

A layer may have a Qt Widgets link hidden in its private link settings, or reach a widget
header through an include path it got elsewhere: what counts is what went into its archive.
For each layer this reads the built archive's undefined symbols (nm) and fails on any that
Qt Widgets defines, and reads the layer's sources for a widget header (<QtWidgets/...>, or a
header name that only Qt Widgets has).
    scripts/check-layers.py BUILD_DIR [LAYER ...]     (default: every layer without windows)
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYERS = ["platform", "date", "text", "settings", "data", "services"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def widgets_library():
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if "libQt6Widgets.so.6 " in line and "=>" in line:
            return line.split("=>")[1].strip()
    sys.exit("Qt 6 Widgets library not found")


def qt_include_root():
    out = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_HEADERS"], capture_output=True, text=True)
    if out.returncode == 0 and out.stdout.strip():
        return pathlib.Path(out.stdout.strip())
    for guess in pathlib.Path("/usr/include").glob("*/qt6"):
        return guess
    return pathlib.Path("/usr/include/qt6")


def symbols(args, path):
    out = subprocess.run(["nm", *args, str(path)], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if parts and not line.endswith(":"):
            names.add(parts[-1].split("@")[0])
    return names


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build")
    layers = sys.argv[2:] or LAYERS
    widget_symbols = symbols(["-D", "--defined-only"], widgets_library())
    qt = qt_include_root()
    only_widgets = {p.name for p in (qt / "QtWidgets").iterdir()}
    for other in ("QtCore", "QtGui", "QtSql", "QtNetwork"):
        if (qt / other).is_dir():
            only_widgets -= {p.name for p in (qt / other).iterdir()}
    faults = []
    for layer in layers:
        archive = build / "src" / f"libtarnwick_core_{layer}.a"
        if not archive.is_file():
            faults.append(f"{layer}: {archive.relative_to(build)} not built")
            continue
        used = sorted(symbols(["--undefined-only"], archive) & widget_symbols)
        if used:
            demangled = subprocess.run(["c++filt"], input="\n".join(used[:10]), capture_output=True,
                                       text=True).stdout.split("\n")
            faults.append(f"{layer}: the archive uses Qt Widgets: " + "; ".join(d for d in demangled if d))
        for src in sorted((ROOT / "src" / "core" / layer).rglob("*")):
            if src.suffix not in (".h", ".cpp"):
                continue
            for header in INCLUDE.findall(src.read_text(encoding="utf-8", errors="replace")):
                if header.startswith("QtWidgets/") or header in only_widgets:
                    faults.append(f"{src.relative_to(ROOT)}: includes the widget header <{header}>")
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        return 1
    print(f"layers without windows: {', '.join(layers)} hold no widget code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
