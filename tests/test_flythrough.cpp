// quarvel-render's flythrough films end to end: every frame is the picture
// of a single render at that eye (PNG frames and the GIF decoded to their
// indices), the straight line's frames and ends, the --path file and its bad
// lines, the videos as ffprobe reads them, and failures and Ctrl+C that
// leave nothing behind. In the process: --follow-ground's gliding level.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "flight.h"
#include "headless_run.h"
#include "png_decode.h"
#include "scene/scene.h"
#include "test_scene.h"

namespace fs = std::filesystem;

namespace {

using Pixels = std::vector<std::uint8_t>;

HeadlessRun runRender(const fs::path& directory, const std::vector<std::string>& arguments)
{
    return runProgram(directory, QUARVEL_RENDER, arguments);
}

// Takes `arguments` by value, so shared lists such as SEED stay as they are. `more` goes last, and
// the order matters: some tests name an option twice, as when a scene with --eye-x 256 gets
// --eye-x 300 from singleRender, and they count on the later one winning.
std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Whole columns, rows and levels, as the options and path files spell them. The EyePoint of the
// in-process tests is finer: there one column, row or level is CAMERA_CELL units.
struct Eye {
    int x, y, level;
};

// The picture file of one render at `eye`, the scene's other options kept.
Pixels singleRender(const fs::path& directory, const std::vector<std::string>& scene, const Eye& eye)
{
    // The eye options are appended after the scene's own, so they replace an eye the scene already
    // names. Each call overwrites single.raw, and a test that lists its folder has to do so before
    // calling this.
    const auto run =
        runRender(directory, with(scene, {"--eye-x", std::to_string(eye.x), "--eye-y", std::to_string(eye.y),
                                          "--eye-level", std::to_string(eye.level), "-o", "single.raw"}));
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this function
    // has one to return.
    EXPECT_EQ(run.status, 0) << run.err;
    return readBytes(directory / "single.raw");
}

// The stream closes when the function returns, so the file is complete before a run reads it.
void writePath(const fs::path& file, const std::vector<Eye>& eyes)
{
    std::ofstream out(file);
    // The heading line and the note after each eye make every path written here exercise the
    // comment syntax as well.
    out << "# x y level\n";
    for (const Eye& eye : eyes)
        out << eye.x << ' ' << eye.y << ' ' << eye.level << "  # an eye\n";
}

// Every frame of a GIF as the screen shows it: each image drawn over the
// canvas at its place.
std::vector<Pixels> decodeGif(const fs::path& file, int& loopBlocks)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    std::vector<Pixels> frames;
    loopBlocks = 0;
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << file;
        return frames;
    }
    EXPECT_EQ(gif->SWidth, SCREEN_WIDTH);
    EXPECT_EQ(gif->SHeight, SCREEN_HEIGHT);
    // One canvas lives through the whole loop: where an image covers only part of the screen, the
    // rest keeps what earlier images drew.
    Pixels canvas(SCREEN_BYTES, 0);
    // giflib keeps the extensions read before an image with that image, and those after the last
    // image with the file, so both places are counted. Continuation blocks carry another function
    // code, so one loop extension counts once.
    for (int i = 0; i < gif->ExtensionBlockCount; ++i)
        loopBlocks += gif->ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int j = 0; j < image.ExtensionBlockCount; ++j)
            loopBlocks += image.ExtensionBlocks[j].Function == APPLICATION_EXT_FUNC_CODE;
        const GifImageDesc& d = image.ImageDesc;
        // Rows in the raster are d.Width apart, but SCREEN_WIDTH apart on the canvas. With a width
        // of 320, row 1 of an image at left 4, top 2 starts at 3 * 320 + 4 = 964. Indices are
        // copied as they stand, with no regard to a transparent one.
        for (int y = 0; y < d.Height; ++y)
            std::copy_n(image.RasterBits + y * d.Width, d.Width,
                        canvas.begin() + (d.Top + y) * SCREEN_WIDTH + d.Left);
        // Stores a copy, since the next image draws on over the same canvas.
        frames.push_back(canvas);
    }
    // Closing frees the saved images, so nothing may point into them by now; the frames are copies
    // of their own.
    DGifCloseFile(gif, &error);
    return frames;
}

// Each frame's delay in hundredths, from its graphics control block.
std::vector<int> gifDelays(const fs::path& file)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    std::vector<int> delays;
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << file;
        return delays;
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        // Zeroed first, so a frame without a control block adds a delay of 0 to the list besides
        // failing the check below.
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << "frame " << i;
        delays.push_back(control.DelayTime);
    }
    DGifCloseFile(gif, &error);
    return delays;
}

// ------------------------------------------------------- frames = renders

struct FlightCase {
    // Becomes the end of the gtest name, so it must be unique within the table and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> scene;  // besides seed and grain
    // One line of the path file each, and so one frame each, in this order.
    std::vector<Eye> eyes;
};

// gtest finds this by argument lookup and shows the name; without it a failing case would be
// printed as raw bytes.
void PrintTo(const FlightCase& flight, std::ostream* out)
{
    *out << flight.name;
}

// The tests compare pictures made by separate processes, which works only if each process builds
// the same landscape. Scenes put their own options after these.
const std::vector<std::string> SEED{"--seed", "4242", "--grain", "2.0"};

// The eyes include the lowest and highest values a flight takes: 5 and 507 for columns and rows, 5
// and 300 for levels. Three scenes switch jitter off for both the film and the single renders; the
// last gives 3, so a jittered frame must also depend on its eye alone and not on its place in the
// film.
const FlightCase CASES[] = {
    {"quick_day_bounds",
     {"--mode", "quick", "--jitter", "0"},
     {{256, 20, 50}, {5, 5, 5}, {507, 507, 300}, {300, 100, 120}}},
    {"polygon_night",
     {"--mode", "polygon", "--night", "--jitter", "0"},
     {{5, 507, 5}, {507, 5, 300}, {256, 20, 50}}},
    {"full_day_light",
     {"--mode", "full", "--light", "-2,1,3", "--jitter", "0"},
     {{256, 20, 50}, {250, 60, 40}, {5, 250, 300}}},
    {"full_night_jitter_given",
     {"--mode", "full", "--night", "--jitter", "3"},
     {{256, 20, 50}, {256, 21, 50}}},
};

class FlightFrames : public testing::TestWithParam<FlightCase> {};

}  // namespace

// Films the same path twice, as PNG files with two workers and as a GIF, then renders each eye
// alone and compares all three as palette indices. A frame influenced by its neighbours or by the
// worker that drew it would differ from the single render.
TEST_P(FlightFrames, EveryFrameIsTheSingleRender)
{
    const FlightCase& flight = GetParam();
    const fs::path directory = freshDirectory();
    writePath(directory / "path.txt", flight.eyes);
    const auto scene = with(SEED, flight.scene);
    // Has to exist beforehand: a film aimed at a missing folder fails, as
    // AMissingDirectoryFailsAndLeavesNothing shows.
    fs::create_directory(directory / "frames");
    auto run = runRender(directory, with(scene, {"--path", "path.txt", "-j", "2", "-o", "frames/f%03d.png"}));
    ASSERT_EQ(run.status, 0) << run.err;
    run = runRender(directory, with(scene, {"--path", "path.txt", "-o", "film.gif"}));
    ASSERT_EQ(run.status, 0) << run.err;
    int loops = 0;
    const std::vector<Pixels> gif = decodeGif(directory / "film.gif", loops);
    EXPECT_EQ(loops, 1) << "the GIF loops";
    // Must stop the test on a mismatch, because gif[i] is indexed by eye below.
    ASSERT_EQ(gif.size(), flight.eyes.size());

    for (std::size_t i = 0; i < flight.eyes.size(); ++i) {
        const Pixels single = singleRender(directory, scene, flight.eyes[i]);
        ASSERT_EQ(single.size(), std::size_t{SCREEN_BYTES});
        char name[48];
        // Files are numbered from 1 while eyes count from 0, so eye 0 is f001.png. The format has
        // to pad as the %03d given to the program does.
        std::snprintf(name, sizeof name, "frames/f%03zu.png", i + 1);
        const DecodedPng png = decodePng(readBytes(directory / name));
        ASSERT_TRUE(png.ok) << name;
        EXPECT_EQ(png.pixels, single) << "PNG frame " << i + 1;
        EXPECT_EQ(gif[i], single) << "GIF frame " << i + 1;
    }
    EXPECT_FALSE(fs::exists(directory / "frames/f000.png"));
    // Four eyes must leave no f005.png. The fixed "f00" matches the padding only while the number
    // after it has one digit, so a case can hold at most eight eyes.
    EXPECT_FALSE(fs::exists(directory / ("frames/f00" + std::to_string(flight.eyes.size() + 1) + ".png")));
}

INSTANTIATE_TEST_SUITE_P(Scenes, FlightFrames, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<FlightCase>& info) {
                             return std::string(info.param.name);
                         });

// The longer axis sets the number of frames: 256 to 300 is 44 columns and 20 to 40 only 20 rows,
// so there are 44 steps and 45 frames. The row and the level are spread over the same steps.
TEST(FlightLine, OneFramePerRowOrColumnFromTheSceneEyeToThePoint)
{
    const fs::path directory = freshDirectory();
    const auto scene =
        with(SEED, {"--mode", "quick", "--eye-x", "256", "--eye-y", "20", "--eye-level", "50"});
    auto run = runRender(directory, with(scene, {"--fly-to", "300,40,90", "-o", "f%d.png", "--quiet"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(directory / "f45.png"));
    EXPECT_FALSE(fs::exists(directory / "f46.png")) << "44 columns of travel: 45 frames";
    // The flight's jitter is 0 unless given.
    const auto still = with(scene, {"--jitter", "0"});
    // Frame 23 is half way: column 278, row 30, level 70.
    const std::pair<const char*, Eye> checks[] = {
        {"f1.png", {256, 20, 50}}, {"f23.png", {278, 30, 70}}, {"f45.png", {300, 40, 90}}};
    // `still` carries the scene's eye too, but singleRender adds the eye under test after it.
    for (const auto& [name, eye] : checks) {
        const DecodedPng png = decodePng(readBytes(directory / name));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.pixels, singleRender(directory, still, eye)) << name;
    }

    // --frames spaces them evenly; the level stays without LEVEL.
    const fs::path other = freshDirectory();
    // Four columns would give five frames by default; three frames put the middle one at column
    // 258. The level stays at the scene's 50.
    run = runRender(other, with(scene, {"--fly-to", "260,20", "--frames", "3", "-o", "g%02d.png"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // Checked before singleRender, which would add single.raw to this folder.
    EXPECT_EQ(filesIn(other), (std::vector<std::string>{"g01.png", "g02.png", "g03.png"}));
    const DecodedPng middle = decodePng(readBytes(other / "g02.png"));
    EXPECT_EQ(middle.pixels, singleRender(other, still, {258, 20, 50}));
}

// ------------------------------------------------------- the free camera

// A 500-frame flight over 380 rows moves the eye by 0.76 of a row a frame:
// every frame is a view of its own, none repeats its neighbour.
TEST(FreeFlight, FiveHundredFramesOverThreeHundredEightyRowsAreDistinct)
{
    const fs::path directory = freshDirectory();
    const auto run = runRender(directory, with(SEED, {"--eye-y", "20", "--fly-to", "256,400", "--frames",
                                                      "500", "--quiet", "-o", "film.gif"}));
    ASSERT_EQ(run.status, 0) << run.err;
    int loops = 0;
    const std::vector<Pixels> frames = decodeGif(directory / "film.gif", loops);
    ASSERT_EQ(frames.size(), 500u);
    // Only neighbours are compared, since rounding the eye to whole rows would show up as two
    // equal frames in a row. ASSERT ends the test at the first such pair instead of reporting
    // hundreds.
    for (std::size_t i = 1; i < frames.size(); ++i)
        ASSERT_NE(frames[i], frames[i - 1]) << "frame " << i + 1;
}

// A turning, climbing flight between fractional eyes: each frame is worked
// out from its index, so the first and the last are exactly the single
// pictures at the ends, as is a --path line's fractional eye and heading.
TEST(FreeFlight, TheEndsOfATurningFlightAreTheSingleRenders)
{
    const fs::path directory = freshDirectory();
    const auto scene = with(SEED, {"--mode", "polygon", "--jitter", "0"});
    // Does what singleRender does, but takes the eye as option text, since Eye has neither
    // fractions nor a heading.
    const auto single = [&](const std::vector<std::string>& eye) {
        const auto run = runRender(directory, with(with(scene, eye), {"-o", "single.raw", "--quiet"}));
        EXPECT_EQ(run.status, 0) << run.err;
        return readBytes(directory / "single.raw");
    };
    const std::vector<std::string> start{"--eye-x",     "250.5", "--eye-y",   "30.25",
                                         "--eye-level", "60.5",  "--heading", "-20"};
    // Nine frames make eight steps, over which the heading goes from -20 to 75.5 while column, row
    // and level move too.
    auto run =
        runRender(directory, with(with(scene, start), {"--fly-to", "300.75,200.5,90", "--turn-to", "75.5",
                                                       "--frames", "9", "--quiet", "-o", "f%d.png"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(decodePng(readBytes(directory / "f1.png")).pixels, single(start));
    const Pixels end =
        single({"--eye-x", "300.75", "--eye-y", "200.5", "--eye-level", "90", "--heading", "75.5"});
    EXPECT_EQ(decodePng(readBytes(directory / "f9.png")).pixels, end);
    // The frame before the last must differ, which shows that the flight does not arrive early and
    // that the equality above is no accident of identical pictures.
    EXPECT_NE(decodePng(readBytes(directory / "f8.png")).pixels, end);

    // The fourth field is the heading, and 435.5 - 360 = 75.5, the heading of `end`. The unnamed
    // stream closes at the end of this statement, before the run opens the file.
    std::ofstream(directory / "path.txt") << "300.75 200.5 90 435.5  # a turn and a quarter on\n";
    run = runRender(directory, with(scene, {"--path", "path.txt", "--quiet", "-o", "p%d.png"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(decodePng(readBytes(directory / "p1.png")).pixels, end);
}

// Heading 0 (or a whole turn) from whole numbers is today's picture, file
// for file: the replay text names no heading then.
TEST(FreeFlight, HeadingZeroFromWholeNumbersIsThePictureAlongTheRows)
{
    const fs::path directory = freshDirectory();
    const auto scene = with(SEED, {"--mode", "full", "--eye-x", "200", "--eye-y", "40", "--eye-level", "70"});
    ASSERT_EQ(runRender(directory, with(scene, {"-o", "plain.png", "--quiet"})).status, 0);
    ASSERT_EQ(runRender(directory, with(scene, {"--heading", "360", "-o", "turned.png", "--quiet"})).status,
              0);
    ASSERT_EQ(
        runRender(directory, with(scene, {"--eye-x", "200.0", "--heading", "0", "-o", "zero.png", "--quiet"}))
            .status,
        0);
    // Compares whole files and not decoded pixels, so text stored in the PNG has to agree as well.
    EXPECT_EQ(readBytes(directory / "plain.png"), readBytes(directory / "turned.png"));
    EXPECT_EQ(readBytes(directory / "plain.png"), readBytes(directory / "zero.png"));
    // A turn without a flight is a usage error, and the message must name the option.
    const auto usage = runRender(directory, with(SEED, {"--turn-to", "90", "-o", "x.png"}));
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("--turn-to"), std::string::npos) << usage.err;
}

TEST(FlightPath, ABadLineIsAUsageErrorNamingIt)
{
    const std::pair<std::string, const char*> bad[] = {
        {"# start\n256 20 50\n\n10 20\n", "line 4"},
        {"256 20 50\n600 20 50\n", "line 2"},
        {"256 20 4\n", "line 1"},
        {"256 20 50 7 1\n", "line 1"},
        {"256 20 50 east\n", "line 1"},
        {"256 20.5 300.01\n", "line 1"},
        {"x 20 50\n", "line 1"},
        {"# nothing\n\n", "no eye"},
        // A line longer than a few KiB, though it holds an eye.
        {"256 20 50\n256 21 50 #" + std::string(5000, 'x') + "\n", "line 2: longer than 4096"},
    };
    for (const auto& [text, named] : bad) {
        const fs::path directory = freshDirectory();
        std::ofstream(directory / "path.txt") << text;
        const auto run = runRender(directory, with(SEED, {"--path", "path.txt", "-o", "film.gif"}));
        EXPECT_EQ(run.status, 2) << text;
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        // The path file is still alone in the folder: a bad line stops the run without leaving a
        // film behind, even when good eyes come before it.
        EXPECT_EQ(filesIn(directory), std::vector<std::string>{"path.txt"});
    }
    const fs::path directory = freshDirectory();
    // Status 1 stands for a file that cannot be read, as opposed to 2 for a request that is itself
    // wrong.
    const auto missing = runRender(directory, with(SEED, {"--path", "none.txt", "-o", "film.gif"}));
    EXPECT_EQ(missing.status, 1);
    // A folder is no path, and says why.
    const auto folder = runRender(directory, with(SEED, {"--path", ".", "-o", "film.gif"}));
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("Is a directory"), std::string::npos) << folder.err;
}

// A path has at most as many eyes as --frames allows frames.
TEST(FlightPath, MoreEyesThanFramesIsAUsageErrorNamingTheLine)
{
    const fs::path directory = freshDirectory();
    {
        // The inner block closes the stream, so all 100001 lines are on disk before the run
        // starts.
        std::ofstream out(directory / "path.txt");
        for (int i = 0; i < 100001; ++i)
            out << "256 20 50\n";
    }
    const auto run = runRender(directory, with(SEED, {"--path", "path.txt", "-o", "film.gif"}));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("line 100001"), std::string::npos) << run.err;
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{"path.txt"});
}

TEST(FlightOptions, CombinationsThatMakeNoSense)
{
    // Each list is a whole command line after SEED. The limits are tried one step outside: column
    // 4, level 301, 121 frames a second, 100001 frames, 257 workers and 301 levels above the
    // ground.
    const std::vector<std::string> bad[] = {
        {"--fly-to", "300,40", "-o", "film.png"},
        {"--fly-to", "300,40", "-o", "film.gif", "--aspect"},
        {"--fly-to", "300,40", "-o", "-"},
        {"--fly-to", "300,40", "-o", "f%d%d.png"},
        {"--fly-to", "300,40", "-o", "f%s.png"},
        {"--fly-to", "4,40", "-o", "film.gif"},
        {"--fly-to", "300,40,301", "-o", "film.gif"},
        {"--fly-to", "300", "-o", "film.gif"},
        {"--frames", "10", "-o", "film.gif"},
        {"--fps", "30", "-o", "film.png"},
        {"--fly-to", "300,40", "--frames", "0", "-o", "film.gif"},
        {"--fly-to", "300,40", "--fps", "0", "-o", "film.gif"},
        {"--fly-to", "300,40", "-j", "0", "-o", "film.gif"},
        {"--fly-to", "300,40", "--follow-ground", "-1", "-o", "film.gif"},
        {"--fly-to", "300,40", "--path", "p.txt", "-o", "film.gif"},
        {"--fly-to", "300,40", "--heightmap", "h.png", "-o", "film.gif"},
        // The upper bounds.
        {"--fly-to", "300,40", "--fps", "121", "-o", "film.gif"},
        {"--fly-to", "300,40", "--frames", "100001", "-o", "film.gif"},
        {"--fly-to", "300,40", "-j", "257", "-o", "film.gif"},
        {"--fly-to", "300,40", "--follow-ground", "301", "-o", "film.gif"},
        // A flight writes no height map, so none of its options.
        {"--fly-to", "300,40", "-o", "film.gif", "--metadata"},
        {"--fly-to", "300,40", "-o", "film.gif", "--normalize"},
        {"--fly-to", "300,40", "-o", "film.gif", "--flip-y"},
        {"--fly-to", "300,40", "-o", "film.gif", "--heightmap-size", "100"},
        {"--fly-to", "300,40", "-o", "film.gif", "--heightmap-format", "exr"},
        {"--fly-to", "300,40", "-o", "film.gif", "--metadata", "m.json", "--unit-metres", "5"},
    };
    for (const auto& arguments : bad) {
        const fs::path directory = freshDirectory();
        // p.txt does not exist, and a missing path file alone would give status 1, so the 2
        // expected here also means the clash of options is found first.
        const auto run = runRender(directory, with(SEED, arguments));
        EXPECT_EQ(run.status, 2) << arguments[arguments.size() - 1] << ": " << run.err;
        EXPECT_TRUE(filesIn(directory).empty());
    }
}

// GIF delays are whole hundredths: each frame ends at its own time rounded,
// so the film keeps its rate; never under 2, which viewers slow down.
TEST(FlightGif, DelaysKeepTheRateInWholeHundredths)
{
    struct Case {
        const char* fps;
        const char* to;  // from row 20
        std::vector<int> delays;
    };
    // At 30 a second the frames end at 3.33, 6.67, 10, 13.33, 16.67, 20 and 23.33 hundredths,
    // rounded to 3, 7, 10, 13, 17, 20 and 23; the differences are the delays. At 7 a second the
    // ends are 14, 29 and 43. At 120 a frame lasts 0.83, so the minimum of 2 applies.
    const Case cases[] = {
        {"30", "256,26", {3, 4, 3, 3, 4, 3, 3}},
        {"7", "256,22", {14, 15, 14}},
        {"120", "256,22", {2, 2, 2}},
        {"1", "256,21", {100, 100}},
    };
    for (const Case& c : cases) {
        const fs::path directory = freshDirectory();
        const auto run = runRender(directory, with(SEED, {"--mode", "quick", "--fly-to", c.to, "--fps", c.fps,
                                                          "-q", "-o", "film.gif"}));
        ASSERT_EQ(run.status, 0) << run.err;
        // Comparing whole lists checks the number of frames too: rows 20 to 26 are seven.
        EXPECT_EQ(gifDelays(directory / "film.gif"), c.delays) << c.fps << " frames a second";
    }
}

// -------------------------------------------------------------- videos

namespace {

// ffprobe's codec, size, pixel and display aspect, rate and frame count of
// the first video stream.
std::string probe(const fs::path& file)
{
    const std::string entries =
        "stream=codec_name,width,height,sample_aspect_ratio,display_aspect_ratio,r_frame_rate,nb_read_frames";
    // ffprobe runs in the film's folder and gets the bare file name. -count_frames makes it decode
    // the stream and count, so the last field is what can really be read and not what the header
    // claims; p=0 drops the section name from the line.
    const auto run = runProgram(file.parent_path(), "/usr/bin/ffprobe",
                                {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                 entries, "-of", "csv=p=0", file.filename().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    // The line ending goes, so that the result can be compared exactly with `probed`.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

struct VideoCase {
    const char* name;
    // Must begin with -o and the file name, since the test takes the name from options[1].
    std::vector<std::string> options;
    const char* probed;  // codec, width, height, pixel and display aspect, rate, frames
};

void PrintTo(const VideoCase& video, std::ostream* out)
{
    *out << video.name;
}

// Each film flies from row 20 to row 40, hence 21 frames at any rate. Pixels of 5:6 turn 320 by
// 200 into 1600:1200, which is 4:3; with --aspect the same shape is 960 by 720 in square pixels.
const VideoCase VIDEOS[] = {
    // The screen's own pixels were 5 wide to 6 high on the 4:3 monitor;
    // --aspect scales to that shape in square pixels.
    {"mp4", {"-o", "film.mp4"}, "h264,320,200,5:6,4:3,30/1,21"},
    {"mp4_aspect_24", {"-o", "film.mp4", "--aspect", "--fps", "24"}, "h264,960,720,1:1,4:3,24/1,21"},
    {"webm", {"-o", "film.webm"}, "vp9,320,200,5:6,4:3,30/1,21"},
    {"webm_aspect_60", {"-o", "film.webm", "--aspect", "--fps", "60"}, "vp9,960,720,1:1,4:3,60/1,21"},
};

class FlightVideo : public testing::TestWithParam<VideoCase> {};

}  // namespace

TEST_P(FlightVideo, FfprobeReadsFramesSizeAndRate)
{
    // A machine without ffprobe skips the test instead of failing it.
    if (!fs::exists("/usr/bin/ffprobe"))
        GTEST_SKIP()
            << "ffprobe is not installed (Debian's ffmpeg package; scripts/install-deps.sh installs it)";
    const VideoCase& video = GetParam();
    const fs::path directory = freshDirectory();
    const auto run =
        runRender(directory, with(with(SEED, {"--mode", "quick", "--fly-to", "256,40"}), video.options));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string name = video.options[1];
    EXPECT_EQ(probe(directory / name), video.probed);
    EXPECT_EQ(filesIn(directory), std::vector<std::string>{name}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Formats, FlightVideo, testing::ValuesIn(VIDEOS),
                         [](const testing::TestParamInfo<VideoCase>& info) {
                             return std::string(info.param.name);
                         });

// Every film format, made twice from the same options, is the same bytes:
// no date, library version or random identifier in any of them.
TEST(FlightFilms, TwoRunsGiveTheSameBytes)
{
    for (const char* output : {"film.gif", "film.mp4", "film.webm", "f%d.png"}) {
        std::vector<std::vector<std::uint8_t>> runs;
        for (int run = 0; run < 2; ++run) {
            const fs::path directory = freshDirectory();
            const auto made = runRender(
                directory, with(SEED, {"--mode", "quick", "--fly-to", "256,30", "-j", "2", "-o", output}));
            ASSERT_EQ(made.status, 0) << output << ": " << made.err;
            std::vector<std::uint8_t> bytes;
            // The names go into the bytes along with the contents, so a frame that is missing or
            // named differently counts as a difference too. For f%d.png this joins all eleven
            // frames of rows 20 to 30.
            for (const std::string& name : filesIn(directory)) {
                const auto file = readBytes(directory / name);
                bytes.insert(bytes.end(), name.begin(), name.end());
                bytes.insert(bytes.end(), file.begin(), file.end());
            }
            runs.push_back(std::move(bytes));
        }
        // EXPECT lets the remaining formats be compared even when one differs.
        EXPECT_EQ(runs[0], runs[1]) << output << " differs between two runs";
    }
}

// ------------------------------------------------------------ failures

TEST(FlightFailures, AMissingDirectoryFailsAndLeavesNothing)
{
    for (const char* output : {"no/film.gif", "no/film.mp4", "no/f%d.png"}) {
        const fs::path directory = freshDirectory();
        const auto run =
            runRender(directory, with(SEED, {"--mode", "quick", "--fly-to", "256,25", "-o", output}));
        EXPECT_EQ(run.status, 1) << output;
        EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
        // First and last occurrence are the same only if the message appears once. For no/f%d.png
        // there are six frames that could each fail to be written, yet one message is wanted.
        EXPECT_EQ(run.err.find("cannot write"), run.err.rfind("cannot write")) << "said once: " << run.err;
        EXPECT_TRUE(filesIn(directory).empty()) << output;
    }
}

TEST(FlightFailures, InterruptedLeavesNothing)
{
    for (const char* output : {"film.gif", "film.mp4", "f%d.png"}) {
        const fs::path directory = freshDirectory();
        int status = 0;
        // A long full-detail film on one worker.
        const pid_t film = fork();
        if (film == 0) {
            // The child leaves by _exit if anything fails, so it never runs on into the tests or
            // the exit handlers copied from the parent.
            if (chdir(directory.c_str()) != 0)
                _exit(127);
            std::freopen("/dev/null", "w", stderr);
            // Replaces the child, so `film` is the renderer's own process number. Rows 20 to 507
            // are 488 frames, enough work to be still going when the signal arrives.
            execl(QUARVEL_RENDER, QUARVEL_RENDER, "--seed", "1", "--grain", "2", "--fly-to", "256,507", "-j",
                  "1", "-o", output, nullptr);
            _exit(127);
        }
        // Wait until the film has begun, then stop it: PNG frames show as
        // files; a film is written without a name until it is complete, so
        // give it time to start.
        const bool frames = std::string_view(output).find('%') != std::string_view::npos;
        // For PNG frames this polls every 5 ms until a file shows, for at most 400 turns or 2
        // seconds. For the other formats it simply waits 60 turns, or 300 ms.
        for (int i = 0; i < 400 && (frames ? filesIn(directory).empty() : i < 60); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (frames) {
            // Without this, an empty folder at the end could merely mean that nothing had been
            // written yet.
            EXPECT_FALSE(filesIn(directory).empty()) << output << ": the film had begun";
        }
        kill(film, SIGINT);
        // Waiting for the process to end also makes sure its cleaning up is over before the folder
        // is looked at.
        waitpid(film, &status, 0);
        // The program must die of SIGINT itself and not exit with a code, so that a calling shell
        // sees an interruption.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << output;
        EXPECT_TRUE(filesIn(directory).empty()) << output;
    }
}

// ----------------------------------------------------- in the process

// Frames between whole cells: each coordinate to the nearest, a half away
// from the start (truncating would put the middle frames a cell short).
TEST(FlightLine, FramesBetweenCellsAreRoundedToTheNearest)
{
    struct Case {
        EyePoint from, to;
        long frames;
        std::vector<EyePoint> eyes;
    };
    // In the last case column, row and level pass a half together in the middle frame: 299.5,
    // 300.5 and 97.5 become 299, 301 and 97, each on the side away from its start. The quarters
    // round the usual way, 98.75 to 99 and 96.25 to 96.
    const Case cases[] = {
        // Thirds: 1.33 and 2.67 columns, 0.33 and 0.67 levels.
        {{256, 20, 50}, {260, 17, 51}, 4, {{256, 20, 50}, {257, 19, 50}, {259, 18, 51}, {260, 17, 51}}},
        // Halves, forwards and backwards: away from the start.
        {{256, 20, 50}, {257, 19, 50}, 3, {{256, 20, 50}, {257, 19, 50}, {257, 19, 50}}},
        {{300, 300, 100},
         {299, 301, 95},
         5,
         {{300, 300, 100}, {300, 300, 99}, {299, 301, 97}, {299, 301, 96}, {299, 301, 95}}},
    };
    for (const Case& c : cases) {
        FlightRequest flight;
        flight.to = c.to;
        // Marks the level in `to` as part of the target, as when --fly-to is given with LEVEL.
        flight.toLevelGiven = true;
        flight.frames = c.frames;
        const std::vector<EyePoint> eyes = straightFlight(c.from, flight);
        // Stops here on a mismatch, since the loop indexes both lists.
        ASSERT_EQ(eyes.size(), c.eyes.size());
        for (std::size_t i = 0; i < eyes.size(); ++i)
            EXPECT_TRUE(eyes[i].x == c.eyes[i].x && eyes[i].y == c.eyes[i].y &&
                        eyes[i].level == c.eyes[i].level)
                << "frame " << i << ": " << eyes[i].x << "," << eyes[i].y << "," << eyes[i].level;
    }
}

TEST(FollowGround, GlidesAboveTheGroundAheadWithinTheBounds)
{
    // `scene` is shared by the whole test process, so the map is flattened before the test and
    // again at its end.
    for (auto& row : scene.heightMap)
        row.fill(0);
    // A hill across rows 100..110 of height 100; a wall of 250 at row 200.
    for (int row = 100; row <= 110; ++row)
        for (int column = 200; column <= 300; ++column)
            mapHeight(scene, column, row) = 100;
    for (int column = 1; column <= MAP_COLS; ++column)
        mapHeight(scene, column, 200) = 250;
    FlightRequest flight;
    constexpr int CELL = CAMERA_CELL;
    // The level here does not matter, since followGround sets every level itself.
    flight.to = EyePoint{256 * CELL, 300 * CELL, 0};
    std::vector<EyePoint> eyes = straightFlight({256 * CELL, 20 * CELL, 50 * CELL}, flight);
    // The coordinates are in units of CELL, yet the count goes by whole rows: 280 rows of travel
    // make 281 frames.
    ASSERT_EQ(eyes.size(), 281u);
    constexpr int CLEARANCE = 20;
    followGround(scene, eyes, CLEARANCE);
    int steepest = 0;
    for (std::size_t i = 0; i < eyes.size(); ++i) {
        const EyePoint& eye = eyes[i];
        // No remainder can be negative here, so the sum is 0 only if all three are.
        ASSERT_EQ(eye.x % CELL + eye.y % CELL + eye.level % CELL, 0) << "whole cells and levels";
        const int x = eye.x / CELL;
        const int y = eye.y / CELL;
        const int level = eye.level / CELL;
        // Works out the highest ground in the box ahead afresh: the next GROUND_ROWS rows up to
        // the map's last, and GROUND_COLUMNS to either side. Each eye must clear it by CLEARANCE,
        // so the wall of 250 asks for at least 270.
        int ground = 0;
        for (int row = y + 1; row <= std::min(y + GROUND_ROWS, 512); ++row)
            for (int column = x - GROUND_COLUMNS; column <= x + GROUND_COLUMNS; ++column)
                ground = std::max<int>(ground, mapHeight(scene, column, row));
        EXPECT_GE(level, std::min(ground + CLEARANCE, 300)) << "frame " << i;
        EXPECT_LE(level, 300);
        EXPECT_GE(level, 5);
        if (i > 0)
            steepest = std::max(steepest, std::abs(level - eyes[i - 1].level / CELL));
    }
    EXPECT_EQ(eyes.front().level, CLEARANCE * CELL) << "flat ground far from the hill";
    EXPECT_EQ(eyes.back().level, CLEARANCE * CELL);
    // No climb can exceed 300 levels, and spreading it over GLIDE_FRAMES + 1 steps gives the
    // steepest change allowed between two frames. A level that merely followed the ground would
    // jump by 250 at the wall.
    EXPECT_LE(steepest, 300 / (GLIDE_FRAMES + 1)) << "a glide, not a jump";
    for (auto& row : scene.heightMap)
        row.fill(0);
}

// The ground ahead follows the heading: a wall 14 columns east of the eye
// lifts a flight looking east, not one looking west or along the rows.
TEST(FollowGround, LooksAlongTheHeading)
{
    for (auto& row : scene.heightMap)
        row.fill(0);
    for (int row = 1; row <= MAP_ROWS; ++row)
        mapHeight(scene, 270, row) = 200;
    constexpr int CELL = CAMERA_CELL;
    // Where the wall is in view the level is 200 + 10 = 210, otherwise 0 + 10 = 10. At 60 degrees
    // the view still reaches column 270; at 0 the wall lies too far to the side.
    for (const auto& [degrees, level] :
         {std::pair{90, 210}, std::pair{270, 10}, std::pair{0, 10}, std::pair{60, 210}}) {
        // Headings are in hundredths of a degree, so 90 becomes 9000. The eye stands a third of a
        // column past 256 to try a place between cells, and being the only one it has no
        // neighbours to glide towards.
        std::vector<EyePoint> eyes{{256 * CELL + CELL / 3, 256 * CELL, 50 * CELL, degrees * 100}};
        followGround(scene, eyes, 10);
        EXPECT_EQ(eyes[0].level, level * CELL) << degrees;
    }
    for (auto& row : scene.heightMap)
        row.fill(0);
}

TEST(FollowGround, TheLevelIsKeptWithinItsBounds)
{
    // Any ground plus 300 is above the highest eye: every frame flies at 300.
    const fs::path directory = freshDirectory();
    const auto scene = with(SEED, {"--mode", "quick"});
    // Rows 20 to 30 make eleven frames, f1 to f11.
    auto run =
        runRender(directory, with(scene, {"--fly-to", "256,30", "--follow-ground", "300", "-o", "f%d.png"}));
    ASSERT_EQ(run.status, 0) << run.err;
    writePath(directory / "path.txt", {{256, 20, 300}, {256, 25, 300}, {256, 30, 300}});
    // A folder of its own keeps the second set of f%d.png files from overwriting the first.
    fs::create_directory(directory / "at300");
    run = runRender(directory, with(scene, {"--path", "path.txt", "-o", "at300/f%d.png"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The path's rows 20, 25 and 30 are frames 1, 6 and 11 of the straight flight. Equal files
    // mean that following the ground ended up at level 300 there, as the path asks outright.
    for (const auto& [followed, fixed] :
         {std::pair{"f1.png", "at300/f1.png"}, std::pair{"f6.png", "at300/f2.png"},
          std::pair{"f11.png", "at300/f3.png"}})
        EXPECT_EQ(readBytes(directory / followed), readBytes(directory / fixed)) << followed;
}
