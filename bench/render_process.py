#!/usr/bin/env python3
"""render_process.py -- quarvel-render as a whole process: start-up, one
picture and a gallery, for one build or several side by side.

    bench/render_process.py [--runs N] [--jobs J] [--pictures P] QUARVEL_RENDER...

For `--version` and a full-detail PNG: the CPU time of the whole process
(user + system, the least of N runs, from wait4), the shared objects in it
(the dynamic loader's link maps, with ld.so and the vDSO, as ldd counts them)
and hyperfine's mean wall time. Then a gallery: P pictures of P seeds made
by J processes at a time (xargs -P), hyperfine's mean and least wall time
and the CPU time of all of them, which a busy machine does not stretch.
Each program is timed in its own temporary folder, the programs one after the
other within each measurement, so that they see the same machine.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

PICTURE = ["--seed", "1994", "--grain", "1.8", "--quiet", "-o", "bench.png"]


def cpu_ms(command, runs, folder):
    """The least user + system time of `runs` runs, in milliseconds."""
    best = None
    for _ in range(runs):
        process = subprocess.Popen(command, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            sys.exit(f"render_process: {' '.join(command)} failed ({status})")
        spent = (usage.ru_utime + usage.ru_stime) * 1000
        best = spent if best is None else min(best, spent)
    return best


def shared_objects(command, folder):
    """The objects the loader mapped, ld.so and the vDSO counted as ldd does."""
    run = subprocess.run(command, cwd=folder, env=dict(os.environ, LD_DEBUG="files"),
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return sum("generating link map" in line for line in run.stderr.splitlines()) + 2


def hyperfine(command, runs, folder, shell=False):
    """hyperfine's mean and least wall time in milliseconds, or None without it."""
    if shutil.which("hyperfine") is None:
        return None
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        words = ["hyperfine", "--style", "none", "--warmup", "1", "--runs", str(runs), "--export-json", out.name]
        subprocess.run(words + ([] if shell else ["-N"]) + [command], cwd=folder, stdout=subprocess.DEVNULL,
                       check=True)
        result = json.load(open(out.name))["results"][0]
    return result["mean"] * 1000, result["min"] * 1000


def wall_text(times):
    return "no hyperfine" if times is None else f"{times[0]:.1f} ms (least {times[1]:.1f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--pictures", type=int, default=120)
    parser.add_argument("programs", nargs="+")
    options = parser.parse_args()
    programs = [os.path.abspath(p) for p in options.programs]
    folders = [tempfile.mkdtemp(prefix="quarvel-bench-") for _ in programs]
    try:
        for name, words in (("--version", ["--version"]), ("full detail to PNG", PICTURE)):
            print(f"{name}:")
            for program, folder in zip(programs, folders):
                command = [program] + words
                cpu = cpu_ms(command, options.runs, folder)
                objects = shared_objects(command, folder)
                wall = hyperfine(" ".join(command), options.runs, folder)
                print(f"  {program}: CPU {cpu:.1f} ms (least of {options.runs}), {objects} shared objects, "
                      f"wall {wall_text(wall)}")
        print(f"gallery of {options.pictures} full-detail PNGs, {options.jobs} at a time:")
        for program, folder in zip(programs, folders):
            gallery = (f"seq {options.pictures} | xargs -P {options.jobs} -I N "
                       f"{program} --seed N --grain 1.8 --quiet -o gN.png")
            cpu = cpu_ms(["sh", "-c", gallery], options.runs, folder)
            print(f"  {program}: wall {wall_text(hyperfine(gallery, options.runs, folder, shell=True))}, "
                  f"CPU {cpu / 1000:.2f} s in all (least of {options.runs})")
    finally:
        for folder in folders:
            shutil.rmtree(folder)


if __name__ == "__main__":
    main()
