// render_request.h -- what quarvel-render's command line asks for, and how
// the tool reports a failure. Shared by the option parser, the scene run and
// the outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "picture/png_export.h"

inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

inline constexpr std::string_view PROGRAM = "quarvel-render";

enum class RenderMode { quick, polygon, full };
enum class HeightFormat { png16, png8, r16 };

struct LightVector {
    std::int8_t x;
    std::int8_t y;
    std::int8_t elevation;
};

// Everything the command line asks for; unset scene fields keep the defaults.
struct RenderRequest {
    std::optional<std::uint32_t> seed;
    std::optional<double> grain;
    bool interactiveGrain = false;
    std::uint8_t waterLevel = 90;
    long prepareCount = 1;
    RenderMode mode = RenderMode::full;
    bool night = false;
    std::optional<LightVector> light;
    std::optional<std::int16_t> eyeX;
    std::optional<std::int16_t> eyeY;
    std::optional<std::int16_t> eyeLevel;
    std::optional<std::uint8_t> jitter;
    bool sceneGiven = false;  // any option that only a render uses

    std::string output;
    bool aspect = false;
    std::string heightMap;
    HeightFormat heightFormat = HeightFormat::png16;
    bool heightFormatGiven = false;
    int heightSide = HEIGHT_SIDE_PLAIN;
    bool heightSideGiven = false;
    bool flipY = false;

    std::string fromRaw;
    bool help = false;
    bool version = false;
};

// A usage error: one line naming what is wrong; returns EXIT_USAGE.
int usage(const std::string& what);

// A failure while running: one line; returns EXIT_FAILED.
int failure(const std::string& what);
