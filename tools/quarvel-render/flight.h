// flight.h -- quarvel-render's flythrough films: the options, the eye
// positions of the frames, and the run that renders and writes them.
#pragma once

#include <string>
#include <vector>

#include "render_request.h"
#include "scene/scene.h"

// The flight's long options, beside the scene's in the option table.
enum FlightOptionId {
    OPT_FLY_TO = 512,
    OPT_FRAMES,
    OPT_PATH,
    OPT_FOLLOW_GROUND,
    OPT_FPS,
    OPT_QUIET,
    OPT_TURN_TO,
    OPT_JOBS = 'j',
};

// Read one flight option's value into `flight`; a bad value is a usage
// error (named on standard error) and returns false.
bool parseFlightOption(int id, const std::string& value, FlightRequest& flight);

// The combinations a flight cannot take, each named; 0 when it holds.
int checkFlight(const RenderRequest& request);

// What -o asks a flight to write.
enum class FilmKind { gif, mp4, webm, pngFrames };
FilmKind filmKindOf(const std::string& output);

// Whether -o is a frame pattern: one %d (or %0Nd, N 1..9) and otherwise
// only %% ("%" itself), ending in .png.
bool isFramePattern(const std::string& output);
// The pattern with the frame number put in.
std::string frameName(const std::string& pattern, long number);

// The --path file: one "x y level [heading]" per line, reals (heading in
// degrees, 0 when left out), "#" to the end of a line a comment, blank lines
// skipped. A bad line is a usage error naming its
// number: returns EXIT_USAGE; a file that cannot be read EXIT_FAILED.
int readFlightPath(const std::string& file, std::vector<EyePoint>& eyes);

// The frames' eyes, from `start` (the scene's eye and heading) to --fly-to's
// point and --turn-to's heading: one frame per map row or column of travel
// (the longer; else per level of climb, else per degree of turn), both ends
// included, or --frames N spaced evenly. Frame i of n is start + (end -
// start) * i / (n - 1) in each coordinate, to the nearest unit, a half away
// from the start: the last frame is the end exactly.
std::vector<EyePoint> straightFlight(EyePoint start, const FlightRequest& flight);

// --follow-ground: each frame's level becomes the highest ground in the
// GROUND_ROWS rows ahead of its eye along its heading, GROUND_COLUMNS columns
// either side (the map points nearest those places), plus `clearance`; then the largest of those within
// GLIDE_FRAMES frames either side, averaged over the same window (rounded down), so the camera glides and is
// never below any frame's own height; kept in 5..300.
inline constexpr int GROUND_ROWS = 24;
inline constexpr int GROUND_COLUMNS = 12;
inline constexpr int GLIDE_FRAMES = 8;
void followGround(Scene& scene, std::vector<EyePoint>& eyes, int clearance);

// The whole flythrough: the scene set up and its map made as for one
// picture, then every frame rendered by worker threads and written as
// -o asks. Returns the exit status.
int flyScene(Scene& scene, const RenderRequest& request);
