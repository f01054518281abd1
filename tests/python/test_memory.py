"""10,000 renders with flat memory: the resident size after the first
thousand does not grow. The view is small and cheap to draw, so the test is
quick and the module's own work (pictures, arrays, their PNG) dominates."""
import os

import quarvel

PAGE = os.sysconf("SC_PAGE_SIZE")


def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


def test_ten_thousand_renders_keep_memory_flat():
    scene = quarvel.Scene(seed=77, grain=2.0, mode="quick", eye=(256, 500, 300))
    scene.create_map()
    scene.prepare()
    before = 0
    for number in range(10000):
        if number == 1000:
            before = resident()
        picture = scene.render()
        picture.indices.sum()
        if number % 50 == 0:
            picture.rgb()
            picture.png()
            scene.heights
    grown = resident() - before
    print(f"resident size grew by {grown / 1024:.0f} KiB over 9,000 renders")
    assert grown < 1024 * 1024
