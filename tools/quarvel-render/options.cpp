// options.cpp -- quarvel-render's options: getopt_long over the long
// options, each value checked against its range, then the combinations.
#include "options.h"

#include <getopt.h>
#include <strings.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <vector>

#include "flight.h"
#include "picture/detail_export.h"
#include "picture/height_export.h"
#include "platform/platform.h"

namespace {

// Beyond this the map is nothing but folded noise; the bound keeps every
// intermediate height far inside the integer range the generator truncates to.
constexpr double GRAIN_LIMIT = 100.0;

// Tiles a side: engines take a few dozen at most, and each keeps two samples.
constexpr int TILES_LIMIT = 64;

// More presses than this change nothing: after 249 every height is water.
constexpr long PREPARE_LIMIT = 255;

// Metres to one height unit: from a pebble to a mountain range per step.
constexpr double UNIT_METRES_MIN = 0.001;
constexpr double UNIT_METRES_MAX = 100000.0;

// The ids start at 256, above the character codes of the short options, so both kinds can share
// one switch. The flight's ids, such as OPT_FLY_TO, are defined outside this enum and go through
// the same switch, so a new id here must not take one of their values.
enum OptionId {
    OPT_SEED = 256,
    OPT_GRAIN,
    OPT_INTERACTIVE_GRAIN,
    OPT_WATER,
    OPT_PREPARE,
    OPT_MODE,
    OPT_NIGHT,
    OPT_LIGHT,
    OPT_EYE_X,
    OPT_EYE_Y,
    OPT_EYE_LEVEL,
    OPT_JITTER,
    OPT_RANDOM_STATE,
    OPT_ASPECT,
    OPT_HEIGHTMAP,
    OPT_HEIGHTMAP_FORMAT,
    OPT_HEIGHTMAP_SIZE,
    OPT_HEIGHTMAP_DETAIL,
    OPT_TILES,
    OPT_TILE,
    OPT_FLIP_Y,
    OPT_NORMALIZE,
    OPT_METADATA,
    OPT_UNIT_METRES,
    OPT_FROM_RAW,
    OPT_VERSION,
    OPT_HEADING,
};

// The long options; -o, -q, -h and -j are their short forms.
const option LONG_OPTIONS[] = {
    {"seed", required_argument, nullptr, OPT_SEED},
    {"grain", required_argument, nullptr, OPT_GRAIN},
    {"interactive-grain", no_argument, nullptr, OPT_INTERACTIVE_GRAIN},
    {"water", required_argument, nullptr, OPT_WATER},
    {"prepare", required_argument, nullptr, OPT_PREPARE},
    {"mode", required_argument, nullptr, OPT_MODE},
    {"night", no_argument, nullptr, OPT_NIGHT},
    {"light", required_argument, nullptr, OPT_LIGHT},
    {"eye-x", required_argument, nullptr, OPT_EYE_X},
    {"eye-y", required_argument, nullptr, OPT_EYE_Y},
    {"eye-level", required_argument, nullptr, OPT_EYE_LEVEL},
    {"jitter", required_argument, nullptr, OPT_JITTER},
    {"heading", required_argument, nullptr, OPT_HEADING},
    {"random-state", required_argument, nullptr, OPT_RANDOM_STATE},
    {"output", required_argument, nullptr, 'o'},
    {"aspect", no_argument, nullptr, OPT_ASPECT},
    {"heightmap", required_argument, nullptr, OPT_HEIGHTMAP},
    {"heightmap-format", required_argument, nullptr, OPT_HEIGHTMAP_FORMAT},
    {"heightmap-size", required_argument, nullptr, OPT_HEIGHTMAP_SIZE},
    {"heightmap-detail", no_argument, nullptr, OPT_HEIGHTMAP_DETAIL},
    {"tiles", required_argument, nullptr, OPT_TILES},
    {"tile", required_argument, nullptr, OPT_TILE},
    {"flip-y", no_argument, nullptr, OPT_FLIP_Y},
    {"normalize", no_argument, nullptr, OPT_NORMALIZE},
    {"metadata", optional_argument, nullptr, OPT_METADATA},
    {"unit-metres", required_argument, nullptr, OPT_UNIT_METRES},
    {"from-raw", required_argument, nullptr, OPT_FROM_RAW},
    {"fly-to", required_argument, nullptr, OPT_FLY_TO},
    {"turn-to", required_argument, nullptr, OPT_TURN_TO},
    {"frames", required_argument, nullptr, OPT_FRAMES},
    {"path", required_argument, nullptr, OPT_PATH},
    {"follow-ground", required_argument, nullptr, OPT_FOLLOW_GROUND},
    {"fps", required_argument, nullptr, OPT_FPS},
    {"jobs", required_argument, nullptr, OPT_JOBS},
    {"quiet", no_argument, nullptr, OPT_QUIET},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// Every number is read the same strict way: an optional '+' or '-', then
// decimal digits (leading zeros allowed; a real may have a fraction and an
// exponent), nothing before or after: no spaces, no hex, no "inf" or "nan".
// The '+' is taken here, so "+-1" is refused.
bool splitSign(std::string_view text, const char*& first, const char*& last)
{
    // A '-' is left in place because std::from_chars reads a minus itself but refuses a plus. So
    // "+5" is handed on as "5" and "-5" unchanged, while an empty text or a lone "+" leaves
    // nothing between the two pointers and fails.
    first = text.data();
    last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return false;
    }
    return first != last;
}

// Cuts the text at its first two commas and writes `light` only when all three parts hold. In
// "1,-1,1" the commas stand at 1 and 4, so the middle part is the 4 - 1 - 1 = 2 characters "-1". A
// third comma stays in the last part, which then fails as a number.
bool parseLight(const std::string& text, LightVector& light)
{
    const auto firstComma = text.find(',');
    const auto secondComma = text.find(',', firstComma == std::string::npos ? 0 : firstComma + 1);
    if (firstComma == std::string::npos || secondComma == std::string::npos)
        return false;
    const std::string_view all{text};
    long long x = 0, y = 0, e = 0;
    if (!parseInteger(all.substr(0, firstComma), -2, 2, x) ||
        !parseInteger(all.substr(firstComma + 1, secondComma - firstComma - 1), -2, 2, y) ||
        !parseInteger(all.substr(secondComma + 1), 1, 3, e))
        return false;
    // The ranges checked above are far inside int8_t, so the casts lose nothing.
    light = {static_cast<std::int8_t>(x), static_cast<std::int8_t>(y), static_cast<std::int8_t>(e)};
    return true;
}

// "N" or "N1,N2,...": water levels 0..255, one a "P", at most PREPARE_LIMIT.
bool parseWaterLevels(std::string_view text, std::vector<std::uint8_t>& levels)
{
    // Clearing first lets a second --water replace the first instead of adding to it. After a
    // failure the vector may hold the levels read so far, so the caller must not use it.
    levels.clear();
    for (;;) {
        const std::size_t comma = text.find(',');
        long long level = 0;
        // Without a comma, substr takes all that is left. An empty part, as in "90,,80" or after a
        // trailing comma, fails as a number, and so does a 256th level, since the list may hold
        // PREPARE_LIMIT at most.
        if (!parseInteger(text.substr(0, comma), 0, 255, level) || levels.size() == PREPARE_LIMIT)
            return false;
        levels.push_back(static_cast<std::uint8_t>(level));
        if (comma == std::string_view::npos)
            return true;
        // Drops the level just read and its comma: "90,80" becomes "80", and the next round ends
        // the loop because no comma is left. Success therefore means at least one level.
        text.remove_prefix(comma + 1);
    }
}

// Two whole numbers in [low, high] around `separator`: "4x4" of --tiles, "0,3" of --tile.
bool parsePair(std::string_view text, char separator, long long low, long long high, int& first, int& second)
{
    // The text is split at the first separator only, so "4x4x4" leaves "4x4" for the second number
    // and is refused. Both numbers are parsed into locals first, so a failure leaves `first` and
    // `second` as they were.
    const auto at = text.find(separator);
    long long a = 0, b = 0;
    if (at == std::string_view::npos || !parseInteger(text.substr(0, at), low, high, a) ||
        !parseInteger(text.substr(at + 1), low, high, b))
        return false;
    first = static_cast<int>(a);
    second = static_cast<int>(b);
    return true;
}

// The detail's and the tiles' combinations, and -j outside a flight; 0 when they hold.
int checkDetail(const RenderRequest& request)
{
    // A column count of 0 stands for no --tiles, which works because the parser accepts counts
    // from 1 up.
    const bool detailGiven = request.heightDetail || request.tileColumns != 0 || request.tileGiven;
    if (request.flight.requested && detailGiven)
        return usage("a flight takes no --heightmap-detail, --tiles or --tile");
    // A job count of 0 counts as not given. Outside a flight, the detailed height map is the one
    // job that takes threads.
    if (request.flight.jobs != 0 && !request.flight.requested && !request.heightDetail)
        return usage("-j needs --fly-to, --path or --heightmap-detail");
    // The parser lets sizes up to DETAIL_SIDE_MAX through because --heightmap-detail may come
    // later on the command line; the lower limit of a plain map can be applied only here, once all
    // options are known.
    if (!request.heightDetail && request.heightSide > HEIGHT_SIDE_MAX)
        return usage("--heightmap-size above 4097 needs --heightmap-detail");
    // The checks from here on concern the detail and tile options alone, so a request with none of
    // them is done.
    if (!detailGiven)
        return 0;
    if (request.heightMap.empty())
        return usage("--heightmap-detail, --tiles and --tile need --heightmap");
    // The upper end, DETAIL_SIDE_MAX, was already enforced when the size was parsed, so only the
    // lower end is tested.
    if (request.heightDetail && request.heightSide < DETAIL_SIDE_MIN)
        return usage(
            "--heightmap-detail wants --heightmap-size 514..16385 (512 and 513 are the map's own grid)");
    // Must come before the division check below: once this holds, a given tile also has a column
    // count of at least 1, so the modulo cannot divide by zero. For a size of 4097, 4x4 passes
    // with 4096 / 4 = 1024 steps a tile, while 3x3 leaves a remainder of 1 and is refused.
    if ((request.tileColumns != 0) != request.tileGiven)
        return usage("--tiles and --tile go together");
    // The file formats hold square images, so the tiles are square and equal.
    if (request.tileGiven &&
        (request.tileColumns != request.tileRows || (request.heightSide - 1) % request.tileColumns != 0))
        return usage("--tiles wants as many columns as rows, dividing the size less one (" +
                     std::to_string(request.heightSide - 1) + ") evenly, not " +
                     std::to_string(request.tileColumns) + "x" + std::to_string(request.tileRows));
    // The parser only kept the tile's numbers in 0..63. Here they are held to the grid asked for:
    // with 4x4 tiles, 3,3 is the last one and 4,0 is refused.
    if (request.tileGiven && (request.tileX >= request.tileColumns || request.tileY >= request.tileRows))
        return usage("--tile " + std::to_string(request.tileX) + "," + std::to_string(request.tileY) +
                     " is not one of --tiles " + std::to_string(request.tileColumns) + "x" +
                     std::to_string(request.tileRows) + " (0-based)");
    return 0;
}

// What a rejected option was, in the words GNU tools use: `flag` is the word
// as typed, `optionValue` getopt's optopt (the option's id, or 0 when the
// word matched no option or more than one).
std::string rejectedOption(const std::string& flag, int optionValue)
{
    if (flag.rfind("--", 0) != 0)
        return "invalid option -- '" + std::string(1, static_cast<char>(optionValue)) + "'";
    // Takes the name between the dashes and any '='. In "--night=1" the '=' is at 7, so 5
    // characters, "night", are kept; with no '=' the count is huge and substr stops at the end of
    // the word.
    const std::string name = flag.substr(2, flag.find('=') - 2);
    std::vector<std::string> candidates;
    for (const option* entry = LONG_OPTIONS; entry->name != nullptr; ++entry) {
        const std::string_view full = entry->name;
        // An exact name wins over longer ones that begin with it: "--tile" has already collected
        // "--tiles" as a candidate when its own entry is reached, and returns here all the same. A
        // known name is rejected for an argument it does not take, since a missing argument is
        // reported by the ':' case of parseOptions.
        if (full == name)
            return "option '--" + name + "' doesn't allow an argument";
        if (full.starts_with(name))
            candidates.push_back("'--" + std::string(full) + "'");
    }
    // An abbreviation of a single option, such as "--nig=1" for --night, is known to getopt and so
    // has a nonzero id. It too was refused for its argument, and the message gives the full name.
    if (candidates.size() == 1 && optionValue != 0)
        return "option " + candidates.front() + " doesn't allow an argument";
    if (candidates.size() < 2)
        return "unrecognized option '" + flag + "'";
    // Joins the candidates with commas and puts "or" before the last. For "--ey" the text ends in
    // '--eye-x', '--eye-y' or '--eye-level', in table order.
    std::string list = candidates.front();
    for (std::size_t i = 1; i + 1 < candidates.size(); ++i)
        list += ", " + candidates[i];
    return "option '--" + name + "' is ambiguous; it could be " + list + " or " + candidates.back();
}

}  // namespace

// The whole text must be used up, so "1.5x" fails although its start is a number. The value is
// stored before the range is tested: "500" against a limit of 300 writes 500 and returns false, so
// callers must ignore `value` on failure.
bool parseReal(std::string_view text, double low, double high, double& value)
{
    const char* first = nullptr;
    const char* last = nullptr;
    if (!splitSign(text, first, last))
        return false;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // std::from_chars accepts "inf" and "nan", so isfinite is what refuses them. A number too
    // large for a double comes back as an error instead.
    return error == std::errc{} && end == last && std::isfinite(value) && value >= low && value <= high;
}

// Turns a decimal number into whole camera units, leaving `units` untouched on failure. The range
// is tested on the number as typed, before rounding, and that also keeps the cast inside 32 bits
// for the limits used here.
bool parseCameraUnits(std::string_view text, double low, double high, std::int32_t& units)
{
    double value = 0;
    if (!parseReal(text, low, high, value))
        return false;
    // Adding 0.5 and taking the floor rounds to the nearest unit, with halves going up. At the
    // 1/256 the help text states, an eye row of 20 becomes 5120 units, and 20.001, which is
    // 5120.256, becomes 5120 as well.
    units = static_cast<std::int32_t>(std::floor(value * CAMERA_CELL + 0.5));
    return true;
}

// Scales degrees so that 360 of them make HEADING_TURN units. The result is not folded into one
// turn, so 360 and 0 stay different values; code that needs a direction within one turn must
// reduce it itself.
bool parseHeading(std::string_view text, std::int64_t& units)
{
    double degrees = 0;
    if (!parseReal(text, -HEADING_LIMIT, HEADING_LIMIT, degrees))
        return false;
    // floor also rounds negative headings the same way, with halves going up: 2.5 units become 3
    // and -2.5 become -2. A plain cast would cut towards zero.
    units = static_cast<std::int64_t>(std::floor(degrees * (HEADING_TURN / 360.0) + 0.5));
    return true;
}

// The reverse of parseCameraUnits: at 256 units a step, 5120 is written as "20" and 5121 as
// "20.00390625". The division is made in double, so the fraction is kept.
std::string cameraText(std::int64_t units)
{
    return realText(static_cast<double>(units) / CAMERA_CELL);
}

// The reverse of parseHeading, dividing by the same factor. The quotient may be off by a tiny
// rounding error, which the rounding in parseHeading takes up when the text is read again.
std::string headingText(std::int64_t units)
{
    return realText(static_cast<double>(units) / (HEADING_TURN / 360.0));
}

// The ranges and defaults in this text are written out by hand, not built from the constants. A
// change to GRAIN_LIMIT, PREPARE_LIMIT, a size limit or a number checked in parseOptions must be
// repeated here, and in the message that reports the bad value.
const std::string_view HELP_TEXT =
    R"(Usage: quarvel-render [OPTIONS] -o FILE
       quarvel-render --from-raw PICTURE.RAW [--aspect] -o FILE.png
Render a Quarvel landscape without a window: the same picture, byte for byte,
that the interactive program saves after Create Map, "P" K times and Render
LandScape with the same settings.

Scene (unset seed and grain come from the clock, as at start-up; a seed
alone takes a grain made from it; the values used are printed on standard
error):
      --seed N              generator state, 0..4294967295
      --grain X             roughness, a real in -100..100 (the panel: 0.5..3.5)
      --interactive-grain   the grain follows the heights as the map grows
      --water N             water level, 0..255 (default 90); N1,N2,... one
                            "P" at each level in turn
      --prepare K           apply the water level K times, 0..255 (default 1)
      --mode MODE           quick, polygon or full (default full)
      --night               night: stars, light 0,1,2
      --light X,Y,E         light vector, X and Y -2..2, E 1..3 (default 1,-1,1)
      --eye-x X             eye column, a real in 5..507 (default 256)
      --eye-y Y             eye row, a real in 5..507 (default 20)
      --eye-level L         eye height above the sea, a real in 5..300
                            (default 50); all three to 1/256
      --heading DEG         view direction in degrees, to 0.01: 0 along the
                            rows (the panel's view), 90 along the columns
      --jitter N            shade noise, 0..15 (default 2)
      --random-state N      the random state the render begins from,
                            0..4294967295 (default: where the map left it)

Output:
  -o, --output FILE         FILE.png: indexed PNG under the render palette;
                            FILE.raw: the 64,000-byte picture file; -: PNG on
                            standard output (not to a terminal)
      --aspect              PNG at 1600 x 1200 (each pixel 5 x 6, the 4:3 look)
      --heightmap FILE      the generated (and prepared) height map, in the
                            format its name says: .png 16-bit grayscale PNG,
                            .r16 or .raw raw 16-bit little-endian, .exr float,
                            .tif or .tiff 16-bit grayscale TIFF
      --heightmap-format F  for other names: png16 (default), png8, r16, exr
                            or tiff
      --heightmap-size N    512, 513 repeating the last row and column, or
                            64..4097 resampled (Catmull-Rom, corners kept);
                            with --heightmap-detail 514..16385
      --heightmap-detail    the midpoint rule carried on below the map's
                            grid: 1023, 2045, 4089, 8177 and 16353 (511 x 2^k
                            + 1) keep every map height exactly, other sizes
                            are resampled from the next of those up
      --tiles CxR           with --tile: the height map cut into C x R equal
                            square tiles (C = R, dividing the size less one)
      --tile X,Y            write tile X,Y only (0-based, top left first),
                            with the border it shares with its neighbours
      --flip-y              put map row 512 at the top of the height map
      --normalize           stretch the map's lowest..highest to the whole
                            range (0..65535, EXR 0..1); else h x 257 (h / 255)
      --metadata[=FILE]     a JSON sidecar describing the height map (default
                            its name with .json)
      --unit-metres X       metres a height unit, for the sidecar (default 10)
      --from-raw FILE       turn an existing picture file into a PNG

Flight (a film of frames, each the picture of one render at that eye):
      --fly-to X,Y[,LEVEL]  fly from the scene's eye straight to column X,
                            row Y (reals in 5..507) and LEVEL (5..300;
                            default: the eye's), one frame per row or column
                            of travel (else per level, else per degree of turn)
      --turn-to DEG         turn from --heading to DEG on the way, as written
                            (--heading 0 --turn-to 360: one turn to the right)
      --frames N            N frames along --fly-to instead, 1..100000
      --path FILE           one eye per line instead: X Y LEVEL [DEG], reals,
                            # comments
      --follow-ground C     each level: the highest ground in the 24 rows
                            ahead (12 columns either side) plus C (0..300),
                            the largest within 8 frames either side averaged
                            over them; kept in 5..300
      --fps N               frames per second, 1..120 (default 30)
  -j, --jobs N              worker threads, 1..256 (default: every core);
                            also the threads of --heightmap-detail
  -o FILE                   FILE.gif: animated GIF under the render palette;
                            FILE.mp4 (H.264) or FILE.webm (VP9): 320 x 200, or
                            960 x 720 with --aspect; a name with %d (such as
                            frames/f%04d.png): one indexed PNG per frame,
                            numbered from 1, 1600 x 1200 with --aspect
  In a flight --jitter defaults to 0: the noise is drawn anew for every
  frame and would shimmer; a --jitter given is honoured.

  -q, --quiet               print neither the seed and grain nor a flight's
                            progress
  -h, --help                show this help and exit
      --version             show the version and exit

Exit status: 0 done, 1 a file could not be read or written, 2 a bad option.
)";

// Reads base 10 and demands that the whole text is used, so "12x" and "1.5" fail. A number too
// large for long long is reported as an error by std::from_chars, never wrapped. As in parseReal,
// a number outside the range has already been stored when false is returned.
bool parseInteger(std::string_view text, long long low, long long high, long long& value)
{
    const char* first = nullptr;
    const char* last = nullptr;
    if (!splitSign(text, first, last))
        return false;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc{} && end == last && value >= low && value <= high;
}

// std::to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 is "0.1". That takes at most 24 characters, so the 32 here cannot
// overflow. No terminating zero is written, which is why the string is built from the end pointer.
std::string realText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The text must be longer than the tail, so a bare ".png" does not count as a PNG name. The test
// also keeps the start of the compared part inside the text: "a.PNG" has 5 characters, and its
// last 4 are compared from position 1.
bool endsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() > tail.size() &&
           strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

// These are the words --heightmap-format accepts, and the sidecar and the error messages use them
// too, so a new format needs the same word in parseOptions. The return after the switch serves a
// value outside the enum.
std::string_view heightFormatName(HeightFormat format)
{
    switch (format) {
        case HeightFormat::png16:
            return "png16";
        case HeightFormat::png8:
            return "png8";
        case HeightFormat::r16:
            return "r16";
        case HeightFormat::exr:
            return "exr";
        case HeightFormat::tiff:
            return "tiff";
    }
    return "png16";
}

// Never gives png8, because ".png" does not tell the two depths apart; 8 bits must be asked for
// with --heightmap-format. An empty name or another ending gives nullopt, which leaves the choice
// to the caller.
std::optional<HeightFormat> heightFormatByName(std::string_view name)
{
    if (endsWithNoCase(name, ".png"))
        return HeightFormat::png16;
    if (endsWithNoCase(name, ".r16") || endsWithNoCase(name, ".raw"))
        return HeightFormat::r16;
    if (endsWithNoCase(name, ".exr"))
        return HeightFormat::exr;
    if (endsWithNoCase(name, ".tif") || endsWithNoCase(name, ".tiff"))
        return HeightFormat::tiff;
    return std::nullopt;
}

// A format given by option comes first, then the file's ending, then png16, so "map.dat" alone is
// written as a 16-bit PNG. checkRequest has refused a format that contradicts the name, so for a
// checked request the order of the first two does not matter.
HeightFormat heightFormatOf(const RenderRequest& request)
{
    if (request.heightFormatGiven)
        return request.heightFormat;
    return heightFormatByName(request.heightMap).value_or(HeightFormat::png16);
}

std::string metadataPathOf(const RenderRequest& request)
{
    // An empty file name means --metadata came without one, so the name is derived below.
    if (!request.metadataFile.empty())
        return request.metadataFile;
    // The height map's name with its extension, if any, replaced.
    const std::string& map = request.heightMap;
    // The dot must come after the first character of the last path part. In "out.d/map" the dot at
    // 3 belongs to the folder, giving "out.d/map.json"; in "out/.map" it starts a hidden name,
    // which is kept whole as "out/.map.json". A plain "out/map.tif" becomes "out/map.json".
    const std::size_t slash = map.rfind('/');
    const std::size_t dot = map.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
    return (hasExtension ? map.substr(0, dot) : map) + ".json";
}

// Read the command line into `request`; a usage error returns its exit
// status, success 0.
int parseOptions(int argc, char** argv, RenderRequest& request)
{
    opterr = 0;  // our own messages
    optind = 0;  // start afresh, also after a parse that stopped inside a group of short options
    int id = 0;
    bool prepareGiven = false;
    // The leading ':' makes getopt return ':' for a missing argument and '?' for other errors, so
    // the two get different messages. There is no case 'j' below: the short form relies on
    // OPT_JOBS having that character's value.
    while ((id = getopt_long(argc, argv, ":o:qhj:", LONG_OPTIONS, nullptr)) != -1) {
        // A missing argument and an empty one both become "" here; the --metadata case looks at
        // optarg itself because it must tell them apart.
        const std::string value = optarg != nullptr ? optarg : "";
        const std::string flag = argv[optind - 1];
        long long number = 0;
        // Stores the result in `number` and prints the usage message itself on failure, which is
        // why the cases using it return EXIT_USAGE and not another usage() call.
        const auto integer = [&](long long low, long long high, std::string_view name) {
            if (parseInteger(value, low, high, number))
                return true;
            usage(std::string(name) + " wants a whole number " + std::to_string(low) + ".." +
                  std::to_string(high) + ", not '" + value + "'");
            return false;
        };
        // The cases check one value at a time and overwrite what an earlier use stored, so
        // "--grain 1 --grain 2" renders with 2. Rules that involve two options wait for
        // checkRequest, since the options may come in any order.
        switch (id) {
            case OPT_SEED:
                // The upper limit is the largest 32-bit unsigned value, so the cast below keeps
                // each accepted seed as it is.
                if (!integer(0, 4294967295LL, "--seed"))
                    return EXIT_USAGE;
                request.seed = static_cast<std::uint32_t>(number);
                // Marks that some scene option was used. checkRequest refuses --from-raw on this
                // flag, so a new scene option must set it as well.
                request.sceneGiven = true;
                break;
            case OPT_GRAIN: {
                double grain = 0;
                if (!parseReal(value, -GRAIN_LIMIT, GRAIN_LIMIT, grain))
                    return usage("--grain wants a real number -100..100, not '" + value + "'");
                request.grain = grain;
                request.sceneGiven = true;
                break;
            }
            case OPT_INTERACTIVE_GRAIN:
                request.interactiveGrain = true;
                request.sceneGiven = true;
                break;
            case OPT_WATER:
                if (!parseWaterLevels(value, request.waterLevels))
                    return usage(
                        "--water wants a whole number 0..255, or up to 255 of them with commas, not '" +
                        value + "'");
                // front() is valid because parseWaterLevels succeeds only with at least one level
                // in the list.
                request.waterLevel = request.waterLevels.front();
                // A single level lives in waterLevel alone, so a list that is not empty holds two
                // or more. The end of this function and the sidecar rely on that: "--water 90"
                // leaves the press count to --prepare, while "--water 90,80" fixes it at 2.
                if (request.waterLevels.size() == 1)
                    request.waterLevels.clear();
                request.sceneGiven = true;
                break;
            case OPT_PREPARE:
                if (!integer(0, PREPARE_LIMIT, "--prepare"))
                    return EXIT_USAGE;
                request.prepareCount = static_cast<long>(number);
                // Remembered apart from the count, because the default count must not clash with a
                // list of water levels while a typed one must agree with it.
                prepareGiven = true;
                request.sceneGiven = true;
                break;
            case OPT_MODE:
                if (value == "quick")
                    request.mode = RenderMode::quick;
                else if (value == "polygon")
                    request.mode = RenderMode::polygon;
                else if (value == "full")
                    request.mode = RenderMode::full;
                else
                    return usage("--mode wants quick, polygon or full, not '" + value + "'");
                request.sceneGiven = true;
                break;
            case OPT_NIGHT:
                request.night = true;
                request.sceneGiven = true;
                break;
            case OPT_LIGHT: {
                LightVector light{};
                if (!parseLight(value, light))
                    return usage("--light wants X,Y,E with X and Y in -2..2 and E in 1..3, not '" + value +
                                 "'");
                request.light = light;
                request.sceneGiven = true;
                break;
            }
            // The three eye options share one parser and differ in upper limit and destination:
            // 507 for the column and row, 300 for the level. The message picks its option name and
            // range by the same id.
            case OPT_EYE_X:
            case OPT_EYE_Y:
            case OPT_EYE_LEVEL: {
                const bool level = id == OPT_EYE_LEVEL;
                std::int32_t units = 0;
                if (!parseCameraUnits(value, 5, level ? 300 : 507, units))
                    return usage(std::string(id == OPT_EYE_X ? "--eye-x"
                                             : level         ? "--eye-level"
                                                             : "--eye-y") +
                                 " wants a number " + (level ? "5..300" : "5..507") + ", not '" + value +
                                 "'");
                (id == OPT_EYE_X ? request.eyeX : id == OPT_EYE_Y ? request.eyeY : request.eyeLevel) = units;
                request.sceneGiven = true;
                break;
            }
            case OPT_HEADING: {
                std::int64_t units = 0;
                if (!parseHeading(value, units))
                    return usage("--heading wants degrees, a number, not '" + value + "'");
                request.heading = units;
                request.sceneGiven = true;
                break;
            }
            case OPT_JITTER:
                if (!integer(0, 15, "--jitter"))
                    return EXIT_USAGE;
                request.jitter = static_cast<std::uint8_t>(number);
                request.sceneGiven = true;
                break;
            case OPT_RANDOM_STATE:
                if (!integer(0, 4294967295LL, "--random-state"))
                    return EXIT_USAGE;
                request.randomState = static_cast<std::uint32_t>(number);
                request.sceneGiven = true;
                break;
            case 'o':
                // An empty output name is how the rest of the program sees that no picture was
                // asked for, so an empty argument cannot be let through.
                if (value.empty())
                    return usage("-o wants a file name");
                request.output = value;
                break;
            case OPT_ASPECT:
                request.aspect = true;
                break;
            case OPT_HEIGHTMAP:
                // "-" is refused because only the picture can go to standard output.
                if (value.empty() || value == "-")
                    return usage("--heightmap wants a file name");
                request.heightMap = value;
                break;
            case OPT_HEIGHTMAP_FORMAT:
                if (value == "png16")
                    request.heightFormat = HeightFormat::png16;
                else if (value == "png8")
                    request.heightFormat = HeightFormat::png8;
                else if (value == "r16")
                    request.heightFormat = HeightFormat::r16;
                else if (value == "exr")
                    request.heightFormat = HeightFormat::exr;
                else if (value == "tiff")
                    request.heightFormat = HeightFormat::tiff;
                else
                    return usage("--heightmap-format wants png16, png8, r16, exr or tiff, not '" + value +
                                 "'");
                // The flag is needed because the stored format alone cannot show whether it was
                // typed; heightFormatOf and checkRequest both ask for it.
                request.heightFormatGiven = true;
                break;
            case OPT_HEIGHTMAP_SIZE:
                // Takes the wider range of a detailed map for now. Whether 4098 and up are allowed
                // depends on --heightmap-detail, which checkDetail tests after parsing.
                if (!integer(HEIGHT_SIDE_MIN, DETAIL_SIDE_MAX, "--heightmap-size"))
                    return EXIT_USAGE;
                request.heightSide = static_cast<int>(number);
                request.heightSideGiven = true;
                break;
            case OPT_HEIGHTMAP_DETAIL:
                request.heightDetail = true;
                break;
            case OPT_TILES:
                if (!parsePair(value, 'x', 1, TILES_LIMIT, request.tileColumns, request.tileRows))
                    return usage("--tiles wants CxR, columns and rows 1..64, not '" + value + "'");
                break;
            case OPT_TILE:
                // Both numbers stop at 63, one below the largest count of --tiles. Whether the
                // tile exists in the grid asked for is left to checkDetail.
                if (!parsePair(value, ',', 0, TILES_LIMIT - 1, request.tileX, request.tileY))
                    return usage("--tile wants X,Y, 0-based, not '" + value + "'");
                request.tileGiven = true;
                break;
            case OPT_FLIP_Y:
                request.flipY = true;
                break;
            case OPT_NORMALIZE:
                request.normalize = true;
                break;
            // getopt fills optarg only for the form --metadata=FILE. For "--metadata side.json"
            // the next word is taken here and optind moves past it, or it would be reported as an
            // unexpected argument. If an option follows, or nothing, the file name is left empty
            // and metadataPathOf derives one.
            case OPT_METADATA:
                // The tool takes no operands, so a plain word after a bare
                // --metadata can only be its file.
                if (optarg == nullptr && optind < argc && argv[optind][0] != '-')
                    request.metadataFile = argv[optind++];
                else if (optarg != nullptr && value.empty())
                    return usage("--metadata= wants a file name");
                else
                    request.metadataFile = value;
                request.metadata = true;
                break;
            case OPT_UNIT_METRES:
                if (!parseReal(value, UNIT_METRES_MIN, UNIT_METRES_MAX, request.unitMetres))
                    return usage("--unit-metres wants a real number 0.001..100000, not '" + value + "'");
                request.unitMetresGiven = true;
                break;
            case 'q':
            case OPT_QUIET:
                request.quiet = true;
                break;
            case OPT_FROM_RAW:
                // main chooses between rendering and converting by whether this name is empty, so
                // an empty argument would silently render a scene.
                if (value.empty())
                    return usage("--from-raw wants a file name");
                request.fromRaw = value;
                break;
            // The flight options are read by their own parser into request.flight. They do not set
            // sceneGiven.
            case OPT_FLY_TO:
            case OPT_TURN_TO:
            case OPT_FRAMES:
            case OPT_PATH:
            case OPT_FOLLOW_GROUND:
            case OPT_FPS:
            case OPT_JOBS:
                if (!parseFlightOption(id, value, request.flight))
                    return EXIT_USAGE;
                break;
            case 'h':
                // Parsing goes on after this, and main looks at the flag only once the whole line
                // is accepted, so a bad option after --help still ends in a usage error. The
                // combinations of checkRequest are not tested for help or version.
                request.help = true;
                break;
            case OPT_VERSION:
                request.version = true;
                break;
            case ':':
                // A long option is named as it was typed, without any '=' part; a short one may
                // stand in a group such as "-qo", so its letter comes from optopt.
                if (flag.rfind("--", 0) == 0)
                    return usage("option '" + flag.substr(0, flag.find('=')) + "' requires an argument");
                return usage("option requires an argument -- '" + std::string(1, static_cast<char>(optopt)) +
                             "'");
            default:
                return usage(rejectedOption(flag, optopt));
        }
    }
    // GNU getopt moves words that are not options to the end of argv, so whatever is left from
    // optind on is an operand, and the first one is reported.
    if (optind < argc)
        return usage("unexpected argument '" + std::string(argv[optind]) + "'");
    // A list of levels says how many presses there are.
    if (!request.waterLevels.empty()) {
        // Runs after the loop because --water and --prepare may come in either order. "--water
        // 90,80,70" alone sets 3 presses; with "--prepare 2" it is refused, and with "--prepare 3"
        // it passes.
        const auto levels = static_cast<long>(request.waterLevels.size());
        if (prepareGiven && request.prepareCount != levels)
            return usage("--prepare " + std::to_string(request.prepareCount) + " disagrees with the " +
                         std::to_string(levels) + " levels of --water");
        request.prepareCount = levels;
    }
    return 0;
}

// The combinations that make no sense, each named; 0 when the request holds.
int checkRequest(const RenderRequest& request)
{
    // The checks stop at the first failure, so their order decides which message a request with
    // several faults gets. Nothing is opened or written here, and the request is not changed.
    if (request.night && request.light)
        return usage("--light cannot be given with --night (the night light is 0,1,2)");
    if (request.grain && request.interactiveGrain)
        return usage("--grain cannot be given with --interactive-grain (the grain then follows the heights)");
    // Comes before the flight's early return, because checkDetail also refuses the detail and tile
    // options in a flight and a -j that has nothing to work on.
    if (const int status = checkDetail(request); status != 0)
        return status;
    // From here a flight has its own rules: checkFlight gives the final answer and none of the
    // checks below are made for it.
    if (request.flight.given)
        return checkFlight(request);
    // Both names empty means the run would produce no file. A request for the height map alone is
    // fine, so the checks on the output name below must allow an empty one.
    if (request.output.empty() && request.heightMap.empty())
        return usage("nothing to write: give -o FILE (or --heightmap FILE)");
    // A FIFO or a device takes the PNG whatever its name.
    const bool pngOutput = request.output == "-" || endsWithNoCase(request.output, ".png") ||
                           (!endsWithNoCase(request.output, ".raw") && isStream(request.output));
    // A name ending in .raw never counts as PNG, not even for a stream, because the ending is
    // tested before isStream. What is refused here is a name with neither ending that is not a
    // stream either.
    if (!request.output.empty() && !pngOutput && !endsWithNoCase(request.output, ".raw"))
        return usage("-o wants a name ending in .png or .raw, or -, not '" + request.output + "'");
    // Only "-" is tested, since that is the name that sends the PNG to standard output.
    if (request.output == "-" && isatty(STDOUT_FILENO) == 1)
        return usage("will not write PNG data to a terminal: redirect standard output or give -o FILE.png");
    if (request.aspect && !pngOutput)
        return usage("--aspect needs a PNG output");
    // These options describe the height map file and would be ignored without one. The detail and
    // tile options are missing from the list because checkDetail has tested them already.
    if (request.heightMap.empty() && (request.heightFormatGiven || request.heightSideGiven || request.flipY ||
                                      request.normalize || request.metadata))
        return usage(
            "--heightmap-format, --heightmap-size, --flip-y, --normalize and --metadata need --heightmap");
    // The unit only enters the metre values of the sidecar, so without --metadata it would have no
    // effect.
    if (request.unitMetresGiven && !request.metadata)
        return usage("--unit-metres needs --metadata");
    // Compares the two only when the name has a known ending and a format was typed. "map.png"
    // goes with png16 and png8, the one ending with two formats; "map.tif" with r16 is refused,
    // while "map.dat" takes any format.
    if (const auto byName = heightFormatByName(request.heightMap); byName && request.heightFormatGiven) {
        const bool agree = *byName == HeightFormat::png16 ? request.heightFormat == HeightFormat::png16 ||
                                                                request.heightFormat == HeightFormat::png8
                                                          : request.heightFormat == *byName;
        if (!agree)
            return usage("the name '" + request.heightMap + "' asks for " +
                         std::string(heightFormatName(*byName)) + ", but --heightmap-format says " +
                         std::string(heightFormatName(request.heightFormat)));
    }
    if (!request.output.empty() && request.output == request.heightMap)
        return usage("-o and --heightmap name the same file");
    // The path tested is the one metadataPathOf gives, derived or typed. With "--heightmap
    // map.json --heightmap-format r16 --metadata" the derived name is map.json again, and the
    // sidecar would share the map's file, so it is refused. "-" is refused too, as the sidecar has
    // no form for standard output.
    if (request.metadata) {
        const std::string sidecar = metadataPathOf(request);
        if (sidecar == "-" || sidecar == request.heightMap || sidecar == request.output)
            return usage("--metadata needs a file of its own, not '" + sidecar + "'");
    }
    // Converting an existing picture makes no scene and no map, so options for either are an error
    // and not silently dropped.
    if (!request.fromRaw.empty()) {
        if (request.sceneGiven || !request.heightMap.empty())
            return usage("--from-raw takes no scene or height map options");
        // With no height map allowed, the earlier check has made sure that an output is named;
        // here it must also be a PNG, so converting to another .raw file is refused.
        if (!pngOutput)
            return usage("--from-raw writes a PNG: give -o FILE.png or -o -");
    }
    return 0;
}
