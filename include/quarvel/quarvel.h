/* quarvel.h -- the Quarvel fractal landscape generator as a C library.
 *
 * A scene is one landscape: its settings, its 512 x 512 height map, its
 * 320 x 200 screen of palette indices and its palette. Scenes share nothing,
 * so many may be used at once, each from one thread at a time; a call on a
 * scene that another thread is using returns QUARVEL_ERROR_BUSY and changes
 * nothing. The same settings give the same bytes as the quarvel program and
 * quarvel-render, in every process and thread.
 *
 * Every call returns a status; QUARVEL_OK is 0. After a failed call,
 * quarvel_error_message(scene) says what went wrong.
 *
 *     quarvel_scene* scene = NULL;
 *     quarvel_scene_create(&scene);
 *     quarvel_set(scene, QUARVEL_SEED, 1234);
 *     quarvel_create_map(scene);
 *     quarvel_prepare(scene);
 *     quarvel_render(scene);
 *     quarvel_write_png(scene, "landscape.png", 0);
 *     quarvel_scene_free(scene);
 */
#ifndef QUARVEL_QUARVEL_H
#define QUARVEL_QUARVEL_H

#include <stddef.h>
#include <stdint.h>

#if defined(QUARVEL_BUILDING) && defined(__GNUC__)
#define QUARVEL_API __attribute__((visibility("default")))
#else
#define QUARVEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QUARVEL_SCREEN_WIDTH 320
#define QUARVEL_SCREEN_HEIGHT 200
#define QUARVEL_SCREEN_BYTES 64000 /* one palette index per pixel, row by row */
#define QUARVEL_PALETTE_BYTES 768  /* red, green, blue of each of 256 indices, 0..255 */
#define QUARVEL_MAP_SIDE 512
#define QUARVEL_MAP_BYTES 262144 /* one height per map point, row 1 first */

typedef struct quarvel_scene quarvel_scene;

typedef enum quarvel_status {
    QUARVEL_OK = 0,
    QUARVEL_ERROR_NULL = 1,    /* a null scene, or a null pointer where one is needed */
    QUARVEL_ERROR_RANGE = 2,   /* a setting outside its range, or an unknown setting or format */
    QUARVEL_ERROR_NO_MAP = 3,  /* prepare or render before the map was created */
    QUARVEL_ERROR_BUFFER = 4,  /* a buffer too short for what it should hold */
    QUARVEL_ERROR_BUSY = 5,    /* the scene is in use by another thread */
    QUARVEL_ERROR_STOPPED = 6, /* the stop request ended the operation early */
    QUARVEL_ERROR_MEMORY = 7,  /* not enough memory */
    QUARVEL_ERROR_FILE = 8,    /* a file could not be read or written */
    QUARVEL_ERROR_ENCODER = 9  /* an encoder failed */
} quarvel_status;

/* The settings, with the ranges quarvel-render accepts. */
typedef enum quarvel_setting {
    QUARVEL_SEED = 0,               /* 0..4294967295, the map's seed */
    QUARVEL_WATER_LEVEL = 1,        /* 0..255, what quarvel_prepare lowers the map by */
    QUARVEL_MODE = 2,               /* QUARVEL_MODE_QUICK, _POLYGON or _FULL */
    QUARVEL_NIGHT = 3,              /* 0 day, 1 night */
    QUARVEL_LIGHT_X = 4,            /* -2..2 */
    QUARVEL_LIGHT_Y = 5,            /* -2..2 */
    QUARVEL_LIGHT_ELEVATION = 6,    /* 1..3 */
    QUARVEL_EYE_X = 7,              /* 5..507, the eye's map column */
    QUARVEL_EYE_Y = 8,              /* 5..507, the eye's map row */
    QUARVEL_EYE_LEVEL = 9,          /* 5..300, above the sea once prepared */
    QUARVEL_JITTER = 10,            /* 0..15, the shade noise */
    QUARVEL_INTERACTIVE_GRAIN = 11, /* 0, or 1: the grain follows the heights */
    QUARVEL_RANDOM_STATE = 12       /* 0..4294967295, where the next draw continues */
} quarvel_setting;

enum { QUARVEL_MODE_QUICK = 0, QUARVEL_MODE_POLYGON = 1, QUARVEL_MODE_FULL = 2 };

typedef enum quarvel_height_format {
    QUARVEL_HEIGHT_PNG16 = 0, /* 16-bit grayscale PNG */
    QUARVEL_HEIGHT_PNG8 = 1,  /* 8-bit grayscale PNG */
    QUARVEL_HEIGHT_R16 = 2,   /* raw 16-bit little-endian words, no header */
    QUARVEL_HEIGHT_TIFF = 3,  /* 16-bit grayscale TIFF */
    QUARVEL_HEIGHT_EXR = 4    /* 32-bit float OpenEXR */
} quarvel_height_format;

/* The library's version, "MAJOR.MINOR.PATCH". */
QUARVEL_API const char* quarvel_version(void);

/* A short text for a status (any number: "unknown status"), never null.
 * Enumerations are passed as int, so that any value a caller passes is
 * defined behaviour and an error. */
QUARVEL_API const char* quarvel_status_text(int status);

/* A new scene in *scene with the program's start-up defaults (drawn from the
 * clock reading 00:00:00.00, so every new scene is the same), no map yet, the
 * screen black under the render palette. */
QUARVEL_API quarvel_status quarvel_scene_create(quarvel_scene** scene);

/* Free a scene; a null scene is QUARVEL_ERROR_NULL, one in use
 * QUARVEL_ERROR_BUSY (and it is not freed). */
QUARVEL_API quarvel_status quarvel_scene_free(quarvel_scene* scene);

/* What the last failed call on this scene said ("" after a success); valid
 * until the next call on the scene. For a null scene, or one that another
 * thread is using at that moment, a fixed text saying so. */
QUARVEL_API const char* quarvel_error_message(const quarvel_scene* scene);

/* Read and set an integer setting (a quarvel_setting). A value outside the
 * setting's range, or no such setting, is QUARVEL_ERROR_RANGE and changes
 * nothing. */
QUARVEL_API quarvel_status quarvel_get(quarvel_scene* scene, int setting, int64_t* value);
QUARVEL_API quarvel_status quarvel_set(quarvel_scene* scene, int setting, int64_t value);

/* The grain, -100..100 (the program draws it in [0.5, 3.5)). */
QUARVEL_API quarvel_status quarvel_get_grain(quarvel_scene* scene, double* grain);
QUARVEL_API quarvel_status quarvel_set_grain(quarvel_scene* scene, double grain);

/* Grow the height map from the seed ("Create Map"); its draws continue the
 * random state, as a render's do after it. */
QUARVEL_API quarvel_status quarvel_create_map(quarvel_scene* scene);

/* Lower the map by the water level, the sea becoming height 1 ("P"). */
QUARVEL_API quarvel_status quarvel_prepare(quarvel_scene* scene);

/* Render the picture in the scene's mode, by day or by night, into its
 * screen ("Render LandScape", without saving). */
QUARVEL_API quarvel_status quarvel_render(quarvel_scene* scene);

/* ---- The eye between map points, looking along any heading ----------- */

/* The eye as quarvel-render's --eye-x, --eye-y, --eye-level and --heading
 * take it: x and y 5..507, level 5..300, reals kept to 1/256 of a cell or
 * level (to the nearest), the heading in degrees within -1000000..1000000
 * kept to 0.01 (0 looks towards increasing rows, 90 towards increasing
 * columns). A value outside its range is QUARVEL_ERROR_RANGE (NaN too) and
 * changes nothing. quarvel_render draws from this eye as quarvel-render
 * does; at a whole eye and heading 0 that is the program's own render.
 * quarvel_set of QUARVEL_EYE_X, _EYE_Y or _EYE_LEVEL puts that part on the
 * whole cell or level and keeps the heading; quarvel_get of them reads the
 * eye to the nearest whole (halves up). quarvel_get_view gives back what
 * was set: the units as reals, the heading as given (not brought into one
 * turn); a null pointer skips that part. */
QUARVEL_API quarvel_status quarvel_set_view(quarvel_scene* scene, double eye_x, double eye_y,
                                            double eye_level, double heading_degrees);
QUARVEL_API quarvel_status quarvel_get_view(quarvel_scene* scene, double* eye_x, double* eye_y,
                                            double* eye_level, double* heading_degrees);

/* Ask the operation under way on the scene (or, if none, the next one) to
 * stop at its next step, where a key would stop the program; it then returns
 * QUARVEL_ERROR_STOPPED and the request is spent. Callable from any thread
 * while the scene lives, also while it is busy. */
QUARVEL_API quarvel_status quarvel_request_stop(quarvel_scene* scene);

/* Copy out the heights (QUARVEL_MAP_BYTES, map row 1 first, column 1 first
 * in each row), the screen (QUARVEL_SCREEN_BYTES) or the palette
 * (QUARVEL_PALETTE_BYTES, 8-bit components); `size` is the buffer's size. */
QUARVEL_API quarvel_status quarvel_get_heights(quarvel_scene* scene, uint8_t* heights, size_t size);
QUARVEL_API quarvel_status quarvel_get_screen(quarvel_scene* scene, uint8_t* screen, size_t size);
QUARVEL_API quarvel_status quarvel_get_palette(quarvel_scene* scene, uint8_t* palette, size_t size);

/* The screen as a picture file: 64,000 raw bytes, the program's .RAW. A load
 * takes a file's first 64,000 bytes (a shorter one is QUARVEL_ERROR_FILE) and
 * shows them under the render palette; a save replaces `path` whole or not
 * at all. */
QUARVEL_API quarvel_status quarvel_load_picture(quarvel_scene* scene, const char* path);
QUARVEL_API quarvel_status quarvel_save_picture(quarvel_scene* scene, const char* path);

/* The screen as an indexed PNG, 320 x 200, or 1600 x 1200 with `aspect`
 * nonzero, as quarvel-render writes it. */
QUARVEL_API quarvel_status quarvel_write_png(quarvel_scene* scene, const char* path, int aspect);

/* The height map in a quarvel_height_format, as quarvel-render's
 * --heightmap writes it: `side` samples
 * a side, 64..4097 (512 the map itself, 513 its last row and column
 * repeated), the heights as they are (not stretched). */
QUARVEL_API quarvel_status quarvel_write_height_map(quarvel_scene* scene, const char* path, int format,
                                                    int side);

/* ---- Height maps with detail below the map's grid, and tiles ----------- */

/* What quarvel_write_height_map_ex and quarvel_get_height_samples make, as
 * quarvel-render's --heightmap-size, --normalize, --flip-y,
 * --heightmap-detail, --tiles CxR --tile X,Y and -j make it. Fill it with
 * quarvel_height_options_init, then change the fields you need; `size` is
 * sizeof(quarvel_height_options) as the caller was built, so later versions
 * may add fields at the end. */
typedef struct quarvel_height_options {
    size_t size;      /* sizeof(quarvel_height_options) */
    int side;         /* samples a side: 64..4097 (512 the map itself, 513 its
                       * last row and column repeated); with detail 514..16385 */
    int normalize;    /* nonzero: the map's lowest..highest stretched over 0..65535
                       * (EXR 0..1); the map's own points then move */
    int flip_y;       /* nonzero: the last map row on top */
    int detail;       /* nonzero: the midpoint rule carried on below the grid.
                       * 1023, 2045, 4089, 8177 and 16353 (511 x 2^k + 1) keep
                       * every map point's h x 257 exactly; other sides are
                       * resampled from the next of those up. It starts from
                       * the map as quarvel_create_map made it, with that
                       * call's seed and grain, and lowers by every
                       * quarvel_prepare since. */
    int tile_columns; /* 0: the whole map. Else the map cut into columns x rows
                       * equal square tiles (columns = rows, 1..64, dividing
                       * side - 1), of which tile (tile_x, tile_y), 0-based from
                       * the top left, with the border samples it shares with
                       * its neighbours: (side - 1) / columns + 1 a side */
    int tile_rows;
    int tile_x;
    int tile_y;
    int threads;      /* the detail's threads, 1..256; 0: one per core */
} quarvel_height_options;

/* The defaults: side 512, the rest 0, `size` set. */
QUARVEL_API quarvel_status quarvel_height_options_init(quarvel_height_options* options, size_t size);

/* The height map as quarvel-render writes it with these options, in any
 * format; the file is replaced whole or not at all. A bad option is
 * QUARVEL_ERROR_RANGE with quarvel-render's message; before a map,
 * QUARVEL_ERROR_NO_MAP. */
QUARVEL_API quarvel_status quarvel_write_height_map_ex(quarvel_scene* scene, const char* path,
                                                       quarvel_height_format format,
                                                       const quarvel_height_options* options);

/* The same samples as 16-bit words (the r16 file's), row after row, top row
 * first: `count` is the buffer's length in words, at least the image's
 * (side, or the tile's side) squared. */
QUARVEL_API quarvel_status quarvel_get_height_samples(quarvel_scene* scene,
                                                      const quarvel_height_options* options,
                                                      uint16_t* samples, size_t count);

#ifdef __cplusplus
}
#endif

#endif /* QUARVEL_QUARVEL_H */
