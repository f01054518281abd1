#!/usr/bin/env python3
"""xvfb_window.py -- the desktop program on a small X screen (Xvfb, 800 x 600,
no window manager), driven with xdotool like a person at the keyboard:

- the first window fits the screen (2x: 640 x 480) and tells the window
  manager its smallest size, 320 x 240;
- a save into a read-only folder names the file and the reason in the title
  (and draws the banner);
- the window destroyed from outside (xdotool windowclose) ends the program
  as Quit does: the closing line and status 0, no X error.

usage: xvfb_window.py PATH/TO/quarvel [SCREENSHOT_FOLDER]

With SCREENSHOT_FOLDER it also writes first-window-800x600.png (the whole
screen) and failure-banner.png (the window at the failed save) there.
Exits 77 (skipped) when Xvfb or xdotool is missing, 1 on a failure.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xvfb_screenshots as shots  # noqa: E402  (Xlib through ctypes: capture, write_png)

CLOSING = "Thanks for using QUARVEL  v1.1 - Fractal landscape generator."
FAILURE = "cannot save QUARVEL.RAW: Read-only file system; any key retries, Esc gives up"
FAILURE_BESIDE = "cannot save QUARVEL.RAW: Is a directory; any key retries, Esc gives up"
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def xdotool(display, *arguments):
    return subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, check=False).stdout.strip()


def normal_hints_minimum(display, window):
    """The smallest size in WM_NORMAL_HINTS, read with xprop."""
    out = subprocess.run(["xprop", "-display", display, "-id", str(window), "WM_NORMAL_HINTS"],
                         capture_output=True, text=True, check=False).stdout
    for line in out.splitlines():
        if "minimum size" in line:
            w, h = line.split(":")[1].split("by")
            return int(w), int(h)
    return None


def program_environment(display):
    """The program's environment on `display`: no sound device, no settings
    remembered, none of the user's display options."""
    environment = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", QUARVEL_NO_CONFIG="1")
    # Under the sanitizers: the X11, D-Bus and GL libraries SDL loads keep
    # some memory to the end of the process; the program's own leaks are
    # the dummy-driver tests' to find.
    environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    for name in ("QUARVEL_ASPECT", "QUARVEL_FILTER", "QUARVEL_FULLSCREEN", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"):
        environment.pop(name, None)
    return environment


def wait_for_window(x):
    """The program's window once it is there and has settled, or 0."""
    window = 0
    for _ in range(200):
        window = shots.find_window(x)
        if window:
            break
        time.sleep(0.05)
    check(window != 0, "the window appears")
    if window:
        time.sleep(1.0)
    return window


def start_plain(program, work, display):
    """The program in `work` on `display`, its output taken."""
    return subprocess.Popen([program], cwd=work, env=program_environment(display), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def typist(display, window):
    """keys(name, ...): each key typed into the focused window a moment
    apart, then time for the program to take them."""
    xdotool(display, "windowfocus", "--sync", str(window))

    def keys(*names):
        for key in names:
            xdotool(display, "key", "--window", str(window), key)
            time.sleep(0.05)
        time.sleep(0.5)
    return keys


def end_run(quarvel, server, work):
    """Whatever is left of a run: the program, the X server, the folder."""
    if quarvel is not None:
        quarvel.kill()
        quarvel.wait(timeout=5)
    server.terminate()
    server.wait(timeout=5)
    shutil.rmtree(work, ignore_errors=True)


def start_quarvel(program, work, display):
    """The program in `work`, seen read-only where a mount namespace can be had."""
    environment = program_environment(display)
    probe = subprocess.run(["unshare", "--mount", "--map-root-user", "true"], capture_output=True, check=False)
    if probe.returncode == 0:
        script = 'mount --bind -o ro "$1" "$1" && cd "$1" && exec "$2"'
        command = ["unshare", "--mount", "--map-root-user", "sh", "-c", script, "sh", work, program]
        read_only = True
    else:
        os.mkdir(os.path.join(work, "QUARVEL.RAW"))  # the save fails beside a directory of its name
        command, read_only = [program], False
    process = subprocess.Popen(command, cwd=work, env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    return process, read_only


def start_server():
    """An 800 x 600 Xvfb (white, so that the window shows against it) on a
    free display, and a connection to it. Xvfb
    started at the same moment by someone else may take the display it chose,
    so a start that fails is tried again."""
    for _ in range(5):
        read_fd, write_fd = os.pipe()
        log = tempfile.TemporaryFile(mode="w+")
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "800x600x24", "-wr", "-nolisten",
                                   "tcp"], pass_fds=(write_fd,), stderr=log)
        os.close(write_fd)
        number = os.read(read_fd, 16).decode().strip()
        os.close(read_fd)
        display = ":" + number
        for _ in range(100):
            x = shots.x11.XOpenDisplay(display.encode()) if number else None
            if x or server.poll() is not None:
                break
            time.sleep(0.05)
        if x:
            return server, display, x
        server.kill()
        server.wait(timeout=5)
        log.seek(0)
        print("Xvfb did not start on %r: %s" % (display, log.read().strip()))
    sys.exit("no X server")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if not shutil.which("Xvfb") or not shutil.which("xdotool") or not shutil.which("xprop"):
        print("skipped: Xvfb, xdotool or xprop is missing")
        sys.exit(77)
    program = os.path.abspath(sys.argv[1])
    output = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    server, display, x = start_server()
    work = tempfile.mkdtemp(prefix="quarvel-xvfb-")
    quarvel = None
    try:
        quarvel, read_only = start_quarvel(program, work, display)
        window = wait_for_window(x)
        if not window:
            return
        size = shots.window_size(x, window)
        check(size == (640, 480), "the first window on 800 x 600 is 640 x 480 (got %d x %d)" % size)
        check(normal_hints_minimum(display, window) == (320, 240), "the window manager is told 320 x 240 at least")
        if output:
            root = shots.x11.XDefaultRootWindow(x)
            shots.write_png(os.path.join(output, "first-window-800x600.png"), *shots.capture(x, root))

        # The Filename row, QUARVEL, Enter: the save fails and waits.
        xdotool(display, "mousemove", "--window", str(window), "100", "100")
        xdotool(display, "windowfocus", "--sync", str(window))
        for key in ["Down"] * 11 + ["Return", "Q", "U", "A", "R", "V", "E", "L", "Return"]:
            xdotool(display, "key", "--window", str(window), key)
            time.sleep(0.05)
        time.sleep(1.0)
        title = xdotool(display, "getwindowname", str(window))
        expected = FAILURE if read_only else FAILURE_BESIDE
        check(title == "Quarvel v1.1 - " + expected, "the title names the failure (%s)" % title)
        if output:
            shots.write_png(os.path.join(output, "failure-banner.png"), *shots.capture(x, window))

        xdotool(display, "windowclose", str(window))
        out, err = quarvel.communicate(timeout=10)
        status, quarvel = quarvel.returncode, None
        check(status == 0, "a destroyed window ends with status 0 (got %d)" % status)
        check(out.strip().splitlines()[-1:] == [CLOSING], "... and the closing line")
        check("quarvel: " + expected in err, "the failure is on standard error")
        check("X Error" not in err, "no X error (%s)" % err.strip().replace("\n", " | "))
    finally:
        end_run(quarvel, server, work)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
