#!/usr/bin/env python3
"""detail-picture.py -- the README's picture of detail below the map's grid.

Asks quarvel-render for the same corner of one map twice, as the top left of
8 x 8 tiles of a 4097 map (513 samples, 64 map cells a side): once resampled
from the 512 map with the Catmull-Rom cubic, once with --heightmap-detail.
Both are lit from the north-west with the same light and put side by side
into one 8-bit grayscale PNG.

    scripts/detail-picture.py PATH/TO/quarvel-render OUT.png
"""
import math
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

SCENE = ["--seed", "1994", "--grain", "1.8", "--heightmap-size", "4097", "--tiles", "8x8", "--tile", "0,0", "-q"]
GAP = 8
RELIEF = 1.5  # height units to one sample across, so slopes show


def heights(tool: str, detail: bool) -> tuple[int, list[float]]:
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "corner.r16"
        subprocess.run([tool, *SCENE, "--heightmap", str(out)] + (["--heightmap-detail"] if detail else []),
                       check=True)
        data = out.read_bytes()
    count = len(data) // 2
    side = math.isqrt(count)
    return side, [w / 257.0 for w in struct.unpack(f"<{count}H", data)]


def lit(side: int, h: list[float]) -> list[int]:
    light = (-1.0, -1.0, 1.0)
    norm = math.sqrt(sum(c * c for c in light))
    shade = []
    for y in range(side):
        for x in range(side):
            left, right = h[y * side + max(x - 1, 0)], h[y * side + min(x + 1, side - 1)]
            up, down = h[max(y - 1, 0) * side + x], h[min(y + 1, side - 1) * side + x]
            dx, dy = (right - left) / 2.0 * RELIEF, (down - up) / 2.0 * RELIEF
            lum = (-dx * light[0] - dy * light[1] + light[2]) / (norm * math.sqrt(dx * dx + dy * dy + 1.0))
            shade.append(max(0, min(255, int(40 + 215 * max(lum, 0.0)))))
    return shade


def png(width: int, height: int, rows: list[bytes]) -> bytes:
    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main() -> int:
    tool, target = sys.argv[1], sys.argv[2]
    side, plain = heights(tool, False)
    _, detail = heights(tool, True)
    left, right = lit(side, plain), lit(side, detail)
    rows = [bytes(left[y * side:(y + 1) * side]) + bytes([255] * GAP) + bytes(right[y * side:(y + 1) * side])
            for y in range(side)]
    Path(target).write_bytes(png(2 * side + GAP, side, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
