#!/usr/bin/env python3
"""Fails when an #include of ours points up the layers, or the engine names Qt.

Layers, bottom to top; a folder may include its own files and any folder of a
lower layer. Folders in one row are siblings: they may not include each other,
nor any folder inside each other. A file belongs to the deepest folder named.
"""
import pathlib
import re
import sys

LAYERS = [
    ["base"],           # vocabulary: dates, file URLs, saturating arithmetic, text and path helpers
    ["platform"],       # the Linux layer
    ["kit"],            # the concurrency kit: fields, executors, clocks, tasks
    ["model"],          # records, enumerations, formatters
    ["scan"],           # the walker, the scan drivers, the saved scan
    ["services"],       # duplicates, plan, Cleaner, metrics, history, analytics…
    ["store"],          # the central store and the engine's wiring to this machine
    ["app/style", "app/bridge"],  # colours, type, icons, texts, motion; the store's bridge to Qt
    ["app/components", "app/desktop"],  # the shared widgets; the desktop's services
    ["app/components/lists"],  # the widgets every list screen shares
    ["app"],            # the Qt shell; app/settings, app/tray and app/sheet belong to it
    ["screens/cleanup/browse", "screens/cleanup/duplicates", "screens/cleanup/apps",
     "screens/cleanup/large", "screens/cleanup/temporary"],  # a folder per cleanup screen
    ["screens/cleanup", "screens/overview"],  # siblings: neither includes the other, nor what is inside it
    ["entry"],          # the program's entry and the table that names every screen's view
]
ENGINE_TOP = LAYERS.index(["store"])
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def layer_of(relative):
    """The (row, name) of the deepest layer that holds a path below src/, or None."""
    found = None
    for row, names in enumerate(LAYERS):
        for name in names:
            if (relative == name or relative.startswith(name + "/")) and (found is None or len(name) > len(found[1])):
                found = row, name
    return found


def main(root):
    src = root / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".hpp", ".cpp"):
            continue
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative)
        if own is None:
            faults.append(f"{relative}: lies in no layer")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, target = match.groups()
            if quote == "<":
                if own[0] <= ENGINE_TOP and re.match(r"Q[A-Za-z]", target):
                    faults.append(f"{relative}:{number}: the engine includes Qt ({target})")
                continue
            other = layer_of(target)
            if other is None:
                if not (path.parent / target).exists():
                    faults.append(f"{relative}:{number}: {target} lies in no layer")
                continue
            inside_sibling = any(target.startswith(name + "/") for name in LAYERS[own[0]] if name != own[1])
            if other[0] > own[0] or (other[0] == own[0] and other[1] != own[1]) or inside_sibling:
                faults.append(f"{relative}:{number}: {own[1]} may not include {target}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
