#!/usr/bin/python3
"""Speed of the Python module (a benchmark, not a test):

- a full-detail render through quarvel.Scene.render against the C API's
  quarvel_render alone (libquarvel.so.1 called through ctypes, whose call
  costs a microsecond against a render's milliseconds), interleaved rounds,
  medians;
- 8 threads rendering 8 scenes at once against one thread rendering them in
  turn;
- the time to read Scene.heights and Picture.indices.

    PYTHONPATH=build/release/python bench/python/bench_quarvel.py [build/release]

Run it on a quiet machine: the figures of a shared one wander.
"""
import ctypes
import pathlib
import statistics
import sys
import threading
import time
import timeit

import quarvel

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/release")
SETTINGS = dict(seed=1994, grain=1.8, mode="full")
QUARVEL_MODE, QUARVEL_RANDOM_STATE, MODE_FULL = 2, 12, 2


def python_scene(**keywords):
    scene = quarvel.Scene(**{**SETTINGS, **keywords})
    scene.create_map()
    scene.prepare()
    return scene


def c_scene():
    library = ctypes.CDLL(str(BUILD / "src" / "api" / "libquarvel.so.1"))
    handle = ctypes.c_void_p()
    assert library.quarvel_scene_create(ctypes.byref(handle)) == 0
    assert library.quarvel_set(handle, 0, ctypes.c_int64(SETTINGS["seed"])) == 0
    assert library.quarvel_set_grain(handle, ctypes.c_double(SETTINGS["grain"])) == 0
    assert library.quarvel_set(handle, QUARVEL_MODE, ctypes.c_int64(MODE_FULL)) == 0
    assert library.quarvel_create_map(handle) == 0 and library.quarvel_prepare(handle) == 0
    state = ctypes.c_int64()
    assert library.quarvel_get(handle, QUARVEL_RANDOM_STATE, ctypes.byref(state)) == 0

    def render():
        # As Scene.render does: from the map's random state.
        library.quarvel_set(handle, QUARVEL_RANDOM_STATE, state)
        assert library.quarvel_render(handle) == 0
    return render


def per_call(call, count):
    start = time.perf_counter()
    for _ in range(count):
        call()
    return (time.perf_counter() - start) / count


def main():
    scene = python_scene()
    render_c = c_scene()
    rounds = {"python": [], "c": []}
    for _ in range(11):
        rounds["python"].append(per_call(scene.render, 20))
        rounds["c"].append(per_call(render_c, 20))
    py_ms = statistics.median(rounds["python"]) * 1e3
    c_ms = statistics.median(rounds["c"]) * 1e3
    print(f"full-detail render: Python {py_ms:.2f} ms, C API {c_ms:.2f} ms, "
          f"Python / C {py_ms / c_ms:.3f} (medians of 11 interleaved rounds of 20)")

    scenes = [python_scene() for _ in range(8)]  # eight scenes, each the same work
    renders = 10
    one = min(per_call(lambda: [s.render() for s in scenes], renders) for _ in range(3))
    eight = []
    for _ in range(3):
        start = threading.Barrier(len(scenes) + 1)
        threads = [threading.Thread(target=lambda s=s: (start.wait(), [s.render() for _ in range(renders)]))
                   for s in scenes]
        for thread in threads:
            thread.start()
        start.wait()
        began = time.perf_counter()
        for thread in threads:
            thread.join()
        eight.append((time.perf_counter() - began) / renders)
    print(f"8 scenes x {renders} full renders: one thread {one * 1e3:.1f} ms a round, "
          f"8 threads {min(eight) * 1e3:.1f} ms a round, speed-up {one / min(eight):.2f}x (best of 3)")

    picture = scene.render()
    heights = min(timeit.repeat(lambda: scene.heights, number=1000, repeat=5)) / 1000
    indices = min(timeit.repeat(lambda: picture.indices, number=1000, repeat=5)) / 1000
    print(f"Scene.heights (a copy): {heights * 1e6:.1f} us; Picture.indices (a view): {indices * 1e6:.2f} us")


if __name__ == "__main__":
    main()
