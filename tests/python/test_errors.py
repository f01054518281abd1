"""Each kind of bad argument is Python's error, with quarvel-render's words
for a setting out of range; nothing ends the interpreter."""
import math

import pytest

import quarvel


@pytest.fixture(scope="module")
def scene():
    scene = quarvel.Scene(seed=1, grain=2.0)
    scene.create_map()
    return scene


SETTINGS = [
    ({"seed": -1}, ValueError, "seed wants a whole number 0..4294967295, not -1"),
    ({"seed": 2**32}, ValueError, "seed wants a whole number 0..4294967295"),
    ({"grain": 100.5}, ValueError, "grain wants a real number -100..100"),
    ({"grain": math.nan}, ValueError, "grain wants a real number -100..100"),
    ({"water": 256}, ValueError, "water wants a whole number 0..255, not 256"),
    ({"mode": "fast"}, ValueError, "mode wants quick, polygon or full, not 'fast'"),
    ({"light": (3, 0, 1)}, ValueError, "light's X wants a whole number -2..2, not 3"),
    ({"light": (0, 0, 0)}, ValueError, "light's E wants a whole number 1..3, not 0"),
    ({"eye_x": 4}, ValueError, "eye_x wants a whole number 5..507, not 4"),
    ({"eye_y": 508}, ValueError, "eye_y wants a whole number 5..507, not 508"),
    ({"eye_level": 301}, ValueError, "eye_level wants a whole number 5..300, not 301"),
    ({"eye": (5, 5, 4)}, ValueError, "eye_level wants a whole number 5..300, not 4"),
    ({"jitter": 16}, ValueError, "jitter wants a whole number 0..15, not 16"),
    ({"night": True, "light": (1, 1, 1)}, ValueError, "light cannot be given with night"),
    ({"grain": 1.0, "interactive_grain": True}, ValueError, "grain cannot be given with interactive_grain"),
    ({"clock": "24:00:00.00"}, ValueError, "clock wants HH:MM:SS.CC"),
    ({"seed": "1"}, TypeError, "seed wants a whole number"),
    ({"eye_x": 5.5}, TypeError, "eye_x wants a whole number"),
    ({"night": 1}, TypeError, "night wants True or False"),
    ({"light": 1}, TypeError, "light wants (X, Y, E)"),
    ({"eye": (1, 2)}, TypeError, "eye wants"),
    ({"eye": (5, 5, 5), "eye_x": 10}, TypeError, "give eye or eye_x, eye_y and eye_level, not both"),
]


@pytest.mark.parametrize("keywords, error, words", SETTINGS)
def test_bad_settings(keywords, error, words):
    with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)")):
        quarvel.Scene(**keywords)


def test_bad_attribute_keeps_the_setting(scene):
    with pytest.raises(ValueError):
        scene.eye_x = 600
    assert scene.eye_x == 256
    night = quarvel.Scene(night=True)
    with pytest.raises(ValueError, match="light cannot be given with night"):
        night.light = (1, 1, 1)


CALLS = [
    (lambda s: s.prepare(times=256), ValueError, "times wants a whole number 0..255"),
    (lambda s: s.heightmap(size=63), ValueError, "size wants a whole number 64..16385"),
    (lambda s: s.heightmap(size=4098), ValueError, "--heightmap-size above 4097 needs --heightmap-detail"),
    (lambda s: s.heightmap(size=513, detail=True), ValueError,
     r"--heightmap-detail wants --heightmap-size 514..16385 \(512 and 513 are the map's own grid\)"),
    (lambda s: s.heightmap(size=1025, tiles=(2, 4), tile=(0, 0)), ValueError,
     r"--tiles wants as many columns as rows, dividing the size less one \(1024\) evenly, not 2x4"),
    (lambda s: s.heightmap(size=1023, detail=True, tiles=(4, 4), tile=(0, 0)), ValueError,
     r"dividing the size less one \(1022\) evenly, not 4x4"),
    (lambda s: s.heightmap(size=1025, tiles=(2, 2), tile=(2, 0)), ValueError,
     r"--tile 2,0 is not one of --tiles 2x2 \(0-based\)"),
    (lambda s: s.heightmap(size=1025, tiles=(2, 2)), ValueError, "--tiles and --tile go together"),
    (lambda s: s.heightmap(size=1025, tiles=(65, 65), tile=(0, 0)), ValueError, "tiles wants a whole number 1..64"),
    (lambda s: s.heightmap(size=1025, tiles=(2, 2), tile=(0, -1)), ValueError, "tile wants a whole number 0..63"),
    (lambda s: s.heightmap(size=1025, detail=True, threads=0), ValueError, "threads wants a whole number 1..256"),
    (lambda s: s.heightmap(size=1025, tiles=2, tile=(0, 0)), TypeError, "tiles wants a pair"),
    (lambda s: s.heightmap(size=1025, detail=1), TypeError, "detail wants True or False"),
    (lambda s: s.render(mode="slow"), ValueError, "mode wants quick, polygon or full"),
    (lambda s: s.render(night=True, light=(0, 0, 1)), ValueError, "light cannot be given with night"),
    (lambda s: s.render(jitter=-1), ValueError, "jitter wants a whole number 0..15"),
    (lambda s: s.render(continue_random=None), TypeError, "continue_random wants True or False"),
    (lambda s: s.fly(to=(600, 5)), ValueError, "X wants a whole number 5..507"),
    (lambda s: s.fly(to=(10, 10), frames=0), ValueError, "frames wants a whole number 1..100000"),
    (lambda s: s.fly(to=10), TypeError, "to wants"),
    (lambda s: s.fly(to=(10, 10), follow_ground=301), ValueError, "follow_ground wants a whole number 0..300"),
]


@pytest.mark.parametrize("call, error, words", CALLS)
def test_bad_arguments(scene, call, error, words):
    with pytest.raises(error, match=words):
        call(scene)


@pytest.mark.parametrize("call", [
    lambda s: s.render(), lambda s: s.prepare(), lambda s: s.heights, lambda s: s.heightmap(),
    lambda s: s.fly(to=(10, 10)),
])
def test_no_map_yet(call):
    with pytest.raises(RuntimeError, match="no map yet"):
        call(quarvel.Scene())


def test_files(tmp_path, scene):
    picture = scene.render(mode="quick")
    with pytest.raises(FileNotFoundError):
        quarvel.load_raw(tmp_path / "NONE.RAW")
    (tmp_path / "SHORT.RAW").write_bytes(bytes(63999))
    with pytest.raises(OSError, match="not a picture file: 63999 bytes"):
        quarvel.load_raw(tmp_path / "SHORT.RAW")
    for save in (picture.save, picture.save_raw):
        with pytest.raises(OSError, match="cannot write"):
            save(tmp_path / "no such folder" / "X.RAW")
        (tmp_path / "folder").mkdir(exist_ok=True)
        with pytest.raises(OSError, match="cannot write"):
            save(tmp_path / "folder")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["SHORT.RAW", "folder"]
