// quarvel_render.cpp -- quarvel-render: a scene rendered from options, with no window.
//
// It runs the same operations in the same order as the interactive program
// (defaults from the clock, Create Map, "P" K times, Render LandScape), so a
// scene's picture is byte for byte the file the program would save, then
// writes it as an indexed PNG or as the picture file itself, and the map as a
// grayscale PNG or raw 16-bit words. Exit status: 0 done, 1 a file could not
// be read or written, 2 a bad option or value.
#include <getopt.h>
#include <strings.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/png_export.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/perspective.h"
#include "render/quick_view.h"
#include "render/render_palette.h"
#include "scene/settings.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr std::string_view PROGRAM = "quarvel-render";

// Beyond this the map is nothing but folded noise; the bound keeps every
// intermediate height far inside the integer range the generator truncates to.
constexpr double GRAIN_LIMIT = 100.0;

// More presses than this change nothing: after 249 every height is water.
constexpr long PREPARE_LIMIT = 255;

// quick is drawn by drawQuickView; polygon and full both go through drawPerspective and differ in
// the fullDetail setting.
enum class RenderMode { quick, polygon, full };
// The three formats start from the same 16-bit samples: the PNG ones go through encodeGrayPng, r16
// through encodeR16.
enum class HeightFormat { png16, png8, r16 };

// Signed, because x and y run from -2 to 2.
struct LightVector {
    std::int8_t x;
    std::int8_t y;
    std::int8_t elevation;
};

// Everything the command line asks for; unset scene fields keep the defaults.
struct RenderRequest {
    // Optional rather than 0 by default, since 0 is a valid seed; when unset, the one setDefaults
    // chose stays.
    std::optional<std::uint32_t> seed;
    std::optional<double> grain;
    bool interactiveGrain = false;
    // Not optional: setUpScene copies it over the setting whether or not --water was given.
    std::uint8_t waterLevel = 90;
    // At 0 the map is drawn and written just as createMap leaves it.
    long prepareCount = 1;
    RenderMode mode = RenderMode::full;
    bool night = false;
    std::optional<LightVector> light;
    std::optional<std::int16_t> eyeX;
    std::optional<std::int16_t> eyeY;
    std::optional<std::int16_t> eyeLevel;
    std::optional<std::uint8_t> jitter;
    // Set even when the value given equals the default, so that checkRequest can refuse scene
    // options beside --from-raw.
    bool sceneGiven = false;  // any option that only a render uses

    // Empty means no picture is wanted, and renderScene then skips the drawing; "-" means standard
    // output.
    std::string output;
    bool aspect = false;
    std::string heightMap;
    HeightFormat heightFormat = HeightFormat::png16;
    // Tells an explicit png16 from the default, so that the option is refused when there is no
    // --heightmap. heightSideGiven does the same for the size.
    bool heightFormatGiven = false;
    int heightSide = HEIGHT_SIDE_PLAIN;
    bool heightSideGiven = false;
    bool flipY = false;

    // A name here switches the whole run from rendering to convertRaw.
    std::string fromRaw;
    bool help = false;
    bool version = false;
};

// The ids start at 256, above the character codes getopt_long also returns ('o', 'h', ':' and
// '?'), so a long-only option cannot be mistaken for one of them.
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
    OPT_ASPECT,
    OPT_HEIGHTMAP,
    OPT_HEIGHTMAP_FORMAT,
    OPT_HEIGHTMAP_SIZE,
    OPT_FLIP_Y,
    OPT_FROM_RAW,
    OPT_VERSION,
};

// The long options; -o and -h are their short forms.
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
    {"output", required_argument, nullptr, 'o'},
    {"aspect", no_argument, nullptr, OPT_ASPECT},
    {"heightmap", required_argument, nullptr, OPT_HEIGHTMAP},
    {"heightmap-format", required_argument, nullptr, OPT_HEIGHTMAP_FORMAT},
    {"heightmap-size", required_argument, nullptr, OPT_HEIGHTMAP_SIZE},
    {"flip-y", no_argument, nullptr, OPT_FLIP_Y},
    {"from-raw", required_argument, nullptr, OPT_FROM_RAW},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {nullptr, 0, nullptr, 0},
};

// Written out exactly as it stands, line breaks and columns included. The ranges and defaults
// quoted here are set separately in RenderRequest, parseOptions and checkRequest, so a change
// there needs one here.
constexpr std::string_view HELP_TEXT =
    R"(Usage: quarvel-render [OPTIONS] -o FILE
       quarvel-render --from-raw PICTURE.RAW [--aspect] -o FILE.png
Render a Quarvel landscape without a window: the same picture, byte for byte,
that the interactive program saves after Create Map, "P" K times and Render
LandScape with the same settings.

Scene (unset seed and grain come from the clock, as at start-up; the values
used are printed on standard error):
      --seed N              generator state, 0..4294967295
      --grain X             roughness, a real in -100..100 (the panel: 0.5..3.5)
      --interactive-grain   the grain follows the heights as the map grows
      --water N             water level, 0..255 (default 90)
      --prepare K           apply the water level K times, 0..255 (default 1)
      --mode MODE           quick, polygon or full (default full)
      --night               night: stars, light 0,1,2
      --light X,Y,E         light vector, X and Y -2..2, E 1..3 (default 1,-1,1)
      --eye-x N             eye column, 5..507 (default 256)
      --eye-y N             eye row, 5..507 (default 20)
      --eye-level N         eye height above the sea, 5..300 (default 50)
      --jitter N            shade noise, 0..15 (default 2)

Output:
  -o, --output FILE         FILE.png: indexed PNG under the render palette;
                            FILE.raw: the 64,000-byte picture file; -: PNG on
                            standard output
      --aspect              PNG at 1600 x 1200 (each pixel 5 x 6, the 4:3 look)
      --heightmap FILE      the generated (and prepared) height map
      --heightmap-format F  png16 (h x 257, default), png8 or r16 (raw 16-bit
                            little-endian, h x 257)
      --heightmap-size N    512, or 513 repeating the last row and column
      --flip-y              put map row 512 at the top of the height map
      --from-raw FILE       turn an existing picture file into a PNG

  -h, --help                show this help and exit
      --version             show the version and exit

Exit status: 0 done, 1 a file could not be read or written, 2 a bad option.
)";

// A usage error: one line naming what is wrong.
int usage(const std::string& what)
{
    // A string_view does not promise a terminating zero, so the name is printed with its length
    // given.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(), what.c_str());
    return EXIT_USAGE;
}

// A failure while running.
int failure(const std::string& what)
{
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(), what.c_str());
    return EXIT_FAILED;
}

// A whole decimal integer in [low, high], nothing around it.
bool parseInteger(std::string_view text, long long low, long long high, long long& value)
{
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over here: "+5"
    // reads as 5, while "+" alone leaves nothing to read and fails.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    // from_chars skips no blanks and reports a number too large for long long as an error. Asking
    // that it stop at the very end refuses "5x". `value` may be changed even when the result is
    // false, so callers must test the result first.
    const auto [end, error] = std::from_chars(first, last, value);
    return first != last && error == std::errc{} && end == last && value >= low && value <= high;
}

// A finite real in [-limit, limit], nothing around it.
bool parseReal(const std::string& text, double limit, double& value)
{
    // strtod would read an empty text as 0 and stop at its end, which the test below would take
    // for success.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error must
    // be wiped first.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The range error stops 1e999, the end test stops "1.5x", and isfinite stops "inf" and "nan",
    // which strtod reads as valid numbers.
    return errno == 0 && *end == '\0' && std::isfinite(value) && std::fabs(value) <= limit;
}

// The shortest text that reads back as exactly this double.
std::string realText(double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 are enough and the result's
    // error code need not be looked at. to_chars writes no terminating zero; the string is cut at
    // result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool endsWithNoCase(std::string_view text, std::string_view tail)
{
    // The text must be longer than the ending, so ".png" by itself is not accepted as a name,
    // while "A.PNG" is.
    return text.size() > tail.size() &&
           strncasecmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

// Sets `light` only when the three parts are all good; otherwise it is left as it was.
bool parseLight(const std::string& text, LightVector& light)
{
    const auto firstComma = text.find(',');
    const auto secondComma = text.find(',', firstComma == std::string::npos ? 0 : firstComma + 1);
    if (firstComma == std::string::npos || secondComma == std::string::npos)
        return false;
    const std::string_view all{text};
    long long x = 0, y = 0, e = 0;
    // For "1,-1,1" the commas are at 1 and 4, so the parts are "1", then two characters from 2,
    // "-1", then the rest, "1". A fourth number would stay inside the last part and make it fail.
    if (!parseInteger(all.substr(0, firstComma), -2, 2, x) ||
        !parseInteger(all.substr(firstComma + 1, secondComma - firstComma - 1), -2, 2, y) ||
        !parseInteger(all.substr(secondComma + 1), 1, 3, e))
        return false;
    // The ranges checked above fit in eight bits, so these casts lose nothing.
    light = {static_cast<std::int8_t>(x), static_cast<std::int8_t>(y), static_cast<std::int8_t>(e)};
    return true;
}

// Read the command line into `request`; a usage error returns its exit
// status, success 0.
int parseOptions(int argc, char** argv, RenderRequest& request)
{
    opterr = 0;  // our own messages
    // getopt_long keeps its place in this global; 1 starts the scan just after the program's name.
    optind = 1;
    int id = 0;
    // The colon that opens the short options makes getopt_long return ':' for a missing value and
    // '?' for an unknown option, so that the two get different messages.
    while ((id = getopt_long(argc, argv, ":o:h", LONG_OPTIONS, nullptr)) != -1) {
        // optarg is null for options that take no value, and a string must not be built from a
        // null pointer.
        const std::string value = optarg != nullptr ? optarg : "";
        // The last argument getopt_long has passed. Just the two error cases at the end of the
        // switch read it, to name the option.
        const std::string flag = argv[optind - 1];
        long long number = 0;
        // Reads the current value into `number`. On failure it has already printed the message, so
        // the cases below just return EXIT_USAGE and must not report again.
        const auto integer = [&](long long low, long long high, std::string_view name) {
            if (parseInteger(value, low, high, number))
                return true;
            usage(std::string(name) + " wants a whole number " + std::to_string(low) + ".." +
                  std::to_string(high) + ", not '" + value + "'");
            return false;
        };
        switch (id) {
            case OPT_SEED:
                if (!integer(0, 4294967295LL, "--seed"))
                    return EXIT_USAGE;
                // The upper limit is 2^32 - 1, so the cast keeps the whole seed.
                request.seed = static_cast<std::uint32_t>(number);
                request.sceneGiven = true;
                break;
            case OPT_GRAIN: {
                double grain = 0;
                if (!parseReal(value, GRAIN_LIMIT, grain))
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
                if (!integer(0, 255, "--water"))
                    return EXIT_USAGE;
                request.waterLevel = static_cast<std::uint8_t>(number);
                request.sceneGiven = true;
                break;
            case OPT_PREPARE:
                // The limit of 255 is far inside a long, and 0 is allowed, for a map without a
                // press.
                if (!integer(0, PREPARE_LIMIT, "--prepare"))
                    return EXIT_USAGE;
                request.prepareCount = static_cast<long>(number);
                request.sceneGiven = true;
                break;
            case OPT_MODE:
                // The names are matched exactly, case included, and an empty value falls through
                // to the error.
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
            case OPT_EYE_X:
                if (!integer(5, 507, "--eye-x"))
                    return EXIT_USAGE;
                // The eye options are limited to 507 and 300 at most, so they fit in the 16 bits
                // of these fields.
                request.eyeX = static_cast<std::int16_t>(number);
                request.sceneGiven = true;
                break;
            case OPT_EYE_Y:
                if (!integer(5, 507, "--eye-y"))
                    return EXIT_USAGE;
                request.eyeY = static_cast<std::int16_t>(number);
                request.sceneGiven = true;
                break;
            case OPT_EYE_LEVEL:
                if (!integer(5, 300, "--eye-level"))
                    return EXIT_USAGE;
                request.eyeLevel = static_cast<std::int16_t>(number);
                request.sceneGiven = true;
                break;
            case OPT_JITTER:
                if (!integer(0, 15, "--jitter"))
                    return EXIT_USAGE;
                request.jitter = static_cast<std::uint8_t>(number);
                request.sceneGiven = true;
                break;
            case 'o':
                // An empty name has to be refused here, since an empty output means that -o was
                // not given.
                if (value.empty())
                    return usage("-o wants a file name");
                request.output = value;
                break;
            case OPT_ASPECT:
                request.aspect = true;
                break;
            case OPT_HEIGHTMAP:
                // writeOutput would take "-" as standard output, which is left to the picture.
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
                else
                    return usage("--heightmap-format wants png16, png8 or r16, not '" + value + "'");
                request.heightFormatGiven = true;
                break;
            case OPT_HEIGHTMAP_SIZE:
                // Compared as text, not as a number, so "+512" is refused although --eye-x would
                // take a plus sign.
                if (value == "512")
                    request.heightSide = HEIGHT_SIDE_PLAIN;
                else if (value == "513")
                    request.heightSide = HEIGHT_SIDE_EXTENDED;
                else
                    return usage("--heightmap-size wants 512 or 513, not '" + value + "'");
                request.heightSideGiven = true;
                break;
            case OPT_FLIP_Y:
                request.flipY = true;
                break;
            case OPT_FROM_RAW:
                // An empty name would read as no --from-raw at all and start a render instead.
                if (value.empty())
                    return usage("--from-raw wants a file name");
                request.fromRaw = value;
                break;
            case 'h':
                request.help = true;
                break;
            case OPT_VERSION:
                request.version = true;
                break;
            // Returned for a missing value because the short option string begins with a colon.
            case ':':
                return usage("option '" + flag + "' needs a value");
            default:
                return usage("unknown option '" + flag + "'");
        }
    }
    // By default getopt_long moves plain arguments behind the options, so the first one, if there
    // is one, is now at optind.
    if (optind < argc)
        return usage("unexpected argument '" + std::string(argv[optind]) + "'");
    return 0;
}

// The combinations that make no sense, each named; 0 when the request holds.
int checkRequest(const RenderRequest& request)
{
    // setUpScene looks at the light only when it is not night, so without this check a light given
    // with --night would be dropped in silence.
    if (request.night && request.light)
        return usage("--light cannot be given with --night (the night light is 0,1,2)");
    // This holds for --from-raw as well: its result has to go somewhere.
    if (request.output.empty() && request.heightMap.empty())
        return usage("nothing to write: give -o FILE (or --heightmap FILE)");
    // False when there is no -o, which is why --aspect with nothing but a height map is refused
    // below.
    const bool pngOutput = request.output == "-" || endsWithNoCase(request.output, ".png");
    if (!request.output.empty() && !pngOutput && !endsWithNoCase(request.output, ".raw"))
        return usage("-o wants a name ending in .png or .raw, or -, not '" + request.output + "'");
    if (request.aspect && !pngOutput)
        return usage("--aspect needs a PNG output");
    // These options shape the height map file alone, so without one they would have no effect.
    if (request.heightMap.empty() && (request.heightFormatGiven || request.heightSideGiven || request.flipY))
        return usage("--heightmap-format, --heightmap-size and --flip-y need --heightmap");
    // renderScene writes the height map after the picture, so a shared name would leave the map in
    // the picture's place.
    if (!request.output.empty() && request.output == request.heightMap)
        return usage("-o and --heightmap name the same file");
    if (!request.fromRaw.empty()) {
        // The picture file already holds finished pixels, so there is no scene to set and no map
        // to write.
        if (request.sceneGiven || !request.heightMap.empty())
            return usage("--from-raw takes no scene or height map options");
        // This refuses a .raw output, which would be a plain copy of the input.
        if (!pngOutput)
            return usage("--from-raw writes a PNG: give -o FILE.png or -o -");
    }
    return 0;
}

// Write the bytes where -o or --heightmap said; "-" is standard output.
bool writeOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::string& message)
{
    // Holds the writer's own reason; `message` gets it with the destination named in front and is
    // left alone on success.
    std::string error;
    if (path == "-") {
        if (writeStandardOutput(bytes, error))
            return true;
        message = "cannot write to standard output: " + error;
        return false;
    }
    if (writeFileReplacing(path, bytes, error))
        return true;
    message = "cannot write '" + path + "': " + error;
    return false;
}

// Shared by the render and by --from-raw. The span's fixed length makes the compiler hold callers
// to exactly one screen. Returns 0 or, after a message, EXIT_FAILED.
int pictureToPng(const std::span<const std::uint8_t, SCREEN_BYTES> pixels, const RenderRequest& request,
                 const std::vector<PngText>& texts)
{
    std::vector<std::uint8_t> png;
    // The pixels are palette indexes; their colours come from paletteKind as it stands at this
    // call.
    if (!encodePicturePng(pixels, buildRenderPalette(paletteKind), request.aspect, texts, png))
        return failure("cannot encode the PNG");
    std::string message;
    if (!writeOutput(request.output, png, message))
        return failure(message);
    return 0;
}

// Reads the file whole, checks its length and passes the pixels to pictureToPng. No scene is set
// up, so neither the clock nor the map buffers are touched.
int convertRaw(const RenderRequest& request)
{
    FileHandle file;
    const int status = openForReading(request.fromRaw, file);
    if (status != FILE_OK)
        return failure("cannot read '" + request.fromRaw + "': " + std::strerror(status));
    // One byte more than a picture tells a longer file from an exact one.
    std::vector<std::uint8_t> bytes(SCREEN_BYTES + 1);
    // Receives the count of bytes really read, which the length test below depends on.
    std::size_t moved = 0;
    const int readStatus = readBlock(file, bytes, moved);
    // Closed before the status is looked at, so that a failed read releases the file too.
    closeFile(file);
    if (readStatus != FILE_OK)
        return failure("cannot read '" + request.fromRaw + "': " + std::strerror(readStatus));
    // A file of 63,999 bytes is reported as "63999 bytes, not 64000 bytes". A longer one fills the
    // extra byte and is reported as "more than 64000 bytes", because its full length was never
    // read.
    if (moved != SCREEN_BYTES)
        return failure(
            "'" + request.fromRaw + "' is not a picture file: " +
            (moved > SCREEN_BYTES ? std::string("more than") : std::to_string(moved) + " bytes, not") +
            " 64000 bytes");
    // Pixels alone do not tell the seed, grain or water level, so the software is the one thing
    // recorded.
    const std::vector<PngText> texts{{"Software", std::string(PROGRAM) + " " + QUARVEL_VERSION}};
    // The view leaves out the spare byte at the end of the buffer.
    return pictureToPng(std::span<const std::uint8_t, SCREEN_BYTES>(bytes.data(), SCREEN_BYTES), request,
                        texts);
}

// The options that make this scene again, for the PNG's text.
std::string sceneOptions(const RenderRequest& request)
{
    // The settings are read rather than the request, so that values left to the clock or the
    // defaults are written out as numbers. The cast undoes the signed storage: a setting of -1
    // gives 4294967295.
    std::string text = "--seed " + std::to_string(static_cast<std::uint32_t>(SceneSettings.seed));
    // With interactive grain the number in the settings is not what the run is described by, so
    // the option takes its place.
    text += request.interactiveGrain ? std::string(" --interactive-grain")
                                     : " --grain " + realText(SceneSettings.grain);
    text += " --water " + std::to_string(SceneSettings.waterLevel);
    // The count comes from the request, which is what drives the loop in renderScene.
    text += " --prepare " + std::to_string(request.prepareCount);
    text += request.mode == RenderMode::quick     ? " --mode quick"
            : request.mode == RenderMode::polygon ? " --mode polygon"
                                                  : " --mode full";
    // The night light is fixed at 0,1,2 and checkRequest refuses --light beside --night, so
    // writing both would give a command the tool rejects.
    if (SceneSettings.nightTime)
        text += " --night";
    else
        text += " --light " + std::to_string(SceneSettings.lightX) + "," +
                std::to_string(SceneSettings.lightY) + "," + std::to_string(SceneSettings.lightElevation);
    text += " --eye-x " + std::to_string(SceneSettings.eyeX);
    text += " --eye-y " + std::to_string(SceneSettings.eyeY);
    text += " --eye-level " + std::to_string(SceneSettings.eyeLevel);
    text += " --jitter " + std::to_string(SceneSettings.jitter);
    return text;
}

// Start-up as the program makes it: buffers, the clock read once, defaults
// (the seed and then the grain drawn from it); then the options over them.
bool setUpScene(const RenderRequest& request)
{
    // The order matters: the clock has to be set before setDefaults, which draws the seed from it,
    // and the options have to follow setDefaults, which would otherwise overwrite them.
    headlessReset();
    if (!allocateBuffers())
        return false;
    headlessSetClock(localClock());
    setDefaults();

    if (request.seed)
        SceneSettings.seed = static_cast<std::int32_t>(*request.seed);  // all 32 bits go to the state
    // Without --grain, the value setDefaults left in the settings is kept.
    if (request.grain)
        SceneSettings.grain = *request.grain;
    SceneSettings.interactiveGrain = request.interactiveGrain;
    SceneSettings.waterLevel = request.waterLevel;
    // The two switches together give the mode: quick is false and false, polygon true and false,
    // full true and true.
    SceneSettings.detailedRender = request.mode != RenderMode::quick;
    SceneSettings.fullDetail = request.mode == RenderMode::full;
    if (request.night) {
        // As the Day/Night row sets it.
        SceneSettings.nightTime = true;
        SceneSettings.lightX = 0;
        SceneSettings.lightY = 1;
        SceneSettings.lightElevation = 2;
    } else if (request.light) {
        // Without --light or --night the light from setDefaults stays.
        SceneSettings.lightX = request.light->x;
        SceneSettings.lightY = request.light->y;
        SceneSettings.lightElevation = request.light->elevation;
    }
    // The eye's three values are separate: giving one leaves the other two at their defaults.
    if (request.eyeX)
        SceneSettings.eyeX = *request.eyeX;
    if (request.eyeY)
        SceneSettings.eyeY = *request.eyeY;
    if (request.eyeLevel)
        SceneSettings.eyeLevel = *request.eyeLevel;
    if (request.jitter)
        SceneSettings.jitter = *request.jitter;
    return true;
}

// Runs the scene in a fixed order: settings, map, presses, drawing, then the picture and the
// height map. The first step to fail prints its message and ends the run with EXIT_FAILED.
int renderScene(const RenderRequest& request)
{
    if (!setUpScene(request))
        return failure("not enough memory for the map");
    // Taken once, before the map is made; the line on standard error and the PNG's "Seed" text
    // both use this value.
    const std::uint32_t seed = static_cast<std::uint32_t>(SceneSettings.seed);
    const std::string grainText = request.interactiveGrain ? "interactive" : realText(SceneSettings.grain);
    // Standard error is used so that with "-o -" the PNG on standard output stays unmixed.
    std::fprintf(stderr, "%.*s: seed %u, grain %s\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(), seed,
                 grainText.c_str());

    // Generation, preparation and drawing continue one random sequence, as
    // in the program: the render's noise and stars follow the generator's draws.
    createMap();
    // Each press works on the map the one before left, so the presses must run one after another,
    // and before the drawing.
    for (long k = 0; k < request.prepareCount; ++k)
        prepareData();
    // The map does not depend on the render, so a height map alone skips it.
    if (!request.output.empty()) {
        // Polygon and full share drawPerspective, which is told them apart by the settings made in
        // setUpScene.
        const bool drawn = request.mode == RenderMode::quick ? drawQuickView() : drawPerspective();
        if (!drawn)
            return failure("the render stopped before the end");
    }

    // Built once and given to both PNGs, so that picture and height map carry the same texts. The
    // raw formats take none.
    const std::vector<PngText> texts{
        {"Software", std::string(PROGRAM) + " " + QUARVEL_VERSION},
        {"Seed", std::to_string(seed)},
        {"Grain", grainText},
        {"Water level", std::to_string(SceneSettings.waterLevel)},
        {"Scene", sceneOptions(request)},
    };

    if (!request.output.empty()) {
        // checkRequest has let through only .png, .raw and "-", so whatever is not raw here is a
        // PNG.
        const bool raw = request.output != "-" && endsWithNoCase(request.output, ".raw");
        if (raw) {
            std::string message;
            // The picture file is the screen's bytes as they are, with no header and no palette.
            if (!writeOutput(request.output, screenMemory, message))
                return failure(message);
        } else if (const int status = pictureToPng(screenMemory, request, texts); status != 0) {
            // pictureToPng has already printed its message, so the status is passed on without
            // another.
            return status;
        }
    }

    // Comes second, so if this part fails the picture has already been written.
    if (!request.heightMap.empty()) {
        // Views the map's rows as one run of unsigned bytes without copying them.
        const std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heights(
            reinterpret_cast<const std::uint8_t*>(HeightMap.data()), HEIGHT_MAP_BYTES);
        // The samples are 16 bits wide whatever the format. At h x 257 the highest height, 255,
        // becomes 65535, so the full range is used.
        const std::vector<std::uint16_t> samples = heightSamples(heights, request.heightSide, request.flipY);
        std::vector<std::uint8_t> bytes;
        // r16 is bare samples with no place for texts or a side length, so encodeR16 gets the
        // samples alone and, unlike the PNG encoder, has no failure to test.
        if (request.heightFormat == HeightFormat::r16)
            bytes = encodeR16(samples);
        else if (!encodeGrayPng(samples, request.heightSide,
                                request.heightFormat == HeightFormat::png16 ? 16 : 8, texts, bytes))
            return failure("cannot encode the height map PNG");
        std::string message;
        if (!writeOutput(request.heightMap, bytes, message))
            return failure(message);
    }
    return 0;
}

// The order of the steps decides what is reported: a bad option wins over --help, --help wins over
// --version, and both come before checkRequest, so they work without -o.
int renderMain(int argc, char** argv)
{
    RenderRequest request;
    if (const int status = parseOptions(argc, argv, request); status != 0)
        return status;
    if (request.help) {
        std::fwrite(HELP_TEXT.data(), 1, HELP_TEXT.size(), stdout);
        // Output is buffered, so a full disk or a closed pipe may show only at the flush; testing
        // it lets the exit status tell of the failure.
        return std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
    }
    if (request.version) {
        std::printf("%.*s %s\n", static_cast<int>(PROGRAM.size()), PROGRAM.data(), QUARVEL_VERSION);
        return std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
    }
    // Checked before a file is opened or a buffer allocated, so a senseless combination costs no
    // work.
    if (const int status = checkRequest(request); status != 0)
        return status;
    return request.fromRaw.empty() ? renderScene(request) : convertRaw(request);
}

}  // namespace

int main(int argc, char** argv)
{
    return renderMain(argc, argv);
}
