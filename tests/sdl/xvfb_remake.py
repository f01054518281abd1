#!/usr/bin/env python3
"""xvfb_remake.py -- the remake key in the desktop window on Xvfb, driven
with xdotool: a map made and rendered, Shift+F11 while the picture is held,
then the line it wrote on standard error run as a command; its PNG holds the
picture the program saved, pixel for pixel.

usage: xvfb_remake.py PATH/TO/quarvel PATH/TO/quarvel-render
Exits 77 (skipped) when Xvfb or xdotool is missing, 1 on a failure.
"""
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_window import (check, end_run, failures, start_plain, start_server, typist,  # noqa: E402
                         wait_for_window, xdotool)


def png_pixels(path):
    """The colour indices of an 8-bit indexed PNG without interlacing."""
    with open(path, "rb") as file:
        data = file.read()
    at, width, height, idat = 8, 0, 0, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, rows, previous = zlib.decompress(idat), [], bytearray(width)
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(width):
            left = row[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                nearest = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                row[x] = (row[x] + nearest) & 255
        rows.append(bytes(row))
        previous = row
    return b"".join(rows)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("skipped: Xvfb or xdotool is missing")
        sys.exit(77)
    program, render = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    server, display, x = start_server()
    work = tempfile.mkdtemp(prefix="quarvel-remake-")
    quarvel = start_plain(program, work, display)
    try:
        window = wait_for_window(x)
        if not window:
            return
        keys = typist(display, window)

        # Shift+F11 at the panel: nothing rendered yet. Then the Grain row
        # twice (a new grain, drawn from the random state), Polygon mode,
        # Create Map, "P", Render and Shift+F11 on the held picture.
        keys("shift+F11")
        keys("Down", "Return", "Return", "Down", "Down", "Return", *["Down"] * 12, "Return", "p", "Down", "Return")
        keys("shift+F11")
        xdotool(display, "windowclose", str(window))
        out, err = quarvel.communicate(timeout=10)
        quarvel = None
        lines = err.splitlines()
        check("quarvel: cannot remake this picture: no picture has been rendered yet" in lines,
              "before a render the key says why (%s)" % " | ".join(lines))
        commands = [line for line in lines if line.startswith("quarvel-render ")]
        check(len(commands) == 1, "one command on standard error")
        if not commands:
            return
        made = subprocess.run([render] + shlex.split(commands[0])[1:], cwd=work, capture_output=True, text=True,
                              check=False)
        check(made.returncode == 0, "the command runs (%s)" % made.stderr.strip())
        with open(os.path.join(work, "QUARVEL.RAW"), "rb") as file:
            saved = file.read()
        check(png_pixels(os.path.join(work, "QUARVEL.png")) == saved, "its PNG is the saved picture")
    finally:
        end_run(quarvel, server, work)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
