"""The five reference scenes of the shared acceptance folder, through the
module: the program's operations in the program's order (defaults from its
clock, each render continuing the one random sequence as the panel does),
every picture and the final map against the expected sums."""
import hashlib
import os
import pathlib

import pytest

import quarvel

# name: (clock, steps); a step is (what, value), a render names its file.
SCENES = {
    "s01-default-quick": ("00:00:00.00", [("create", None), ("render", "QUARVEL.RAW")]),
    "s03-polygon-day": ("12:34:56.78", [("mode", "polygon"), ("create", None), ("prepare", None),
                                        ("render", "QUARVEL.RAW")]),
    "s06-full-night": ("23:59:59.99", [("mode", "full"), ("night", True), ("create", None), ("prepare", None),
                                       ("render", "QUARVEL.RAW")]),
    "s09-prepare-twice": ("10:20:30.40", [("create", None), ("water", 60), ("prepare", None), ("water", 30),
                                          ("prepare", None), ("mode", "full"), ("render", "QUARVEL.RAW"),
                                          ("water", 4), ("create", None), ("prepare", None), ("mode", "quick"),
                                          ("render", "WATER4.RAW")]),
    "s15-filenames": ("14:15:16.17", [("create", None), ("prepare", None), ("render", "QUARVEL.RAW"),
                                      ("mode", "full"), ("render", "second.RAW"), ("mode", "polygon"),
                                      ("render", "LONGFILE.RAW")]),
}


FOLDER = pathlib.Path(os.environ.get("QUARVEL_ACCEPTANCE", "/nonexistent"))
if not (FOLDER / "expected.txt").is_file():
    pytest.skip(f"no acceptance scenes at {FOLDER}", allow_module_level=True)


def expected_sums(folder):
    sums = {}
    for line in (folder / "expected.txt").read_text().splitlines():
        name, digest, *file = line.split()
        if digest != "status":
            sums[(name, file[0])] = digest
    return sums


@pytest.mark.parametrize("name", sorted(SCENES))
def test_reference_scene(name):
    sums = expected_sums(FOLDER)
    clock, steps = SCENES[name]
    scene = quarvel.Scene(clock=clock, mode="quick")
    for what, value in steps:
        if what == "create":
            scene.create_map()
        elif what == "prepare":
            scene.prepare()
        elif what == "render":
            picture = scene.render(continue_random=True)
            assert hashlib.sha256(picture.tobytes()).hexdigest() == sums[(name, value)], value
        else:
            setattr(scene, what, value)
    assert hashlib.sha256(scene.heights.tobytes()).hexdigest() == sums[(name, "map.bin")]
