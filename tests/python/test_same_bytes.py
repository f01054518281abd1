"""The module's pictures, picture files, height maps and flight frames are
quarvel-render's, byte for byte, for a table of settings."""
import numpy as np
import pytest

import quarvel

# (Scene keywords, the same as quarvel-render options, prepare count)
SCENES = [
    ({"seed": 1994, "grain": 1.8}, ["--seed", "1994", "--grain", "1.8"], 1),
    ({"seed": 7, "grain": 2.5, "night": True, "mode": "polygon", "water": 120},
     ["--seed", "7", "--grain", "2.5", "--night", "--mode", "polygon", "--water", "120"], 2),
    ({"seed": 31337, "grain": 0.0001, "mode": "quick", "eye": (300, 100, 80), "light": (-2, 2, 3), "jitter": 0},
     ["--seed", "31337", "--grain", "0.0001", "--mode", "quick", "--eye-x", "300", "--eye-y", "100",
      "--eye-level", "80", "--light=-2,2,3", "--jitter", "0"], 1),
    ({"seed": 42, "interactive_grain": True, "water": 0, "jitter": 15},
     ["--seed", "42", "--interactive-grain", "--water", "0", "--jitter", "15"], 0),
    ({"seed": 4294967295, "grain": -3.5, "eye_x": 5, "eye_y": 507, "eye_level": 300},
     ["--seed", "4294967295", "--grain=-3.5", "--eye-x", "5", "--eye-y", "507", "--eye-level", "300"], 3),
]
# (heightmap keywords, the same as quarvel-render options)
HEIGHT_MAPS = [
    ({}, []),
    ({"size": 513}, ["--heightmap-size", "513"]),
    ({"size": 1009, "normalize": True}, ["--heightmap-size", "1009", "--normalize"]),
    ({"size": 64, "flip_y": True}, ["--heightmap-size", "64", "--flip-y"]),
    ({"size": 1009, "tiles": (4, 4), "tile": (3, 0)}, ["--heightmap-size", "1009", "--tiles", "4x4", "--tile", "3,0"]),
    # Detail below the grid: a level's own size, an engine's, a tile of each.
    ({"size": 1023, "detail": True}, ["--heightmap-size", "1023", "--heightmap-detail"]),
    ({"size": 1025, "detail": True, "threads": 2}, ["--heightmap-size", "1025", "--heightmap-detail", "-j", "2"]),
    ({"size": 1025, "detail": True, "tiles": (2, 2), "tile": (1, 1)},
     ["--heightmap-size", "1025", "--heightmap-detail", "--tiles", "2x2", "--tile", "1,1"]),
    ({"size": 1023, "detail": True, "normalize": True, "flip_y": True, "tiles": (2, 2), "tile": (0, 1)},
     ["--heightmap-size", "1023", "--heightmap-detail", "--normalize", "--flip-y", "--tiles", "2x2", "--tile",
      "0,1"]),
]


def scene_of(keywords, prepare):
    scene = quarvel.Scene(**keywords)
    scene.create_map()
    scene.prepare(prepare)
    return scene


@pytest.mark.parametrize("keywords, options, prepare", SCENES)
def test_pictures_and_height_maps_are_quarvel_renders(tmp_path, quarvel_render, keywords, options, prepare):
    scene = scene_of(keywords, prepare)
    options = [*options, "--prepare", str(prepare)]
    quarvel_render(*options, "-o", str(tmp_path / "render.png"))
    quarvel_render(*options, "--aspect", "-o", str(tmp_path / "aspect.png"))
    quarvel_render(*options, "-o", str(tmp_path / "RENDER.RAW"))
    picture = scene.render()
    picture.save(tmp_path / "python.png")
    picture.save(tmp_path / "python-aspect.png", aspect=True)
    picture.save_raw(tmp_path / "PYTHON.RAW")
    assert (tmp_path / "python.png").read_bytes() == (tmp_path / "render.png").read_bytes()
    assert (tmp_path / "python-aspect.png").read_bytes() == (tmp_path / "aspect.png").read_bytes()
    assert (tmp_path / "PYTHON.RAW").read_bytes() == (tmp_path / "RENDER.RAW").read_bytes()
    assert picture.indices.tobytes() == (tmp_path / "RENDER.RAW").read_bytes()
    # The same call gives the same picture, whatever came before.
    scene.render(mode="quick", eye=(100, 100, 100))
    assert scene.render() == picture

    for map_keywords, map_options in HEIGHT_MAPS:
        quarvel_render(*options, "--heightmap", str(tmp_path / "map.r16"), *map_options)
        words = scene.heightmap(**map_keywords)
        side = map_keywords.get("size", 512)
        if "tiles" in map_keywords:
            side = (side - 1) // map_keywords["tiles"][0] + 1
        assert words.shape == (side, side) and words.dtype == np.uint16
        assert words.astype("<u2").tobytes() == (tmp_path / "map.r16").read_bytes(), map_keywords


def test_detail_lowers_by_each_presss_level(tmp_path, quarvel_render):
    """The detail lowers by every prepare()'s own water level, as --water A,B does, and keeps the map's points."""
    scene = quarvel.Scene(seed=3, grain=2, water=20)
    scene.create_map()
    scene.prepare()
    scene.water = 150
    scene.prepare()
    quarvel_render("--seed", "3", "--grain", "2", "--water", "20,150", "--heightmap", str(tmp_path / "map.r16"),
                   "--heightmap-size", "1023", "--heightmap-detail")
    words = scene.heightmap(size=1023, detail=True)
    assert words.astype("<u2").tobytes() == (tmp_path / "map.r16").read_bytes()
    assert (words[::2, ::2] == scene.heights.astype(np.uint16) * 257).all()


def test_palette_is_the_pngs(tmp_path, quarvel_render):
    """The palette holds the PNG's 8-bit colours, and rgb() is the picture under it."""
    quarvel_render("--seed", "5", "--grain", "2", "-o", str(tmp_path / "x.png"))
    png = (tmp_path / "x.png").read_bytes()
    at = png.index(b"PLTE")
    plte = np.frombuffer(png[at + 4:at + 4 + 768], dtype=np.uint8).reshape(256, 3)
    scene = scene_of({"seed": 5, "grain": 2}, 1)
    picture = scene.render()
    assert picture.palette.shape == (256, 3) and picture.palette.dtype == np.uint8
    assert np.array_equal(picture.palette, plte)
    assert np.array_equal(picture.rgb(), plte[picture.indices])
    assert np.array_equal(quarvel.load_raw(_saved_raw(tmp_path, picture)).indices, picture.indices)


def _saved_raw(folder, picture):
    picture.save_raw(folder / "P.RAW")
    return folder / "P.RAW"


def test_loaded_picture_saves_as_from_raw(tmp_path, quarvel_render):
    scene = scene_of({"seed": 11, "grain": 1.5, "mode": "polygon"}, 1)
    raw = _saved_raw(tmp_path, scene.render())
    quarvel_render("--from-raw", str(raw), "-o", str(tmp_path / "from-raw.png"))
    quarvel.load_raw(raw).save(tmp_path / "python.png")
    assert (tmp_path / "python.png").read_bytes() == (tmp_path / "from-raw.png").read_bytes()


@pytest.mark.parametrize("fly, options", [
    ({"to": (270, 40)}, ["--fly-to", "270,40"]),
    ({"to": (200, 30, 90), "frames": 5, "jitter": 3, "mode": "polygon"},
     ["--fly-to", "200,30,90", "--frames", "5", "--jitter", "3", "--mode", "polygon"]),
    # The level glides over the ground; up a hill and beyond its last window.
    ({"to": (330, 200), "frames": 25, "follow_ground": 15, "mode": "quick"},
     ["--fly-to", "330,200", "--frames", "25", "--follow-ground", "15", "--mode", "quick"]),
])
def test_flight_frames_are_quarvel_renders(tmp_path, quarvel_render, fly, options):
    quarvel_render("--seed", "1994", "--grain", "1.8", *options, "-o", str(tmp_path / "f%03d.png"))
    scene = scene_of({"seed": 1994, "grain": 1.8, "mode": fly.pop("mode", "full")}, 1)
    frames = list(scene.fly(**fly))
    assert len(frames) == len(list(tmp_path.glob("f*.png")))
    for number, frame in enumerate(frames, 1):
        assert frame.png() == (tmp_path / f"f{number:03d}.png").read_bytes(), number


def test_continue_random_follows_one_sequence():
    """As the panel does: each render's noise follows the draws before it."""
    scene = scene_of({"seed": 3, "grain": 2.2, "jitter": 15}, 1)
    first = scene.render()
    second = scene.render(continue_random=True)
    assert second != first
    again = scene_of({"seed": 3, "grain": 2.2, "jitter": 15}, 1)
    assert again.render(continue_random=True) == first
    assert again.render(continue_random=True) == second
