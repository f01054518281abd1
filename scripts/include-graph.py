#!/usr/bin/env python3
"""include-graph.py -- the include arrows between the program's rooms.

Prints one line per arrow between rooms (folders of src/ and tools/) with the
number of includes behind it, then checks that every arrow points down:

    main, tools, api, python  ->  shell  ->  picture  ->  render, terrain  ->  scene  ->  platform

A room may include itself and any room below it, never one above or beside it
(terrain and render do not include each other). Device libraries (SDL,
Emscripten) are included only inside platform/. Exits 1 and names each
offending include when a rule is broken.

    scripts/include-graph.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

# Rank of each room; an include must go to a lower rank or stay in its room.
RANKS = {
    "platform": 0,
    "scene": 1,
    "terrain": 2,
    "render": 2,
    "picture": 3,
    "shell": 4,
    "main": 5,
    "tools": 5,
    "api": 5,
    "python": 5,
}
DEVICE_HEADERS = re.compile(r"^(SDL|emscripten)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def room_of(path: pathlib.Path, root: pathlib.Path) -> str:
    parts = path.relative_to(root).parts
    if parts[0] == "tools":
        return "tools"
    return parts[1]


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    arrows: dict[tuple[str, str], int] = {}
    faults = []
    for directory in ("src", "tools"):
        for path in sorted((root / directory).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            source = room_of(path, root)
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                where = f"{path.relative_to(root)}:{number}: {name}"
                if kind == "<":
                    if DEVICE_HEADERS.match(name) and source != "platform":
                        faults.append(f"{where}: a device library outside platform/")
                    continue
                target = name.split("/")[0]
                if target not in RANKS:
                    continue  # a header beside its source
                arrows[(source, target)] = arrows.get((source, target), 0) + 1
                if target != source and RANKS[target] >= RANKS[source]:
                    faults.append(f"{where}: {source} may not include {target}")
    for (source, target), count in sorted(arrows.items()):
        if source != target:
            print(f"{source:8} -> {target:8} {count:3}")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
