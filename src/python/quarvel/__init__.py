"""Quarvel fractal landscapes as NumPy arrays.

A Scene grows a 512 x 512 height map from a seed by midpoint displacement
(create_map), lowers it to a water level (prepare) and renders it in
perspective into a 320 x 200 picture of 256 colours (render). Every setting
is a keyword named as quarvel-render's option, with its default and range,
and the same settings give the same bytes as quarvel-render::

    import quarvel
    s = quarvel.Scene(seed=1994, grain=1.8)
    s.create_map(); s.prepare()
    s.heights                       # (512, 512) uint8, map row 1 first
    pic = s.render(mode="full", eye=(256, 20, 50))
    pic.indices, pic.palette        # (200, 320) and (256, 3) uint8
    pic.save("x.png")               # the bytes of quarvel-render -o x.png

Errors are ValueError for a setting out of range (with quarvel-render's
wording), TypeError for a value of the wrong kind, OSError for files and
RuntimeError for the rest (a render before the map, a scene in use by
another thread).
"""

import contextlib
import math
import operator
import os
import threading

import numpy as _np

from . import _core

__all__ = ["Scene", "Picture", "load_raw", "MODES", "__version__"]
__version__ = _core.VERSION

MODES = ("quick", "polygon", "full")
"""The render modes: quick view, flat polygons, Gouraud-shaded full detail."""

SCREEN_SHAPE = (200, 320)
SCREEN_BYTES = 64000
_NIGHT_LIGHT = (0, 1, 2)
_DAY_LIGHT = (1, -1, 1)
_SOFTWARE = "quarvel-render " + _core.VERSION
_PALETTE = _core.render_palette()
_PALETTE.flags.writeable = False


# -- checks, in quarvel-render's words ----------------------------------


def _whole(name, value, low, high):
    """value as an int in low..high; TypeError or ValueError naming `name`."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"{name} wants a whole number {low}..{high}, not {value!r}")
    number = operator.index(value)
    if not low <= number <= high:
        raise ValueError(f"{name} wants a whole number {low}..{high}, not {number}")
    return number


def _flag(name, value):
    if not isinstance(value, (bool, _np.bool_)):
        raise TypeError(f"{name} wants True or False, not {value!r}")
    return bool(value)


def _pair(name, value, low, high):
    """Two whole numbers in low..high, as (C, R) of tiles or (X, Y) of tile."""
    if not isinstance(value, (tuple, list)) or len(value) != 2:
        raise TypeError(f"{name} wants a pair of whole numbers {low}..{high}, not {value!r}")
    return tuple(_whole(name, part, low, high) for part in value)


def _grain(value):
    if isinstance(value, bool) or not isinstance(value, (int, float, _np.integer, _np.floating)):
        raise TypeError(f"grain wants a real number -100..100, not {value!r}")
    grain = float(value)
    if not -100.0 <= grain <= 100.0:  # NaN too
        raise ValueError(f"grain wants a real number -100..100, not {value!r}")
    return grain


def _mode(value):
    if value not in MODES:
        raise ValueError(f"mode wants quick, polygon or full, not {value!r}")
    return value


def _light(value):
    try:
        x, y, elevation = value
    except (TypeError, ValueError):
        raise TypeError(f"light wants (X, Y, E) with X and Y in -2..2 and E in 1..3, not {value!r}") from None
    return (_whole("light's X", x, -2, 2), _whole("light's Y", y, -2, 2), _whole("light's E", elevation, 1, 3))


# The free camera's units: 256 a cell or level, 100 a degree.
_CELL = _core.CAMERA_CELL
_DEGREE = 100
_HEADING_LIMIT = 1000000


def _real(name, value, low, high, what="a number"):
    """value as a float in low..high; TypeError or ValueError naming `name`."""
    if isinstance(value, bool) or not isinstance(value, (int, float, _np.integer, _np.floating)):
        raise TypeError(f"{name} wants {what} {low}..{high}, not {value!r}")
    real = float(value)
    if not low <= real <= high:  # NaN too
        raise ValueError(f"{name} wants {what} {low}..{high}, not {value!r}")
    return real


def _units(name, value, low, high):
    """An eye's part to the nearest 1/256, as quarvel-render reads --eye-x."""
    return math.floor(_real(name, value, low, high) * _CELL + 0.5)


def _heading_units(name, value):
    """Degrees to the nearest 0.01, as quarvel-render reads --heading (not brought into one turn)."""
    return math.floor(_real(name, value, -_HEADING_LIMIT, _HEADING_LIMIT, "degrees, a number") * _DEGREE + 0.5)


def _public(units, per):
    """Units as the number they stand for: an int when whole, else the float."""
    return units // per if units % per == 0 else units / per


def _eye_units(value):
    try:
        x, y, level = value
    except (TypeError, ValueError):
        raise TypeError(f"eye wants (X, Y, LEVEL), not {value!r}") from None
    return (_units("eye_x", x, 5, 507), _units("eye_y", y, 5, 507), _units("eye_level", level, 5, 300))


def _eye_of(units):
    return tuple(_public(u, _CELL) for u in units)


def _night_light_clash():
    return ValueError("light cannot be given with night (the night light is 0,1,2)")


def _clock(text):
    """'HH:MM:SS.CC' as (hours, minutes, seconds, hundredths)."""
    parts = text.replace(".", ":").split(":") if isinstance(text, str) else []
    limits = (23, 59, 59, 99)
    if len(parts) != 4 or not all(len(p) == 2 and p.isdigit() for p in parts) or any(
        int(p) > limit for p, limit in zip(parts, limits)
    ):
        raise ValueError(f"clock wants HH:MM:SS.CC, not {text!r}")
    return tuple(int(p) for p in parts)


# -- pictures ------------------------------------------------------------


class Picture:
    """A 320 x 200 picture of palette indices under the render palette.

    Made by Scene.render and Scene.fly, or read by quarvel.load_raw. A
    picture never changes: `indices` is a read-only view of its own bytes.
    """

    __slots__ = ("_pixels", "_texts", "settings")

    def __init__(self, pixels, settings=None, texts=None):
        pixels = bytes(pixels)
        if len(pixels) != SCREEN_BYTES:
            raise ValueError(f"a picture is {SCREEN_BYTES} bytes, not {len(pixels)}")
        self._pixels = pixels
        self._texts = texts
        #: The settings the picture was rendered with (a dict), None when loaded.
        self.settings = settings

    @property
    def indices(self):
        """(200, 320) uint8: the palette index of each pixel, top row first.

        A read-only view of the picture's bytes, not a copy."""
        return _np.frombuffer(self._pixels, dtype=_np.uint8).reshape(SCREEN_SHAPE)

    @property
    def palette(self):
        """(256, 3) uint8: red, green and blue of each index, 0..255, as in the PNG."""
        return _PALETTE

    def rgb(self):
        """(200, 320, 3) uint8: the picture in colour (a new array)."""
        return _PALETTE[self.indices]

    def tobytes(self):
        """The 64,000 bytes of the picture file (the program's .RAW)."""
        return self._pixels

    def png(self, aspect=False):
        """The PNG bytes quarvel-render writes for this picture (with `aspect`
        True 1600 x 1200, each pixel 5 x 6, as --aspect)."""
        aspect = _flag("aspect", aspect)
        texts = self._texts(aspect) if self._texts else [("Software", _SOFTWARE)]
        return _core.picture_png(self._pixels, aspect, texts)

    def save(self, path, aspect=False):
        """Write the picture as an indexed PNG: the same bytes as
        `quarvel-render ... -o path` (or --from-raw for a loaded picture).
        The file is replaced whole or not at all; OSError when it cannot be."""
        _core.write_file(_path(path), self.png(aspect))

    def save_raw(self, path):
        """Write the 64,000-byte picture file, as `quarvel-render -o X.RAW`."""
        _core.write_file(_path(path), self._pixels)

    def _repr_png_(self):
        return self.png()

    def __eq__(self, other):
        return isinstance(other, Picture) and self._pixels == other._pixels

    def __hash__(self):
        return hash(self._pixels)

    def __repr__(self):
        if self.settings is None:
            return "<quarvel.Picture 320x200>"
        s = self.settings
        return f"<quarvel.Picture 320x200 {s['mode']} eye={s['eye']}{' night' if s['night'] else ''}>"


def _path(path):
    return os.fsdecode(os.fspath(path))


def load_raw(path):
    """Read a picture file: its first 64,000 bytes, as the program's "L".

    OSError when it cannot be read or is shorter than a picture."""
    with open(path, "rb") as file:
        pixels = file.read(SCREEN_BYTES)
    if len(pixels) < SCREEN_BYTES:
        raise OSError(f"'{_path(path)}' is not a picture file: {len(pixels)} bytes, not {SCREEN_BYTES}")
    return Picture(pixels)


# -- scenes --------------------------------------------------------------


class Scene:
    """One landscape: its settings, height map and pictures.

    Every keyword is quarvel-render's option of the same name, with its
    default and range:

    seed               the generator's state, 0..4294967295; None draws it
                       from the clock as the program does at start-up
                       (0..65534), as quarvel-render does when --seed is unset
    grain              roughness, a real in -100..100 (the panel gives
                       0.5..3.5); None draws it from the clock
    interactive_grain  the grain follows the heights as the map grows (not
                       with grain)
    water              water level 0..255: what prepare() lowers the map by
    mode               "quick", "polygon" or "full"
    night              night: stars, and the light 0,1,2
    light              (X, Y, E): X and Y -2..2, E 1..3; default (1, -1, 1)
                       by day, (0, 1, 2) at night (not with night=True)
    eye_x, eye_y       the eye's map column and row, reals in 5..507, kept to
                       1/256 of a cell (to the nearest)
    eye_level          the eye's height above the sea, a real in 5..300,
                       kept to 1/256
    heading            the view's direction in degrees, kept to 0.01: 0 along
                       the rows (increasing), 90 along the columns; within
                       -1000000..1000000, any number of turns
    jitter             shade noise, 0..15
    eye                (eye_x, eye_y, eye_level) at once, instead of the three
    clock              "HH:MM:SS.CC": the clock reading seed and grain are
                       drawn from when not given (default: now)

    Each is also an attribute to read and set (and `eye`, `light` as
    tuples; an eye's part reads back as an int when whole, else a float).
    A scene is used from one thread at a time: a call while another
    thread's call runs on the same scene raises RuntimeError. Different
    scenes render in parallel (the GIL is let go while a map is made or a
    picture drawn).
    """

    def __init__(self, seed=None, grain=None, interactive_grain=False, water=90, mode="full", night=False,
                 light=None, eye_x=256, eye_y=20, eye_level=50, jitter=2, eye=None, clock=None, heading=0.0):
        self._lock = threading.Lock()
        self._core = _core.Handle()
        self._map_state = None  # the random state create_map and prepare left; None: no map yet
        self._prepared = 0
        drawn_seed, drawn_grain = _core.clock_defaults(None if clock is None else _clock(clock))
        self.interactive_grain = interactive_grain
        if grain is not None and self.interactive_grain:
            raise ValueError("grain cannot be given with interactive_grain (the grain then follows the heights)")
        self.seed = drawn_seed if seed is None else seed
        self.grain = drawn_grain if grain is None else grain
        self.water = water
        self.mode = mode
        self._night = _flag("night", night)
        if light is not None and self._night:
            raise _night_light_clash()
        self._day_light = _DAY_LIGHT if light is None else _light(light)
        if eye is not None:
            if (eye_x, eye_y, eye_level) != (256, 20, 50):
                raise TypeError("give eye or eye_x, eye_y and eye_level, not both")
        self.eye = (eye_x, eye_y, eye_level) if eye is None else eye
        self.heading = heading
        self.jitter = jitter

    # The settings, each checked as quarvel-render checks its option.
    seed = property(lambda self: self._seed,
                    lambda self, v: setattr(self, "_seed", _whole("seed", v, 0, 4294967295)),
                    doc="The generator's state, 0..4294967295.")
    water = property(lambda self: self._water,
                     lambda self, v: setattr(self, "_water", _whole("water", v, 0, 255)),
                     doc="The water level, 0..255.")
    mode = property(lambda self: self._mode, lambda self, v: setattr(self, "_mode", _mode(v)),
                    doc='"quick", "polygon" or "full".')
    jitter = property(lambda self: self._jitter,
                      lambda self, v: setattr(self, "_jitter", _whole("jitter", v, 0, 15)),
                      doc="Shade noise, 0..15.")
    interactive_grain = property(
        lambda self: self._interactive_grain,
        lambda self, v: setattr(self, "_interactive_grain", _flag("interactive_grain", v)),
        doc="Whether the grain follows the heights as the map grows.")
    eye_x = property(lambda self: self.eye[0], lambda self, v: self._set_eye(0, v),
                     doc="The eye's map column, a real in 5..507 (to 1/256).")
    eye_y = property(lambda self: self.eye[1], lambda self, v: self._set_eye(1, v),
                     doc="The eye's map row, a real in 5..507 (to 1/256).")
    eye_level = property(lambda self: self.eye[2], lambda self, v: self._set_eye(2, v),
                         doc="The eye's height above the sea, a real in 5..300 (to 1/256).")

    @property
    def grain(self):
        """Roughness, a real in -100..100."""
        return self._grain

    @grain.setter
    def grain(self, value):
        self._grain = _grain(value)

    @property
    def eye(self):
        """(eye_x, eye_y, eye_level), each to the nearest 1/256."""
        return _eye_of(self._eye)

    @eye.setter
    def eye(self, value):
        self._eye = _eye_units(value)

    def _set_eye(self, index, value):
        eye = list(self.eye)
        eye[index] = value
        self.eye = tuple(eye)

    @property
    def heading(self):
        """The view's direction in degrees (to 0.01): 0 towards increasing
        rows, 90 towards increasing columns, as quarvel-render's --heading."""
        return _public(self._heading, _DEGREE)

    @heading.setter
    def heading(self, value):
        self._heading = _heading_units("heading", value)

    @property
    def night(self):
        """Night: stars, and the light 0,1,2."""
        return self._night

    @night.setter
    def night(self, value):
        self._night = _flag("night", value)

    @property
    def light(self):
        """(X, Y, E); (0, 1, 2) at night, and then it cannot be set."""
        return _NIGHT_LIGHT if self._night else self._day_light

    @light.setter
    def light(self, value):
        if self._night:
            raise _night_light_clash()
        self._day_light = _light(value)

    # -- operations ------------------------------------------------------

    @contextlib.contextmanager
    def _using(self):
        if not self._lock.acquire(blocking=False):
            raise RuntimeError("the scene is in use by another thread")
        try:
            yield self._core
        finally:
            self._lock.release()

    def create_map(self):
        """Grow the height map from seed and grain ("Create Map")."""
        with self._using() as core:
            core.set(_core.SEED, self._seed)
            core.set(_core.INTERACTIVE_GRAIN, int(self._interactive_grain))
            core.set_grain(self._grain)
            core.create_map()
            self._prepared = 0
            self._map_state = core.get(_core.RANDOM_STATE)
            self._made_with = (self._seed, self._grain, self._interactive_grain)

    def prepare(self, times=1):
        """Lower the map by the water level `times` times ("P"; times 0..255,
        as quarvel-render's --prepare). The sea becomes height 1."""
        times = _whole("times", times, 0, 255)
        with self._using() as core:
            self._need_map()
            core.set(_core.WATER_LEVEL, self._water)
            for _ in range(times):
                core.prepare()
            self._prepared += times
            self._map_state = core.get(_core.RANDOM_STATE)

    def _need_map(self):
        if self._map_state is None:
            raise RuntimeError("no map yet: call create_map() first")

    @property
    def heights(self):
        """(512, 512) uint8: the height map, map row 1 first, column 1 first
        in each row (heights[r - 1, c - 1] is row r, column c).

        A new read-only copy at each read (the scene may change under a
        view); .copy() it to write."""
        with self._using() as core:
            self._need_map()
            heights = core.heights()
        heights.flags.writeable = False
        return heights

    def heightmap(self, size=512, normalize=False, flip_y=False, detail=False, tiles=None, tile=None,
                  threads=None):
        """(size, size) uint16: the height map as quarvel-render's --heightmap
        writes it (the r16 file's words, image row 0 on top).

        size       --heightmap-size: 512 the map, 513 the last row and column
                   repeated, 64..4097 resampled; with detail 514..16385
        normalize  --normalize: the lowest..highest over 0..65535 (else h x 257)
        flip_y     --flip-y: map row 512 on top
        detail     --heightmap-detail: the midpoint rule carried on below the
                   map's grid. Sizes 1023, 2045, 4089, 8177 and 16353 keep every
                   map point's h x 257; others are resampled from the next of
                   those up. It starts from the map as create_map() made it
                   (with the seed and grain of then) and lowers it as prepare()
                   did since.
        tiles      --tiles: (C, R), the map cut into C x R equal square tiles
                   (C = R, 1..64, dividing size - 1); with tile
        tile       --tile: (X, Y), 0-based from the top left: only that tile,
                   (size - 1) // C + 1 a side, with the border samples its
                   neighbours share
        threads    -j: the detail's threads, 1..256 (None: one per core); the
                   samples are the same for any count

        Out-of-range values and clashes raise ValueError with quarvel-render's
        messages. The GIL is let go while the samples are worked out."""
        size = _whole("size", size, 64, 16385)
        normalize, flip_y, detail = (_flag(name, value) for name, value in
                                     (("normalize", normalize), ("flip_y", flip_y), ("detail", detail)))
        if (tiles is None) != (tile is None):
            raise ValueError("--tiles and --tile go together")
        columns, rows = (0, 0) if tiles is None else _pair("tiles", tiles, 1, 64)
        x, y = (0, 0) if tile is None else _pair("tile", tile, 0, 63)
        threads = 0 if threads is None else _whole("threads", threads, 1, 256)
        with self._using() as core:
            self._need_map()
            return core.height_samples(size, normalize, flip_y, detail, columns, rows, x, y, threads)

    def render(self, mode=None, eye=None, light=None, jitter=None, night=None, continue_random=False,
               heading=None):
        """Render the map ("Render LandScape") and return the Picture.

        Each keyword given overrides the scene's setting for this picture
        only: mode "quick", "polygon" or "full"; eye (X, Y, LEVEL), reals;
        heading in degrees; light (X, Y, E), not at night; jitter 0..15;
        night True or False. The picture is quarvel-render's from that eye
        and heading; at a whole eye and heading 0 the program's own render.

        The picture starts from the random state create_map() and prepare()
        left, as quarvel-render's does, so the same call gives the same
        picture however many renders came before. continue_random=True
        continues the one random sequence instead, as the program's panel
        does (each render's noise follows the draws before it)."""
        settings = self._render_settings(mode, eye, light, jitter, night, heading)
        return self._draw(settings, None if _flag("continue_random", continue_random) else self._map_state)

    def _render_settings(self, mode, eye, light, jitter, night, heading=None):
        night = self._night if night is None else _flag("night", night)
        if night and light is not None:
            raise _night_light_clash()
        return {
            "mode": self._mode if mode is None else _mode(mode),
            "night": night,
            "light": _NIGHT_LIGHT if night else self._day_light if light is None else _light(light),
            "eye": _eye_of(self._eye if eye is None else _eye_units(eye)),
            "heading": self.heading if heading is None else _public(_heading_units("heading", heading), _DEGREE),
            "jitter": self._jitter if jitter is None else _whole("jitter", jitter, 0, 15),
        }

    def _draw(self, settings, state):
        with self._using() as core:
            self._need_map()
            core.set(_core.MODE, MODES.index(settings["mode"]))
            core.set(_core.NIGHT, int(settings["night"]))
            for key, value in zip((_core.LIGHT_X, _core.LIGHT_Y, _core.LIGHT_ELEVATION), settings["light"]):
                core.set(key, value)
            # The public values are whole units over 256 and 100: they read back exactly.
            core.set_view(*(float(v) for v in settings["eye"]), float(settings["heading"]))
            core.set(_core.JITTER, settings["jitter"])
            if state is not None:
                core.set(_core.RANDOM_STATE, state)
            core.render()
            pixels = core.screen()
            seed, grain, interactive = self._made_with
        settings = dict(settings, seed=seed, grain=None if interactive else grain, water=self._water,
                        prepare=self._prepared)
        return Picture(pixels, settings, lambda aspect: _picture_texts(settings, aspect))

    def fly(self, to, frames=None, mode=None, light=None, jitter=None, night=None, follow_ground=None,
            turn_to=None):
        """Yield the frames of a flight as Pictures, as quarvel-render's
        --fly-to: from the scene's eye and heading straight to `to` = (X, Y)
        or (X, Y, LEVEL) (reals; default: the eye's level), turning on the
        way to `turn_to` degrees as written (--turn-to: from heading 0, 360
        is one turn to the right; default: the scene's heading).

        One frame per map row or column of travel (the longer), else per
        level of a climb on the spot, else per degree of a turn on it, both
        ends included; or `frames` (1..100000) spaced evenly. Each frame's
        eye and heading are worked out from its index, to the nearest 1/256
        and 0.01 degree, so the last frame is the render at the end exactly.

        Every frame is the picture of one render at its eye from the map's
        random state. As in quarvel-render the jitter is 0 unless given (the
        noise would shimmer); mode, light and night as for render().

        follow_ground=C (0..300), as --follow-ground C: each frame's level
        becomes the highest ground in the 24 map rows ahead of its eye along
        its heading, 12 columns either side (the map points nearest those
        places), plus C; then the largest of those within 8 frames either
        side, averaged over the same window (rounded down), so the eye
        glides and never dips below any frame's own height; kept in
        5..300."""
        if not isinstance(to, (tuple, list)) or len(to) not in (2, 3):
            raise TypeError(f"to wants (X, Y) or (X, Y, LEVEL), not {to!r}")
        end = (_units("X", to[0], 5, 507), _units("Y", to[1], 5, 507),
               _units("LEVEL", to[2], 5, 300) if len(to) == 3 else self._eye[2],
               self._heading if turn_to is None else _heading_units("turn_to", turn_to))
        count = None if frames is None else _whole("frames", frames, 1, 100000)
        settings = self._render_settings(mode, None, light, 0 if jitter is None else jitter, night)
        clearance = None if follow_ground is None else _whole("follow_ground", follow_ground, 0, 300)
        self._need_map()
        eyes = _flight_line((*self._eye, self._heading), end, count)
        if clearance is not None:
            eyes = _follow_ground(self.heights, eyes, clearance)
        return self._frames(settings, eyes, self._map_state)

    def _frames(self, settings, eyes, state):
        for *eye, heading in eyes:
            yield self._draw(dict(settings, eye=_eye_of(eye), heading=_public(heading, _DEGREE)), state)

    # -- notebooks -------------------------------------------------------

    def _repr_png_(self):
        """The map as an 8-bit grayscale image, row 1 at the top."""
        if self._map_state is None:
            return None
        return _core.map_png(self.heights)

    def __repr__(self):
        grain = "interactive" if self._interactive_grain else _core.real_text(self._grain)
        state = "no map" if self._map_state is None else f"map prepared {self._prepared}x"
        return (f"<quarvel.Scene seed={self._seed} grain={grain} water={self._water} mode={self._mode!r} "
                f"eye={self.eye} heading={self.heading} light={self.light}{' night' if self._night else ''} "
                f"jitter={self._jitter}, {state}>")


def _along(start, delta, step, steps):
    """start + delta * step / steps to the nearest unit, a half away from the start."""
    magnitude = (2 * abs(delta) * step + steps) // (2 * steps)
    return start - magnitude if delta < 0 else start + magnitude


def _steps_over(delta, unit):
    """Whole steps of `unit` that cover delta."""
    return (abs(delta) + unit - 1) // unit


def _flight_line(start, end, frames):
    """The eyes (x, y, level, heading in units) of quarvel-render's --fly-to,
    --turn-to and --frames."""
    deltas = [b - a for a, b in zip(start, end)]
    steps = (_steps_over(max(abs(deltas[0]), abs(deltas[1])), _CELL) or _steps_over(deltas[2], _CELL)
             or _steps_over(deltas[3], _DEGREE))
    count = frames if frames is not None else 1 + steps
    if count == 1:
        return [tuple(start)]
    return [tuple(_along(a, d, i, count - 1) for a, d in zip(start, deltas)) for i in range(count)]


_GROUND_ROWS, _GROUND_COLUMNS, _GLIDE_FRAMES = 24, 12, 8
# The places looked at ahead of the eye: k rows forward, j columns across.
_AHEAD, _ACROSS = (a.ravel() for a in _np.meshgrid(_np.arange(1, _GROUND_ROWS + 1),
                                                    _np.arange(-_GROUND_COLUMNS, _GROUND_COLUMNS + 1)))
_VIEW_CELL = _CELL * _core.TURN_UNIT


def _nearest_cell(p):
    """The nearest map coordinate to p (_VIEW_CELL per cell), 0 off the near side."""
    return _np.where(p < 0, 0, (p + _VIEW_CELL // 2) // _VIEW_CELL)


def _ground_ahead(heights, eye):
    """The highest map point near the eye's line of sight, 24 rows ahead."""
    x, y, _, heading = eye
    cos, sin = _core.view_turn(heading)
    # Forward is (sin, cos) in (column, row), the right (cos, -sin).
    columns = _nearest_cell(x * _core.TURN_UNIT + (_AHEAD * sin + _ACROSS * cos) * _CELL)
    rows = _nearest_cell(y * _core.TURN_UNIT + (_AHEAD * cos - _ACROSS * sin) * _CELL)
    on_map = (columns >= 1) & (columns <= 512) & (rows >= 1) & (rows <= 512)
    return int(heights[rows[on_map] - 1, columns[on_map] - 1].max(initial=0))


def _follow_ground(heights, eyes, clearance):
    """The eyes of quarvel-render's --follow-ground over the prepared map."""
    targets = [_ground_ahead(heights, eye) + clearance for eye in eyes]

    def window(i):
        return range(max(i - _GLIDE_FRAMES, 0), min(i + _GLIDE_FRAMES, len(eyes) - 1) + 1)

    highest = [max(targets[j] for j in window(i)) for i in range(len(eyes))]
    levels = [sum(highest[j] for j in window(i)) // len(window(i)) for i in range(len(eyes))]
    return [(x, y, min(max(level, 5), 300) * _CELL, heading) for (x, y, _, heading), level in zip(eyes, levels)]


def _picture_texts(settings, aspect):
    """The PNG's text chunks as quarvel-render writes them."""
    grain = settings["grain"]
    seed_options = f"--seed {settings['seed']} " + (
        "--interactive-grain" if grain is None else f"--grain {_core.real_text(grain)}")
    options = f"{seed_options} --water {settings['water']} --prepare {settings['prepare']} --mode {settings['mode']}"
    options += " --night" if settings["night"] else " --light {},{},{}".format(*settings["light"])
    x, y, level = (_core.real_text(float(v)) for v in settings["eye"])
    options += f" --eye-x {x} --eye-y {y} --eye-level {level}"
    if _heading_units("heading", settings["heading"]) % (360 * _DEGREE) != 0:
        options += f" --heading {_core.real_text(float(settings['heading']))}"
    options += f" --jitter {settings['jitter']}"
    if aspect:
        options += " --aspect"
    return [
        ("Software", _SOFTWARE),
        ("Seed", str(settings["seed"])),
        ("Grain", "interactive" if grain is None else _core.real_text(grain)),
        ("Water level", str(settings["water"])),
        ("Scene", options),
    ]
