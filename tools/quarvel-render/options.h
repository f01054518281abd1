// options.h -- quarvel-render's command line: parsing, the checks of the
// combinations, the help text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/free_camera.h"
#include "render_request.h"

extern const std::string_view HELP_TEXT;

// Read the command line into `request`; a usage error returns its exit
// status, success 0.
int parseOptions(int argc, char** argv, RenderRequest& request);

// The combinations that make no sense, each named; 0 when the request holds.
int checkRequest(const RenderRequest& request);

// A whole decimal integer in [low, high], nothing around it (a "+" or "-"
// allowed, not both).
bool parseInteger(std::string_view text, long long low, long long high, long long& value);

// A finite decimal real in [low, high], nothing around it.
bool parseReal(std::string_view text, double low, double high, double& value);

// Headings beyond this many degrees either way are surely a typing error.
inline constexpr double HEADING_LIMIT = 1e6;

// A real in [low, high] to the nearest CAMERA_CELL part; degrees within
// HEADING_LIMIT to the nearest heading unit, not brought into one turn.
bool parseCameraUnits(std::string_view text, double low, double high, std::int32_t& units);
bool parseHeading(std::string_view text, std::int64_t& units);

// Their texts, reading back the same units: whole numbers as "256".
std::string cameraText(std::int64_t units);
std::string headingText(std::int64_t units);

// The shortest text that reads back as exactly this double.
std::string realText(double value);

// Whether `text` ends in `tail`, in any case, with something before it.
bool endsWithNoCase(std::string_view text, std::string_view tail);

// The format's name as --heightmap-format takes it.
std::string_view heightFormatName(HeightFormat format);

// The format a height map's file name asks for: .png, .r16 or .raw, .exr,
// .tif or .tiff (in any case); none for other names.
std::optional<HeightFormat> heightFormatByName(std::string_view name);

// The format the height map is written in: --heightmap-format, else the
// name's, else png16.
HeightFormat heightFormatOf(const RenderRequest& request);

// Where the sidecar goes: --metadata's file, else the height map's name with
// its extension replaced by .json.
std::string metadataPathOf(const RenderRequest& request);
