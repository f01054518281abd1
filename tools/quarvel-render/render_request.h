// render_request.h -- what quarvel-render's command line asks for, and how
// the tool reports a failure. Shared by the option parser, the scene run and
// the outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/png_export.h"
#include "render/free_camera.h"
#include "scene/scene.h"

inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

inline constexpr std::string_view PROGRAM = "quarvel-render";

enum class RenderMode { quick, polygon, full };
enum class HeightFormat { png16, png8, r16, exr, tiff };

struct LightVector {
    std::int8_t x;
    std::int8_t y;
    std::int8_t elevation;
};

// One eye of a flight or a picture: column, row and level in CAMERA_CELL
// parts (render/free_camera.h), heading in HEADING_TURN parts of a turn, not
// brought into one turn (a flight turns from one to the other as written).
struct EyePoint {
    std::int32_t x;
    std::int32_t y;
    std::int32_t level;
    std::int64_t heading = 0;
};

// A flythrough film: --fly-to or --path, and how the film is made.
struct FlightRequest {
    bool requested = false;              // --fly-to or --path
    bool given = false;                  // any flight option
    std::optional<EyePoint> to;          // --fly-to X,Y[,LEVEL]
    std::optional<std::int64_t> turnTo;  // --turn-to DEG, heading units
    bool toLevelGiven = false;           // LEVEL was given; else the level stays
    long frames = 0;                     // --frames N; 0: one per row or column of travel
    std::string pathFile;                // --path FILE
    std::optional<int> clearance;        // --follow-ground CLEARANCE
    int fps = 30;                        // --fps N
    int jobs = 0;                        // -j N; 0: every core
};

// Everything the command line asks for; unset scene fields keep the defaults.
struct RenderRequest {
    std::optional<std::uint32_t> seed;
    std::optional<double> grain;
    bool interactiveGrain = false;
    std::uint8_t waterLevel = 90;
    long prepareCount = 1;
    std::vector<std::uint8_t> waterLevels;     // --water L1,L2,...: one "P" at each, in turn
    std::optional<std::uint32_t> randomState;  // --random-state N: where the render's draws begin
    RenderMode mode = RenderMode::full;
    bool night = false;
    std::optional<LightVector> light;
    // CAMERA_CELL parts of a cell and of a level, and heading units.
    std::optional<std::int32_t> eyeX;
    std::optional<std::int32_t> eyeY;
    std::optional<std::int32_t> eyeLevel;
    std::optional<std::int64_t> heading;
    std::optional<std::uint8_t> jitter;
    bool sceneGiven = false;  // any option that only a render uses

    std::string output;
    bool aspect = false;
    std::string heightMap;
    HeightFormat heightFormat = HeightFormat::png16;  // as given; heightFormatOf says which is written
    bool heightFormatGiven = false;
    int heightSide = HEIGHT_SIDE_PLAIN;  // 64..4097; with heightDetail 514..16385
    bool heightSideGiven = false;
    bool heightDetail = false;  // --heightmap-detail: the midpoint rule below the map's grid
    int tileColumns = 0;        // --tiles CxR; 0: the whole map
    int tileRows = 0;
    int tileX = 0;  // --tile X,Y, 0-based from the top left
    int tileY = 0;
    bool tileGiven = false;
    bool flipY = false;
    bool normalize = false;    // the map's lowest..highest over the format's range
    bool metadata = false;     // a JSON sidecar for the height map
    std::string metadataFile;  // its name; empty: the height map's with .json
    double unitMetres = 10.0;  // metres to one height unit, in the sidecar
    bool unitMetresGiven = false;
    bool quiet = false;  // --quiet: no seed and grain line, no flight progress

    std::string fromRaw;
    FlightRequest flight;
    bool help = false;
    bool version = false;
};

// The eye the request asks for: its --eye-x, --eye-y, --eye-level and
// --heading over the scene's settings.
inline EyePoint requestEye(const Scene& scene, const RenderRequest& request)
{
    return {request.eyeX.value_or(scene.settings.eyeX * CAMERA_CELL),
            request.eyeY.value_or(scene.settings.eyeY * CAMERA_CELL),
            request.eyeLevel.value_or(scene.settings.eyeLevel * CAMERA_CELL), request.heading.value_or(0)};
}

// A usage error: one line naming what is wrong and pointing to --help;
// returns EXIT_USAGE.
int usage(const std::string& what);

// A failure while running: one line; returns EXIT_FAILED.
int failure(const std::string& what);
