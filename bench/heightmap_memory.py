#!/usr/bin/env python3
"""heightmap_memory.py -- peak memory and time of detailed height maps, whole
process, for one build of quarvel-render or several side by side.

    bench/heightmap_memory.py [--sizes 4097,8193] [--formats png,tif,exr,r16] QUARVEL_RENDER...

Each run is `quarvel-render -q --seed 1994 --grain 1.8 --heightmap map.EXT
--heightmap-size N --heightmap-detail` under /usr/bin/time -v, in a temporary
folder: its maximum resident set, its wall time, and the goal it is held to
(2 bytes a sample plus 64 MB, EXR's floats 4 bytes a sample plus 64 MB).
The programs take turns within each line, so that they see the same machine.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

MB = 1000 * 1000


def measure(program, extension, side, folder):
    """(peak resident set in MB, wall time in s) of one run."""
    name = os.path.join(folder, "map." + extension)
    command = ["/usr/bin/time", "-v", program, "-q", "--seed", "1994", "--grain", "1.8",
               "--heightmap", name, "--heightmap-size", str(side), "--heightmap-detail"]
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"heightmap_memory: {' '.join(command)} failed:\n{result.stderr}")
    os.remove(name)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1)) * 1000 / MB
    clock = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): ([\d:.]+)", result.stderr).group(1)
    seconds = 0.0
    for part in clock.split(":"):
        seconds = seconds * 60 + float(part)
    return peak, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="4097,8193")
    parser.add_argument("--formats", default="png,tif,exr,r16")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    header = "| format | side | goal |" + "".join(f" {p}: peak, time |" for p in args.programs)
    print(header)
    print("|---" * (3 + len(args.programs)) + "|")
    with tempfile.TemporaryDirectory() as folder:
        for extension in args.formats.split(","):
            for side in (int(s) for s in args.sizes.split(",")):
                bytes_per_sample = 4 if extension == "exr" else 2
                goal = bytes_per_sample * side * side / MB + 64
                cells = []
                for program in args.programs:
                    peak, seconds = measure(os.path.abspath(program), extension, side, folder)
                    mark = "" if peak <= goal else " (over)"
                    cells.append(f" {peak:.0f} MB{mark}, {seconds:.2f} s |")
                print(f"| {extension} | {side} | {goal:.0f} MB |" + "".join(cells), flush=True)


if __name__ == "__main__":
    main()
