// flight_options.cpp -- the flight's options and their checks, the output
// kinds, the frame name pattern and the --path file.
#include <cstring>
#include <sstream>

#include "flight.h"
#include "options.h"
#include "render/flight.h"

namespace {

// Longer films than this are surely a typing error.
constexpr long FRAMES_LIMIT = 100000;
constexpr int FPS_LIMIT = 120;
// Each job becomes a thread with its own copy of the scene. flyScene lowers the count to the
// number of frames, so -j 256 on a film of 40 frames starts 40.
constexpr int JOBS_LIMIT = 256;

// A --path line longer than this is no eye position but some other file.
constexpr std::size_t PATH_LINE_LIMIT = 4096;

// X,Y[,LEVEL] of --fly-to, each within the eye's bounds.
bool parseFlyTo(const std::string& text, FlightRequest& flight)
{
    std::vector<std::string_view> parts;
    std::string_view rest{text};
    // Cuts the text at each comma. With none left, substr(0, npos) takes the whole remainder and
    // the loop ends, so a trailing comma still yields a last, empty part: "10,20," is three parts,
    // not two.
    for (;;) {
        const auto comma = rest.find(',');
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    // With two parts the level stays 0, which is only a placeholder: toLevelGiven is then false
    // and straightFlight takes the start's level instead.
    std::int32_t x = 0, y = 0, level = 0;
    if (parts.size() < 2 || parts.size() > 3 ||
        !parseCameraUnits(parts[0], FLIGHT_EYE_MIN, FLIGHT_EYE_MAX, x) ||
        !parseCameraUnits(parts[1], FLIGHT_EYE_MIN, FLIGHT_EYE_MAX, y) ||
        (parts.size() == 3 && !parseCameraUnits(parts[2], FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX, level)))
        return false;
    // Stored only once every part has parsed, so a bad value leaves `to` and toLevelGiven as they
    // were.
    flight.to = EyePoint{x, y, level};
    flight.toLevelGiven = parts.size() == 3;
    return true;
}

// Where the frame number goes in a pattern: the "%", and the conversion's
// length; npos when there is not exactly one, or another "%" is not "%%".
struct PatternSlot {
    std::size_t at = std::string::npos;
    std::size_t length = 0;
    int width = 0;
};

// Scans once, stepping over each "%%" as a pair. In "a%%b%04d.png" the pair at 1 is skipped and
// the "%" at 4 starts the conversion, giving at 4, length 4 and width 4.
PatternSlot findSlot(const std::string& pattern)
{
    PatternSlot slot;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int width = 0;
        // A width is read only as a zero and one digit 1..9. "%4d" and "%012d" therefore fail the
        // test for 'd' below.
        if (j + 1 < pattern.size() && pattern[j] == '0' && pattern[j + 1] >= '1' && pattern[j + 1] <= '9') {
            width = pattern[j + 1] - '0';
            j += 2;
        }
        // The default slot, with `at` npos, stands for every refusal: a lone "%", another
        // conversion, or a second %d.
        if (j >= pattern.size() || pattern[j] != 'd' || slot.at != std::string::npos)
            return {};
        slot = {i, j + 1 - i, width};
        i = j;
    }
    return slot;
}

}  // namespace

// Besides the value, this records two facts checkFlight needs: `given` for any option but -j, and
// `requested` for --fly-to and --path alone, since only those two say where the eyes are.
bool parseFlightOption(int id, const std::string& value, FlightRequest& flight)
{
    // -j also sets a detailed height map's threads, so it alone is no flight.
    flight.given = flight.given || id != OPT_JOBS;
    long long number = 0;
    // Shared by the numeric cases: on success it leaves the value in `number` for the case to
    // narrow, which the limits passed in keep within range.
    const auto integer = [&](long long low, long long high, std::string_view name) {
        if (parseInteger(value, low, high, number))
            return true;
        usage(std::string(name) + " wants a whole number " + std::to_string(low) + ".." +
              std::to_string(high) + ", not '" + value + "'");
        return false;
    };
    switch (id) {
        case OPT_FLY_TO:
            flight.requested = true;
            if (parseFlyTo(value, flight))
                return true;
            usage("--fly-to wants X,Y or X,Y,LEVEL with X and Y in 5..507 and LEVEL in 5..300, not '" +
                  value + "'");
            return false;
        case OPT_TURN_TO: {
            std::int64_t heading = 0;
            if (!parseHeading(value, heading)) {
                usage("--turn-to wants degrees, a number, not '" + value + "'");
                return false;
            }
            flight.turnTo = heading;
            return true;
        }
        // The least is 1 because a `frames` of 0 means that the option was not given, both to
        // checkFlight and to straightFlight.
        case OPT_FRAMES:
            if (!integer(1, FRAMES_LIMIT, "--frames"))
                return false;
            flight.frames = static_cast<long>(number);
            return true;
        case OPT_PATH:
            flight.requested = true;
            if (value.empty()) {
                usage("--path wants a file name");
                return false;
            }
            flight.pathFile = value;
            return true;
        case OPT_FOLLOW_GROUND:
            // Here 0 is a real value, the eye level with the highest ground ahead. flyScene
            // therefore asks whether `clearance` is set, not whether it is nonzero.
            if (!integer(0, FLIGHT_LEVEL_MAX, "--follow-ground"))
                return false;
            flight.clearance = static_cast<int>(number);
            return true;
        case OPT_FPS:
            if (!integer(1, FPS_LIMIT, "--fps"))
                return false;
            flight.fps = static_cast<int>(number);
            return true;
        case OPT_JOBS:
            if (!integer(1, JOBS_LIMIT, "-j"))
                return false;
            flight.jobs = static_cast<int>(number);
            return true;
        default:
            return false;
    }
}

bool isFramePattern(const std::string& output)
{
    return findSlot(output).at != std::string::npos && endsWithNoCase(output, ".png");
}

// Expects a pattern that isFramePattern accepts. Frame 7 of "f%04d.png" is "f0007.png", and frame
// 12345 is "f12345.png": the width pads but never cuts, so numbers stay distinct.
std::string frameName(const std::string& pattern, long number)
{
    const PatternSlot slot = findSlot(pattern);
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < slot.width)
        digits.insert(0, static_cast<std::size_t>(slot.width) - digits.size(), '0');
    std::string name;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (i == slot.at) {
            name += digits;
            // Lands on the 'd', and the loop's own step then moves past it.
            i += slot.length - 1;
        } else {
            name += pattern[i];
            if (pattern[i] == '%')
                ++i;  // "%%" is one "%"
        }
    }
    return name;
}

// Any ending not recognised counts as a GIF, so a mistyped name is caught only by checkFlight,
// which looks at the endings itself before it calls this.
FilmKind filmKindOf(const std::string& output)
{
    if (isFramePattern(output))
        return FilmKind::pngFrames;
    if (endsWithNoCase(output, ".mp4"))
        return FilmKind::mp4;
    if (endsWithNoCase(output, ".webm"))
        return FilmKind::webm;
    return FilmKind::gif;
}

// Stops at the first conflict, so one message is printed however many there are. Later checks lean
// on earlier ones.
int checkFlight(const RenderRequest& request)
{
    const FlightRequest& flight = request.flight;
    if (!flight.requested)
        return usage("--frames, --turn-to, --follow-ground and --fps need --fly-to or --path");
    // With both, flyScene would read the file and then overwrite its eyes with the straight
    // line's.
    if (flight.to && !flight.pathFile.empty())
        return usage("--fly-to and --path cannot both be given");
    // A --path film has one frame for each eye in the file, so its length is already fixed.
    if (flight.frames != 0 && !flight.to)
        return usage("--frames needs --fly-to");
    if (flight.turnTo && !flight.to)
        return usage("--turn-to needs --fly-to; a --path line gives its own heading");
    if (!request.fromRaw.empty() || !request.heightMap.empty())
        return usage("a flight takes no --from-raw or --heightmap");
    if (request.heightFormatGiven || request.heightSideGiven || request.flipY || request.normalize ||
        request.metadata || request.unitMetresGiven)
        return usage(
            "a flight writes no height map: --heightmap-format, --heightmap-size, --flip-y, --normalize, "
            "--metadata and --unit-metres need --heightmap without a flight");
    const std::string& output = request.output;
    if (output.empty() || output == "-")
        return usage("a flight wants -o FILE.gif, FILE.mp4, FILE.webm or a frame pattern such as f%04d.png");
    const bool known = endsWithNoCase(output, ".gif") || endsWithNoCase(output, ".mp4") ||
                       endsWithNoCase(output, ".webm") || isFramePattern(output);
    if (!known)
        return usage(
            "a flight's -o wants a name ending in .gif, .mp4 or .webm, or a .png name with one %d "
            "(%04d and %% allowed), not '" +
            output + "'");
    if (request.aspect && filmKindOf(output) == FilmKind::gif)
        return usage("--aspect is for video and PNG frames; a GIF holds the picture's own pixels");
    return 0;
}

namespace {

// One line of a --path file: an eye, or nothing (blank or only a comment).
// A bad line is a usage error naming it.
int readPathLine(const std::string& file, long number, std::string line, std::vector<EyePoint>& eyes)
{
    // Cut before splitting, so "10 20 30 # hill" has three words and a line that starts with "#"
    // has none.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string x, y, level, heading, extra;
    // A word that is not there leaves its string empty. That is how a missing heading stays 0, and
    // a nonempty `extra` reveals a fifth word. Carriage returns count as white space, so lines
    // ending in CR LF read the same.
    words >> x >> y >> level >> heading >> extra;
    if (x.empty())
        return 0;
    EyePoint eye{};
    if (!extra.empty() || !parseCameraUnits(x, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX, eye.x) ||
        !parseCameraUnits(y, FLIGHT_EYE_MIN, FLIGHT_EYE_MAX, eye.y) ||
        !parseCameraUnits(level, FLIGHT_LEVEL_MIN, FLIGHT_LEVEL_MAX, eye.level) ||
        (!heading.empty() && !parseHeading(heading, eye.heading)))
        return usage("--path " + file + " line " + std::to_string(number) +
                     ": wants X Y LEVEL [DEG], X and Y in 5..507, LEVEL in 5..300");
    // Tested before adding, so exactly FRAMES_LIMIT eyes are accepted and the next one is refused.
    if (eyes.size() == static_cast<std::size_t>(FRAMES_LIMIT))
        return usage("--path " + file + " line " + std::to_string(number) + ": more than " +
                     std::to_string(FRAMES_LIMIT) + " eyes, the most frames a flight has");
    eyes.push_back(eye);
    return 0;
}

}  // namespace

// Collects bytes into `line` across block borders and hands each finished line to readPathLine.
// The first error stays in `status`, which ends both loops and still passes through closeFile.
// After an error `eyes` may hold the lines read before it.
int readFlightPath(const std::string& file, std::vector<EyePoint>& eyes)
{
    // Read as a stream (a FIFO, /dev/stdin), each line held only up to the
    // limit, so that no input can make it grow without bound.
    FileHandle input;
    InputKind kind = InputKind::regular;
    if (const int status = openInput(file, input, kind); status != FILE_OK)
        return failure("cannot read '" + file + "': " + std::strerror(status));
    std::vector<std::uint8_t> block(65536);
    std::string line;
    long number = 1;
    int status = 0;
    for (;;) {
        std::size_t moved = 0;
        if (const int error = readBlock(input, block, moved); error != FILE_OK) {
            status = failure("cannot read '" + file + "': " + std::strerror(error));
            break;
        }
        for (std::size_t i = 0; i < moved && status == 0; ++i) {
            if (block[i] != '\n') {
                line += static_cast<char>(block[i]);
                // The newline is not counted but a comment is, as it is cut off only later: 4096
                // bytes pass and the next one is an error.
                if (line.size() > PATH_LINE_LIMIT)
                    status = usage("--path " + file + " line " + std::to_string(number) + ": longer than " +
                                   std::to_string(PATH_LINE_LIMIT) + " bytes");
                continue;
            }
            // The number advances for blank and comment lines too, so a message names the line as
            // an editor counts it.
            status = readPathLine(file, number++, line, eyes);
            line.clear();
        }
        // A block that is not full is taken as the end of the input, so this depends on readBlock
        // filling the block whenever more is to come.
        if (status != 0 || moved < block.size())
            break;
    }
    closeFile(input);
    // The last line may lack its newline. `number` has already moved on to it.
    if (status == 0 && !line.empty())
        status = readPathLine(file, number, line, eyes);
    // A file of comments alone gets here. Without an eye, flyScene would start no workers and make
    // a film of no frames.
    if (status == 0 && eyes.empty())
        status = usage("--path " + file + " holds no eye position");
    return status;
}
