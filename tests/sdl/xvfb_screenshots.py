#!/usr/bin/env python3
"""xvfb_screenshots.py -- the desktop program under Xvfb, driven through XTest
like a person at the keyboard: the README's screenshots, the idle CPU at the
panel, and the letterboxed picture of a window resized to 1000 x 600.

usage: xvfb_screenshots.py PATH/TO/quarvel OUTPUT_DIRECTORY

Writes OUTPUT_DIRECTORY/screenshot-panel.png, screenshot-4x3.png,
screenshot-8x5.png and screenshot-1000x600.png, and prints what it measured:
the first window size, the idle CPU, and the rectangle a test card (a
picture without black) fills in each window shape.
Needs Xvfb and libX11/libXtst; nothing else.
"""
import ctypes
import ctypes.util
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

DISPLAY = ":57"
SCREEN = "1920x1080x24"
TITLE = b"Quarvel v1.1"


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window listed by XQueryTree may be gone by the time it is asked for its
# name (SDL makes and drops helper windows at start-up); Xlib's default
# handler would end the whole script for that BadWindow, so errors are
# ignored and the call just finds nothing.
X_ERROR_HANDLER_TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
X_ERROR_HANDLER = X_ERROR_HANDLER_TYPE(lambda display, event: 0)
x11.XSetErrorHandler.argtypes = [X_ERROR_HANDLER_TYPE]
x11.XSetErrorHandler.restype = ctypes.c_void_p
x11.XSetErrorHandler(X_ERROR_HANDLER)


def find_window(display):
    """The program's top-level window, or 0."""
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return 0
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, children[i], ctypes.byref(name)) and name.value == TITLE:
            return children[i]
    return 0


def window_size(display, window):
    root = ctypes.c_ulong()
    x, y = ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    x11.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y), ctypes.byref(w),
                     ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
    return w.value, h.value


def capture(display, window):
    """The window's pixels as (width, height, rows of RGB bytes)."""
    x11.XSync(display, 0)
    width, height = window_size(display, window)
    image = x11.XGetImage(display, window, 0, 0, width, height, 0xFFFFFFFF, 2).contents  # ZPixmap
    raw = ctypes.string_at(image.data, image.bytes_per_line * height)
    rows = []
    for y in range(height):
        line = raw[y * image.bytes_per_line: y * image.bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    body = zlib.compress(b"".join(b"\x00" + row for row in rows), 9)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", body) + chunk(b"IEND", b""))


def picture_rect(width, height, rows):
    """The bounding box of the non-black pixels: (x, y, w, h)."""
    xs, ys = [], []
    for y, row in enumerate(rows):
        lit = [x for x in range(width) if row[3 * x: 3 * x + 3] != b"\x00\x00\x00"]
        if lit:
            ys.append(y)
            xs.extend((lit[0], lit[-1]))
    return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if xs else None


def press(display, name, pause=0.06):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    time.sleep(pause)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    program, output = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(output, exist_ok=True)
    server = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", SCREEN, "-nolisten", "tcp"],
                              stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="quarvel-shots-")
    quarvel = None
    try:
        time.sleep(1.0)
        display = x11.XOpenDisplay(DISPLAY.encode())
        if not display:
            sys.exit("no X server")
        environment = dict(os.environ, DISPLAY=DISPLAY, SDL_AUDIODRIVER="dummy", QUARVEL_NO_CONFIG="1")
        for name in ("QUARVEL_ASPECT", "QUARVEL_FILTER", "QUARVEL_FULLSCREEN", "SDL_VIDEODRIVER"):
            environment.pop(name, None)
        with open(os.path.join(work, "CARD.RAW"), "wb") as card:
            card.write(bytes(150 if (x ^ y) & 1 else 140 for y in range(200) for x in range(320)))
        quarvel = subprocess.Popen([program], cwd=work, env=environment, stdout=subprocess.PIPE, text=True)
        window = 0
        for _ in range(100):
            window = find_window(display)
            if window:
                break
            time.sleep(0.05)
        if not window:
            sys.exit("the window did not appear")
        time.sleep(1.0)
        print("first window size: %d x %d" % window_size(display, window))
        x11.XWarpPointer(display, 0, window, 0, 0, 0, 0, 200, 200)  # keys go where the pointer is
        x11.XFlush(display)

        before = cpu_seconds(quarvel.pid)
        time.sleep(5.0)
        print("idle CPU at the panel over 5 s: %.3f s" % (cpu_seconds(quarvel.pid) - before))
        write_png(os.path.join(output, "screenshot-panel.png"), *capture(display, window))

        # Full detail (Render Mode twice), Create Map, Render.
        for key in ["Down"] * 3 + ["Return", "Return"] + ["Up"] * 7 + ["Return"]:
            press(display, key)
        time.sleep(1.0)
        for key in ("Down", "Return"):
            press(display, key)
        time.sleep(3.0)
        write_png(os.path.join(output, "screenshot-4x3.png"), *capture(display, window))

        press(display, "F12", 0.5)
        shot = capture(display, window)
        print("8:5 picture in the %d x %d window:" % shot[:2], picture_rect(*shot))
        write_png(os.path.join(output, "screenshot-8x5.png"), *shot)

        press(display, "F12", 0.3)
        x11.XResizeWindow(display, window, 1000, 600)
        x11.XFlush(display)
        time.sleep(1.0)
        shot = capture(display, window)
        print("4:3 picture in the %d x %d window:" % shot[:2], picture_rect(*shot))
        write_png(os.path.join(output, "screenshot-1000x600.png"), *shot)

        # A test card with no black pixel, loaded through the Filename row
        # (the cursor is still on Render): its bounding box is the rectangle.
        press(display, "Escape", 0.5)
        for key in ["Up"] * 5 + ["Return", "c", "a", "r", "d", "Return"]:
            press(display, key)
        time.sleep(1.0)
        shot = capture(display, window)
        print("test card in the %d x %d window:" % shot[:2], picture_rect(*shot))

        for key in ("Escape", "Escape", "Escape"):  # leave the card, go to Quit, quit
            press(display, key, 0.3)
        out, _ = quarvel.communicate(timeout=5)
        print("exit status %d; last line: %s" % (quarvel.returncode, out.strip().splitlines()[-1]))
        quarvel = None
    finally:
        if quarvel is not None:
            quarvel.send_signal(signal.SIGTERM)
            quarvel.wait(timeout=5)
        server.terminate()
        server.wait(timeout=5)
        subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    main()
