#!/usr/bin/env python3
"""xvfb_flight.py -- live flight in the desktop window on Xvfb, a key held
down with xdotool as a person holds it:

- Right held for a second and a half turns by time, well past the 5 degrees
  of a tap, no further than the time it was held allows (a turn that ran on
  after the release would), and the title's heading then stays put;
- R shows the frame-rate readout at the top right of the window while
  flying, and R again takes it away.

usage: xvfb_flight.py PATH/TO/quarvel
Exits 77 (skipped) when Xvfb or xdotool is missing, 1 on a failure.
"""
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_screenshots as shots  # noqa: E402
from xvfb_window import (check, end_run, failures, start_plain, start_server, typist,  # noqa: E402
                         wait_for_window, xdotool)


def heading(display, window):
    """The heading the title names while flying, or None."""
    found = re.search(r"heading (\d+)", xdotool(display, "getwindowname", str(window)))
    return int(found.group(1)) if found else None


def settled_heading(display, window):
    """The title's heading once it has not changed for half a second."""
    last, since = heading(display, window), time.monotonic()
    deadline = since + 20
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = heading(display, window)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= 0.5:
            break
    return last


def white_at_top_right(x, window):
    """White pixels in the top right corner of the window (readout's place)."""
    width, height, rows = shots.capture(x, window)
    return sum(1 for row in rows[:height // 10]
               for at in range(width * 8 // 10, width) if row[3 * at: 3 * at + 3] == b"\xff\xff\xff")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("skipped: Xvfb or xdotool is missing")
        sys.exit(77)
    program = os.path.abspath(sys.argv[1])
    server, display, x = start_server()
    work = tempfile.mkdtemp(prefix="quarvel-flight-")
    quarvel = start_plain(program, work, display)
    try:
        window = wait_for_window(x)
        if not window:
            return
        keys = typist(display, window)

        # A new grain, Polygon mode, Create Map, "P", Render; then F flies.
        keys("Down", "Return", "Return", "Down", "Down", "Return", *["Down"] * 12, "Return", "p", "Down", "Return")
        keys("f")
        start = settled_heading(display, window)
        check(start == 0, "flying, the title says heading 0 (%s)" % start)

        pressed = time.monotonic()
        xdotool(display, "keydown", "--window", str(window), "Right")
        time.sleep(1.5)
        xdotool(display, "keyup", "--window", str(window), "Right")
        # The key was down for at most this long, whenever the program saw
        # its events: a turn by time can take it no further than a tap and
        # 45 degrees a second of that, however late the frames are shown.
        longest = time.monotonic() - pressed
        stopped = settled_heading(display, window)
        check(stopped is not None and stopped >= 10,
              "a held Right turns by time, past a tap's 5 degrees (heading %s)" % stopped)
        check(stopped is not None and stopped <= 5 + 45 * longest + 1,
              "the turn ends at the release: %s degrees after %.2f s held at most" % (stopped, longest))
        time.sleep(1.0)
        check(heading(display, window) == stopped, "and stays stopped")

        before = white_at_top_right(x, window)
        keys("r")
        shown = white_at_top_right(x, window)
        keys("r")
        gone = white_at_top_right(x, window)
        check(shown > before + 50, "R shows the frame-rate readout (%d white pixels, %d before)" % (shown, before))
        check(gone == before, "R again takes it away (%d white pixels)" % gone)
        keys("Escape", "Escape")
        xdotool(display, "windowclose", str(window))
        quarvel.communicate(timeout=10)
        quarvel = None
    finally:
        end_run(quarvel, server, work)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
