"""Scenes render in parallel, each as alone; one scene in two threads at once
is an error, not a crash."""
import threading
from concurrent.futures import ThreadPoolExecutor

import pytest

import quarvel

SCENES = [
    dict(seed=1, grain=1.2, mode="full"),
    dict(seed=2, grain=2.9, mode="polygon", night=True),
    dict(seed=3, grain=0.7, mode="quick", eye=(300, 60, 120)),
    dict(seed=4, grain=3.3, mode="full", light=(-1, 2, 2), jitter=9),
    dict(seed=5, interactive_grain=True, mode="full", night=True),
    dict(seed=6, grain=1.9, mode="polygon", eye=(100, 200, 30)),
    dict(seed=7, grain=2.4, mode="full", water=150),
    dict(seed=8, grain=1.0, mode="quick", night=True, eye=(400, 10, 200)),
]


def made(keywords):
    scene = quarvel.Scene(**keywords)
    scene.create_map()
    scene.prepare()
    return scene.heights, [scene.render(), scene.render(eye=(256, 40, 60))]


def test_eight_threads_each_as_alone():
    alone = [made(keywords) for keywords in SCENES]
    start = threading.Barrier(len(SCENES))

    def together(keywords):
        start.wait()
        return made(keywords)

    with ThreadPoolExecutor(len(SCENES)) as pool:
        results = list(pool.map(together, SCENES))
    for keywords, (heights, pictures), (lone_heights, lone_pictures) in zip(SCENES, results, alone):
        assert (heights == lone_heights).all(), keywords
        assert pictures == lone_pictures, keywords


def test_one_scene_in_two_threads_is_an_error():
    scene = quarvel.Scene(seed=9, grain=2.0)
    scene.create_map()
    lone = scene.render()
    stop = threading.Event()
    pictures = []

    def keep_rendering():
        while not stop.is_set():
            pictures.append(scene.render())

    worker = threading.Thread(target=keep_rendering)
    worker.start()
    refused = 0
    try:
        for _ in range(2000):
            try:
                scene.render(mode="quick", eye=(256, 500, 300))  # a cheap view
            except RuntimeError as error:
                assert "in use by another thread" in str(error)
                refused += 1
                if refused >= 3:
                    break
    finally:
        stop.set()
        worker.join()
    assert refused >= 3
    # Nothing the refused calls did reached the other thread's pictures.
    assert pictures and all(picture == lone for picture in pictures)
