// settings.h -- a scene's settings and the shapes of its grids (the scene
// itself, and its set-up, in scene/scene.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Map dimensions; rows go with eyeY and the view direction, columns with eyeX.
inline constexpr std::uint16_t MAP_ROWS = 512;
inline constexpr std::uint16_t MAP_COLS = 512;

// Height that marks water once the map has been prepared.
inline constexpr std::uint8_t WATER_HEIGHT = 1;

inline constexpr int MARK_PLANE_ROW_BYTES = MAP_COLS / 8 + 1;  // 65; byte 64 belongs to no column
inline constexpr int DEPTH_ROWS = 200;
inline constexpr int DEPTH_COLUMNS = 320;

// The grids are held one block per grid; allocateBuffers still claims them row
// by row from the platform's memory, so the per-row shortage test holds.

// Heights, row r and column c (both 1..512) at [r - 1][c - 1]. During
// generation 0 means not set yet; generated heights are 1..249.
using HeightGrid = std::array<std::array<std::uint8_t, MAP_COLS>, MAP_ROWS>;

// One bit per map point: column c of row r is bit (c - 1) mod 8 of byte
// (c - 1) div 8 of row r - 1. All zero, and nothing sets a bit.
using MarkGrid = std::array<std::array<std::uint8_t, MARK_PLANE_ROW_BYTES>, MAP_ROWS>;

// One depth per screen pixel, [y][x]; a smaller depth is nearer.
using DepthGrid = std::array<std::array<std::int16_t, DEPTH_COLUMNS>, DEPTH_ROWS>;

// Every parameter the user sets on the control panel.
struct SceneSettingsRecord {
    std::int32_t seed;           // 0..65534 from the panel; any 32-bit state
    std::string fileName;        // at most 8 characters; "QUARVEL"
    std::uint8_t heightDivisor;  // 2, never changed
    std::uint8_t jitter;         // 0..15, held at the ends; 2
    std::uint8_t waterLevel;     // steps of 10, wrapping mod 256; 90
    std::uint8_t halfJitter;     // default jitter div 2 = 1, never changed
    std::int8_t lightElevation;  // 1..3 wrapping; 1 (2 at night)
    std::int8_t lightX;          // -2..2 wrapping; 1 (0 at night)
    std::int8_t lightY;          // -2..2 wrapping; -1 (1 at night)
    std::int16_t eyeX;           // 5..507, steps of 5 wrapping; 256
    std::int16_t eyeY;           // 5..507, steps of 5 wrapping; 20
    std::int16_t eyeLevel;       // 5..300, held at the ends; 50
    bool fullDetail;             // render mode: full detail; false
    bool detailedRender;         // render mode: polygon or full; false
    bool overwriteHeights;       // false, never changed
    bool interactiveGrain;       // toggled on the Grain row; false
    bool nightTime;              // toggled on the Day/Night row; false
    double grain;                // [0.5, 3.5) from the panel; the generator may store 0..9
    std::int16_t angle;          // 0, only shown
    std::int16_t starCount;      // 350, never changed
};
