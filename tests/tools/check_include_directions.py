#!/usr/bin/env python3
"""Checks that every #include "..." of src/ keeps to the directions the rooms allow.

A room is a folder of src/ whose README.md names what the room may include, on one line:

    May include: `base`, `vault/crypto`, `app/data_file.h`

An item is a room, a room with `/*` (every room below it) or one header. A file belongs to the
nearest room above it (so <room>/linux/, posix/ and windows/, which hold a platform's pieces,
belong to their room) and may always include its own room. A README.md without such a line
describes, and makes no room. Files directly in src/ (the program's entry point) may include
anything.
Outside the rooms named by --qt-gui-rooms no file may include a header of Qt Gui or Qt Widgets.

Usage: check_include_directions.py SRC_DIR QT_HEADERS_DIR [--qt-gui-rooms ui]
Prints one line per crossing and exits 1 when there is any.
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
MAY_INCLUDE = re.compile(r"^May include:(.*)$", re.MULTILINE)
ITEM = re.compile(r"`([^`]+)`")


PLATFORMS = {"linux", "posix", "windows"}


def read_rooms(src):
    """Room path -> list of allowed items, from the README.md files below src."""
    rooms = {}
    for readme in sorted(src.rglob("README.md")):
        room = readme.parent.relative_to(src).as_posix()
        if room == "." or readme.parent.name in PLATFORMS:
            continue
        found = MAY_INCLUDE.search(readme.read_text(encoding="utf-8"))
        if found:
            rooms[room] = ITEM.findall(found.group(1))
    return rooms


def room_of(path, rooms):
    """The room of a path relative to src ("" when it lies in none)."""
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in rooms:
            return candidate
    return ""


def allowed(target, target_room, items):
    for item in items:
        if item.endswith("/*"):
            prefix = item[:-2]
            if target_room == prefix or target_room.startswith(prefix + "/"):
                return True
        elif item == target or item == target_room:
            return True
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("src", type=pathlib.Path)
    parser.add_argument("qt_headers", type=pathlib.Path)
    parser.add_argument("--qt-gui-rooms", nargs="*", default=["ui"])
    args = parser.parse_args()
    src = args.src.resolve()
    rooms = read_rooms(src)
    qt_gui = [args.qt_headers / "QtGui", args.qt_headers / "QtWidgets"]
    if not all(d.is_dir() for d in qt_gui):
        raise SystemExit(f"{args.qt_headers}: no QtGui/QtWidgets headers there")

    crossings = []
    for source in sorted(src.rglob("*")):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        path = source.relative_to(src).as_posix()
        room = room_of(path, rooms)
        if "/" not in path:
            continue  # the program's entry point stands above every room
        if not room:
            crossings.append(f"{path}: in no room (no README.md above it)")
            continue
        gui_allowed = any(room == r or room.startswith(r + "/") for r in args.qt_gui_rooms)
        text = source.read_text(encoding="utf-8")
        for match in INCLUDE.finditer(text):
            kind, target = match.groups()
            line = text.count("\n", 0, match.start()) + 1
            if kind == "<":
                if not gui_allowed and any((d / target).exists() for d in qt_gui):
                    crossings.append(f"{path}:{line}: Qt Gui/Widgets header <{target}>")
                continue
            if not (src / target).is_file():
                continue  # a header of the tests or of a library, not of src/
            target_room = room_of(target, rooms)
            if target_room == room or allowed(target, target_room, rooms[room]):
                continue
            crossings.append(f'{path}:{line}: "{target}" ({room} may not include {target_room})')

    for crossing in crossings:
        print(crossing)
    if crossings:
        print(f"{len(crossings)} include(s) cross the rooms' directions; see the README.md of "
              "each room named above", file=sys.stderr)
        return 1
    print(f"{len(rooms)} rooms, every include within its directions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
