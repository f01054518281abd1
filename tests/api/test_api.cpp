// test_api.cpp -- libquarvel through its C header, as a caller links it: the
// reference scenes' pictures equal the program's, and bad calls are errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "headless_run.h"
#include "png_decode.h"
#include "quarvel/quarvel.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The scene's screen through the API.
Bytes screenOf(quarvel_scene* scene)
{
    // The buffer has exactly the size the API asks for. A failed read is reported but still
    // returns the zeroed bytes, so the caller's comparison goes on.
    Bytes screen(QUARVEL_SCREEN_BYTES);
    EXPECT_EQ(quarvel_get_screen(scene, screen.data(), screen.size()), QUARVEL_OK);
    return screen;
}

// The seed and grain the program draws at start-up from a --clock of
// HH:MM:SS.CC: the state seconds << 24 | hundredths << 16 | hours << 8 |
// minutes, then one draw for the seed and one for the grain.
void defaultsFromClock(quarvel_scene* scene, const std::string& clock)
{
    // The two digits starting at a given place: in "12:34:56.78", 0 gives 12, 3 gives 34, 6 gives
    // 56 and 9 gives 78.
    const auto field = [&](int at) { return static_cast<std::uint32_t>(std::stoi(clock.substr(at, 2))); };
    // 12:34:56.78 packs to 0x384E0C22: 56 is 0x38, 78 is 0x4E, 12 is 0x0C and 34 is 0x22.
    std::uint32_t state = field(6) << 24 | field(9) << 16 | field(0) << 8 | field(3);
    // The unsigned product wraps at 32 bits, which the generator relies on. From 00:00:00.00 the
    // state goes 0, then 1, then 134775814.
    state = state * 134775813u + 1;
    // Only the upper 16 bits make the seed, and the remainder keeps it in 0..65534. State 1 gives
    // seed 0.
    const std::int64_t seed = (state >> 16) % 65535;
    state = state * 134775813u + 1;
    // The whole state over 2^32 is a fraction below 1, so the grain lies from 0.5 to just under
    // 3.5. State 134775814 gives about 0.594.
    const double grain = static_cast<double>(state) / 4294967296.0 * 3.0 + 0.5;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(quarvel_set(scene, QUARVEL_SEED, seed), QUARVEL_OK);
    ASSERT_EQ(quarvel_set_grain(scene, grain), QUARVEL_OK);
}

// One step of a reference scene as the API does it.
enum class Op { create, prepare, quick, polygon, full, night, water, render };
// The defaults let a step without an argument be written as {Op::create}. Only Op::render steps
// carry a picture name.
struct Step {
    Op op;
    int value = 0;             // the water level for Op::water
    const char* picture = "";  // the file the program saves this render as
};

// One scene told twice: keys drives the program and steps drives the API. A change to one needs
// the matching change in the other, or the pictures part.
struct ReferenceScene {
    const char* name;
    const char* clock;
    std::string keys;  // the program's key script
    std::vector<Step> steps;
};

// A count of zero gives an empty string, so the result can be joined into a script anywhere.
std::string times(const std::string& key, int count)
{
    return repeatKey(key, count);
}

// The five acceptance scenes: the keys the program is given, and the same
// scene through the API, render by render in the program's order, so that
// the noise of each picture continues the random sequence as it does there.
const std::vector<ReferenceScene>& referenceScenes()
{
    // Built on the first call, which comes while the tests are being registered, and then kept for
    // the life of the process. In the last scene the typed name LONGFILENAMEXYZ is expected on
    // disk as LONGFILE.RAW, its first eight letters.
    static const std::vector<ReferenceScene> scenes = {
        {"default_quick",
         "00:00:00.00",
         times(UP, 4) + ENTER + DOWN + ENTER + "X" + ESC + ESC,
         {{Op::create}, {Op::render, 0, "QUARVEL.RAW"}}},
        {"polygon_day",
         "12:34:56.78",
         times(DOWN, 3) + ENTER + times(UP, 7) + ENTER + "P" + DOWN + ENTER + "X" + ESC + ESC,
         {{Op::polygon}, {Op::create}, {Op::prepare}, {Op::render, 0, "QUARVEL.RAW"}}},
        {"full_night",
         "23:59:59.99",
         times(DOWN, 3) + ENTER + ENTER + times(DOWN, 3) + ENTER + times(DOWN, 9) + ENTER + "P" + DOWN +
             ENTER + "X" + ESC + ESC,
         {{Op::full}, {Op::night}, {Op::create}, {Op::prepare}, {Op::render, 0, "QUARVEL.RAW"}}},
        {"prepare_twice",
         "10:20:30.40",
         times(UP, 4) + ENTER + times(DOWN, 6) + times(LEFT, 3) + "P" + times(LEFT, 3) + "P" + DOWN + ENTER +
             ENTER + times(UP, 6) + ENTER + "X" + times(DOWN, 5) + times(ENTER, 23) + times(UP, 6) + ENTER +
             "P" + times(UP, 4) + ENTER + "WATER4" + ENTER + times(UP, 8) + ENTER + times(UP, 6) + ENTER +
             "X" + ESC + ESC,
         {{Op::create},
          {Op::water, 60},
          {Op::prepare},
          {Op::water, 30},
          {Op::prepare},
          {Op::full},
          {Op::render, 0, "QUARVEL.RAW"},
          {Op::water, 4},
          {Op::create},
          {Op::prepare},
          {Op::quick},
          {Op::render, 0, "WATER4.RAW"}}},
        {"filenames",
         "14:15:16.17",
         times(UP, 4) + ENTER + "P" + DOWN + ENTER + "X" + times(UP, 5) + ENTER + "second" + ENTER +
             times(UP, 8) + ENTER + ENTER + times(UP, 6) + ENTER + "X" + times(UP, 5) + ENTER +
             "LONGFILENAMEXYZ" + ENTER + times(UP, 8) + ENTER + ENTER + times(UP, 6) + ENTER + "X" + ESC +
             ESC,
         {{Op::create},
          {Op::prepare},
          {Op::render, 0, "QUARVEL.RAW"},
          {Op::full},
          {Op::render, 0, "second.RAW"},
          {Op::polygon},
          {Op::render, 0, "LONGFILE.RAW"}}},
    };
    return scenes;
}

// Holds no state of its own; each test gets its scene from GetParam.
class ReferenceScenes : public testing::TestWithParam<ReferenceScene> {};

// GoogleTest finds this by the argument's namespace, so it has to stay beside ReferenceScene.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const ReferenceScene& scene, std::ostream* out)
{
    *out << scene.name;
}

}  // namespace

// The program runs to its end first and leaves its pictures on disk; then the same steps go
// through the API, and each render is compared with the file of that name. The sorted lists of
// names are compared last.
TEST_P(ReferenceScenes, PicturesEqualTheProgramsFiles)
{
    const ReferenceScene& reference = GetParam();
    // A directory of its own, so that every .RAW file found at the end comes from this run.
    const fs::path directory = freshDirectory();
    const HeadlessRun run = runHeadless(directory, reference.keys, {"--clock", reference.clock});
    ASSERT_EQ(run.status, 0) << run.err;

    quarvel_scene* scene = nullptr;
    ASSERT_EQ(quarvel_scene_create(&scene), QUARVEL_OK);
    // Must come before the steps: the seed and grain have to be in place when Op::create makes the
    // map.
    defaultsFromClock(scene, reference.clock);
    std::vector<std::string> pictures;
    for (const Step& step : reference.steps) {
        // The steps build on each other's state, so a failed call ends the test at once instead of
        // making later comparisons meaningless.
        switch (step.op) {
            case Op::create:
                ASSERT_EQ(quarvel_create_map(scene), QUARVEL_OK);
                break;
            case Op::prepare:
                ASSERT_EQ(quarvel_prepare(scene), QUARVEL_OK);
                break;
            case Op::quick:
            case Op::polygon:
            case Op::full:
                // The three mode steps differ only in the value passed, so they share one call.
                ASSERT_EQ(quarvel_set(scene, QUARVEL_MODE,
                                      step.op == Op::quick     ? QUARVEL_MODE_QUICK
                                      : step.op == Op::polygon ? QUARVEL_MODE_POLYGON
                                                               : QUARVEL_MODE_FULL),
                          QUARVEL_OK);
                break;
            case Op::night:
                // As the panel's Day/Night row: night lights from straight above the row.
                ASSERT_EQ(quarvel_set(scene, QUARVEL_NIGHT, 1), QUARVEL_OK);
                ASSERT_EQ(quarvel_set(scene, QUARVEL_LIGHT_X, 0), QUARVEL_OK);
                ASSERT_EQ(quarvel_set(scene, QUARVEL_LIGHT_Y, 1), QUARVEL_OK);
                ASSERT_EQ(quarvel_set(scene, QUARVEL_LIGHT_ELEVATION, 2), QUARVEL_OK);
                break;
            case Op::water:
                // This sets the level alone; the heights wait for a prepare step. The
                // prepare_twice scene sets 60 and then 30, each followed by its own prepare.
                ASSERT_EQ(quarvel_set(scene, QUARVEL_WATER_LEVEL, step.value), QUARVEL_OK);
                break;
            case Op::render:
                ASSERT_EQ(quarvel_render(scene), QUARVEL_OK);
                // EXPECT rather than ASSERT, so one differing picture does not hide the result of
                // the later ones. Vector equality also catches a file of the wrong length.
                EXPECT_EQ(screenOf(scene), readBytes(directory / step.picture)) << step.picture;
                pictures.push_back(step.picture);
                break;
        }
    }
    EXPECT_EQ(quarvel_scene_free(scene), QUARVEL_OK);
    // filesIn returns sorted names, and vectors compare in order. The filenames scene renders
    // QUARVEL, second, LONGFILE, which sorts to LONGFILE, QUARVEL, second, as capitals come before
    // small letters.
    std::sort(pictures.begin(), pictures.end());
    std::vector<std::string> written;
    for (const std::string& file : filesIn(directory))
        if (file.ends_with(".RAW"))
            written.push_back(file);
    // Catches a picture the program saved for which the scene has no render step, which the loop
    // above cannot notice.
    EXPECT_EQ(written, pictures) << "every picture the program saved is compared";
}

// The scene's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Acceptance, ReferenceScenes, testing::ValuesIn(referenceScenes()),
                         [](const testing::TestParamInfo<ReferenceScene>& info) { return info.param.name; });

// Calls that cannot be done are errors with a message, never a crash.
TEST(ApiErrors, BadCallsAreErrorsWithAMessage)
{
    // Shared by the getters below. Only the quarvel_get_heights call with the full size is
    // expected to fill it; the others are refused.
    std::uint8_t buffer[QUARVEL_MAP_BYTES];
    std::int64_t value = 0;
    double grain = 0;
    // Each call here gets a null where its scene, or the place to put one, belongs, and must
    // answer with a status instead of reading through it.
    EXPECT_EQ(quarvel_scene_create(nullptr), QUARVEL_ERROR_NULL);
    EXPECT_EQ(quarvel_set(nullptr, QUARVEL_SEED, 1), QUARVEL_ERROR_NULL);
    EXPECT_EQ(quarvel_get(nullptr, QUARVEL_SEED, &value), QUARVEL_ERROR_NULL);
    EXPECT_EQ(quarvel_render(nullptr), QUARVEL_ERROR_NULL);
    EXPECT_EQ(quarvel_request_stop(nullptr), QUARVEL_ERROR_NULL);
    EXPECT_EQ(quarvel_get_screen(nullptr, buffer, sizeof buffer), QUARVEL_ERROR_NULL);
    EXPECT_EQ(quarvel_scene_free(nullptr), QUARVEL_ERROR_NULL);
    // With no scene to hold a message there is still text to show.
    EXPECT_STRNE(quarvel_error_message(nullptr), "");

    quarvel_scene* scene = nullptr;
    ASSERT_EQ(quarvel_scene_create(&scene), QUARVEL_OK);
    EXPECT_STREQ(quarvel_error_message(scene), "");
    // This test never creates a map, so both the render and the prepare below meet a scene without
    // one.
    EXPECT_EQ(quarvel_render(scene), QUARVEL_ERROR_NO_MAP) << "a render before a map";
    EXPECT_STRNE(quarvel_error_message(scene), "");
    EXPECT_EQ(quarvel_prepare(scene), QUARVEL_ERROR_NO_MAP);

    // Each setting just outside its range is refused and changes nothing;
    // its ends are taken.
    struct Case {
        // A setting and the two ends of its range, both of which are accepted.
        quarvel_setting setting;
        std::int64_t low;
        std::int64_t high;
    };
    const Case cases[] = {
        {QUARVEL_SEED, 0, 4294967295LL},
        {QUARVEL_WATER_LEVEL, 0, 255},
        {QUARVEL_MODE, 0, 2},
        {QUARVEL_NIGHT, 0, 1},
        {QUARVEL_LIGHT_X, -2, 2},
        {QUARVEL_LIGHT_Y, -2, 2},
        {QUARVEL_LIGHT_ELEVATION, 1, 3},
        {QUARVEL_EYE_X, 5, 507},
        {QUARVEL_EYE_Y, 5, 507},
        {QUARVEL_EYE_LEVEL, 5, 300},
        {QUARVEL_JITTER, 0, 15},
        {QUARVEL_INTERACTIVE_GRAIN, 0, 1},
        {QUARVEL_RANDOM_STATE, 0, 4294967295LL},
    };
    for (const Case& c : cases) {
        // The low end goes first and the high end last, so the scene holds c.high when the refused
        // values are tried.
        for (const std::int64_t good : {c.low, c.high}) {
            EXPECT_EQ(quarvel_set(scene, c.setting, good), QUARVEL_OK) << c.setting << " " << good;
            ASSERT_EQ(quarvel_get(scene, c.setting, &value), QUARVEL_OK);
            EXPECT_EQ(value, good) << c.setting;
        }
        // For the seed these are -1 and 4294967296. The second would turn into 0 if it were cut to
        // 32 bits before the range test.
        for (const std::int64_t bad : {c.low - 1, c.high + 1}) {
            EXPECT_EQ(quarvel_set(scene, c.setting, bad), QUARVEL_ERROR_RANGE) << c.setting << " " << bad;
            EXPECT_STRNE(quarvel_error_message(scene), "");
            ASSERT_EQ(quarvel_get(scene, c.setting, &value), QUARVEL_OK);
            // Read back after each refusal, so a value stored first and complained about
            // afterwards would show.
            EXPECT_EQ(value, c.high) << c.setting << ": a refused value changes nothing";
        }
    }
    // An unknown setting number is reported in the same way as a value out of range.
    EXPECT_EQ(quarvel_set(scene, 99, 0), QUARVEL_ERROR_RANGE);
    EXPECT_EQ(quarvel_get(scene, QUARVEL_SEED, nullptr), QUARVEL_ERROR_NULL);
    EXPECT_EQ(quarvel_set_grain(scene, 100.5), QUARVEL_ERROR_RANGE);
    // 0.0 / 0.0 is NaN, for which every ordered comparison is false; a test for "below the low end
    // or above the high end" would let it through.
    EXPECT_EQ(quarvel_set_grain(scene, 0.0 / 0.0), QUARVEL_ERROR_RANGE);
    // The low end of the grain is accepted, and -100 is exact in a double, so the value read back
    // can be compared with ==.
    EXPECT_EQ(quarvel_set_grain(scene, -100), QUARVEL_OK);
    EXPECT_EQ(quarvel_get_grain(scene, &grain), QUARVEL_OK);
    EXPECT_EQ(grain, -100);

    // Buffers one byte short, or none.
    EXPECT_EQ(quarvel_get_heights(scene, buffer, QUARVEL_MAP_BYTES - 1), QUARVEL_ERROR_BUFFER);
    EXPECT_EQ(quarvel_get_screen(scene, buffer, QUARVEL_SCREEN_BYTES - 1), QUARVEL_ERROR_BUFFER);
    EXPECT_EQ(quarvel_get_palette(scene, buffer, QUARVEL_PALETTE_BYTES - 1), QUARVEL_ERROR_BUFFER);
    // The size is right here, so the null pointer is the only thing to complain about.
    EXPECT_EQ(quarvel_get_screen(scene, nullptr, QUARVEL_SCREEN_BYTES), QUARVEL_ERROR_NULL);
    // Heights can be read although no map was made; only rendering and preparing asked for one
    // above.
    EXPECT_EQ(quarvel_get_heights(scene, buffer, QUARVEL_MAP_BYTES), QUARVEL_OK);
    EXPECT_STREQ(quarvel_error_message(scene), "") << "a success clears the message";

    // Files that cannot be, and formats and sides that are not.
    const fs::path directory = freshDirectory();
    // The directory is new and empty, so the file cannot exist.
    EXPECT_EQ(quarvel_load_picture(scene, (directory / "none.raw").c_str()), QUARVEL_ERROR_FILE);
    // One byte short of a picture is refused; ApiFiles shows that one byte too many is accepted.
    writeBytes(directory / "short.raw", Bytes(QUARVEL_SCREEN_BYTES - 1, 7));
    EXPECT_EQ(quarvel_load_picture(scene, (directory / "short.raw").c_str()), QUARVEL_ERROR_FILE);
    // The missing folders in the path are not created for the caller.
    EXPECT_EQ(quarvel_save_picture(scene, (directory / "no/such/folder.raw").c_str()), QUARVEL_ERROR_FILE);
    // 63 is one below the smallest side, while the format is valid. The next call turns this
    // round: format 9 is unknown and side 512 is fine.
    EXPECT_EQ(quarvel_write_height_map(scene, (directory / "h.png").c_str(), QUARVEL_HEIGHT_PNG16, 63),
              QUARVEL_ERROR_RANGE);
    EXPECT_EQ(quarvel_write_height_map(scene, (directory / "h.png").c_str(), 9, 512), QUARVEL_ERROR_RANGE);
    // A refused export leaves no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(directory / "h.png"));
    EXPECT_EQ(quarvel_scene_free(scene), QUARVEL_OK);
}

// The view takes quarvel-render's ranges, each end included; a value just
// outside (or NaN) is refused whole and changes no part. quarvel_set of an
// eye's part puts it on the whole cell and keeps the heading.
TEST(ApiView, RangesAndRounding)
{
    quarvel_scene* scene = nullptr;
    ASSERT_EQ(quarvel_scene_create(&scene), QUARVEL_OK);
    // Returns x, y, level and heading together, so that one comparison covers the whole view. It
    // uses EXPECT because ASSERT cannot be used in a function that returns a value.
    const auto view = [&] {
        std::vector<double> parts(4);
        EXPECT_EQ(quarvel_get_view(scene, &parts[0], &parts[1], &parts[2], &parts[3]), QUARVEL_OK);
        return parts;
    };
    EXPECT_EQ(view(), (std::vector<double>{256, 20, 50, 0})) << "the defaults";
    const double nan = 0.0 / 0.0;
    struct Case {
        double x, y, level, heading;
        quarvel_status status;
    };
    // The first two rows take all the low ends and all the high ends together; each later row
    // breaks one part only. 4.999 and 507.001 would round to 5 and 507 in steps of 1/256, so the
    // range has to be tested before the rounding.
    const Case cases[] = {
        {5, 5, 5, -1e6, QUARVEL_OK},
        {507, 507, 300, 1e6, QUARVEL_OK},
        {4.999, 20, 50, 0, QUARVEL_ERROR_RANGE},
        {256, 507.001, 50, 0, QUARVEL_ERROR_RANGE},
        {256, 20, 300.5, 0, QUARVEL_ERROR_RANGE},
        {256, 20, 4, 0, QUARVEL_ERROR_RANGE},
        {256, 20, 50, -1e6 - 0.01, QUARVEL_ERROR_RANGE},
        {nan, 20, 50, 0, QUARVEL_ERROR_RANGE},
        {256, 20, 50, nan, QUARVEL_ERROR_RANGE},
    };
    for (const Case& c : cases) {
        // Every case starts from this view, which shares no part with the refused rows, so even
        // one part written before the refusal would be seen. Its parts are exact in 1/256 and 0.01
        // steps and come back unrounded.
        ASSERT_EQ(quarvel_set_view(scene, 100.5, 30.25, 60.75, 30), QUARVEL_OK);
        EXPECT_EQ(quarvel_set_view(scene, c.x, c.y, c.level, c.heading), c.status)
            << c.x << " " << c.y << " " << c.level << " " << c.heading;
        if (c.status == QUARVEL_OK) {
            EXPECT_EQ(view(), (std::vector<double>{c.x, c.y, c.level, c.heading}));
        } else {
            EXPECT_STRNE(quarvel_error_message(scene), "");
            EXPECT_EQ(view(), (std::vector<double>{100.5, 30.25, 60.75, 30}))
                << "a refused view changes nothing";
        }
    }
    // To the nearest 1/256 and 0.01 degree, halves up; the settings read the
    // nearest whole cell.
    ASSERT_EQ(quarvel_set_view(scene, 100.5 + 1.0 / 1024, 7.4, 8.0 + 3.0 / 512, 12.345), QUARVEL_OK);
    const std::vector<double> rounded = view();
    // Multiples of 1/256 are exact in a double, so these comparisons need no tolerance.
    EXPECT_EQ(rounded[0], 100.5);
    EXPECT_EQ(rounded[1], 7.3984375);  // 1894 / 256
    EXPECT_EQ(rounded[2], 8.0 + 2.0 / 256);
    EXPECT_EQ(rounded[3], 12.35);
    std::int64_t value = 0;
    ASSERT_EQ(quarvel_get(scene, QUARVEL_EYE_X, &value), QUARVEL_OK);
    // The view holds 100.5, and a half goes up.
    EXPECT_EQ(value, 101);
    // Replaces the fractional y with a whole 40. The fractions in x and the level must survive, as
    // well as the heading.
    ASSERT_EQ(quarvel_set(scene, QUARVEL_EYE_Y, 40), QUARVEL_OK);
    EXPECT_EQ(view(), (std::vector<double>{100.5, 40, 8.0 + 2.0 / 256, 12.35})) << "the heading is kept";
    EXPECT_EQ(quarvel_set_view(nullptr, 256, 20, 50, 0), QUARVEL_ERROR_NULL);
    // Each output pointer may be null, so a caller can ask for just the parts it wants.
    EXPECT_EQ(quarvel_get_view(scene, nullptr, nullptr, nullptr, nullptr), QUARVEL_OK);
    EXPECT_EQ(quarvel_scene_free(scene), QUARVEL_OK);
}

// A picture saved and loaded again is the same bytes, shown under the render
// palette; the PNG and height map writers write files.
TEST(ApiFiles, PictureRoundTripAndExports)
{
    quarvel_scene* scene = nullptr;
    ASSERT_EQ(quarvel_scene_create(&scene), QUARVEL_OK);
    ASSERT_EQ(quarvel_create_map(scene), QUARVEL_OK);
    ASSERT_EQ(quarvel_render(scene), QUARVEL_OK);
    // Taken before any file is touched, as the bytes that both the saved file and the loaded
    // screen must match.
    const Bytes picture = screenOf(scene);
    const fs::path directory = freshDirectory();
    ASSERT_EQ(quarvel_save_picture(scene, (directory / "a.raw").c_str()), QUARVEL_OK);
    EXPECT_EQ(readBytes(directory / "a.raw"), picture);
    Bytes longer = picture;
    longer.push_back(9);  // a longer file's first 64,000 bytes are the picture
    writeBytes(directory / "b.raw", longer);
    // A second scene with no map and no render, so what it shows can only have come from the file.
    quarvel_scene* other = nullptr;
    ASSERT_EQ(quarvel_scene_create(&other), QUARVEL_OK);
    ASSERT_EQ(quarvel_load_picture(other, (directory / "b.raw").c_str()), QUARVEL_OK);
    EXPECT_EQ(screenOf(other), picture);
    // Three bytes for each colour index, so index 32 starts at byte 96. The other scene never
    // rendered, yet must have the same palette after loading.
    Bytes palette(QUARVEL_PALETTE_BYTES), otherPalette(QUARVEL_PALETTE_BYTES);
    ASSERT_EQ(quarvel_get_palette(scene, palette.data(), palette.size()), QUARVEL_OK);
    ASSERT_EQ(quarvel_get_palette(other, otherPalette.data(), otherPalette.size()), QUARVEL_OK);
    EXPECT_EQ(palette, otherPalette);
    // Index 32, the brightest blue: 6-bit (0, 16, 40) widened to 8 bits.
    EXPECT_EQ((Bytes{palette.begin() + 96, palette.begin() + 99}), (Bytes{0, 65, 162}));

    // The raw format has no header: two bytes for each of 513 x 513 samples, 526338 bytes in all.
    ASSERT_EQ(quarvel_write_height_map(scene, (directory / "h.r16").c_str(), QUARVEL_HEIGHT_R16, 513),
              QUARVEL_OK);
    EXPECT_EQ(readBytes(directory / "h.r16").size(), std::size_t{513 * 513 * 2});
    const std::pair<quarvel_height_format, const char*> formats[] = {{QUARVEL_HEIGHT_PNG16, "h16.png"},
                                                                     {QUARVEL_HEIGHT_PNG8, "h8.png"},
                                                                     {QUARVEL_HEIGHT_TIFF, "h.tif"},
                                                                     {QUARVEL_HEIGHT_EXR, "h.exr"}};
    // Only the status and a minimum size are checked here; the samples inside a PNG are compared
    // in ApiDetail.
    for (const auto& [format, name] : formats) {
        const fs::path file = directory / name;
        EXPECT_EQ(quarvel_write_height_map(scene, file.c_str(), format, 100), QUARVEL_OK) << format;
        EXPECT_GT(readBytes(file).size(), 100u) << format;
    }
    EXPECT_EQ(quarvel_write_png(scene, (directory / "p.png").c_str(), 1), QUARVEL_OK);
    EXPECT_GT(readBytes(directory / "p.png").size(), 1000u);
    EXPECT_EQ(quarvel_scene_free(other), QUARVEL_OK);
    EXPECT_EQ(quarvel_scene_free(scene), QUARVEL_OK);
}

// Height maps with detail below the grid and tiles: the API's samples and
// files equal quarvel-render's for the same options.
struct DetailCase {
    // Also the test's name, so letters and digits only.
    const char* name;
    int side;
    bool normalize;
    int tiles;  // 0: the whole map
    int tileX;
    int tileY;
    // Must say the same as the fields above. The test passes these to the tool and the fields to
    // the API, and expects equal bytes.
    std::vector<std::string> options;  // quarvel-render's for the same map
};

void PrintTo(const DetailCase& c, std::ostream* out)
{
    *out << c.name;
}

// Holds no state; the case comes from GetParam.
class ApiDetail : public ::testing::TestWithParam<DetailCase> {};

// The tool writes its height map first. The API then repeats the same scene, and its samples, raw
// file and decoded PNG are each held against that result.
TEST_P(ApiDetail, SamplesAndFilesEqualTheToolsFiles)
{
    const DetailCase& c = GetParam();
    const fs::path directory = freshDirectory();
    // Each value here has its twin in the API calls below: seed, grain, water level and the two
    // prepares.
    std::vector<std::string> arguments{"--seed", "1994",      "--grain", "1.75",        "--water",
                                       "60",     "--prepare", "2",       "--heightmap", "tool.r16"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // The program runs inside the directory, so the relative name tool.r16 ends up there.
    const HeadlessRun run = runProgram(directory, QUARVEL_RENDER, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes expected = readBytes(directory / "tool.r16");

    quarvel_scene* scene = nullptr;
    ASSERT_EQ(quarvel_scene_create(&scene), QUARVEL_OK);
    ASSERT_EQ(quarvel_set(scene, QUARVEL_SEED, 1994), QUARVEL_OK);
    ASSERT_EQ(quarvel_set_grain(scene, 1.75), QUARVEL_OK);
    ASSERT_EQ(quarvel_set(scene, QUARVEL_WATER_LEVEL, 60), QUARVEL_OK);
    ASSERT_EQ(quarvel_create_map(scene), QUARVEL_OK);
    // The detail keeps the seed the map was made with.
    ASSERT_EQ(quarvel_set(scene, QUARVEL_SEED, 5), QUARVEL_OK);
    // Two calls for the tool's --prepare 2.
    ASSERT_EQ(quarvel_prepare(scene), QUARVEL_OK);
    ASSERT_EQ(quarvel_prepare(scene), QUARVEL_OK);

    quarvel_height_options options;
    // Has to come before the fields are set, as it fills in the defaults for those this test
    // leaves alone.
    ASSERT_EQ(quarvel_height_options_init(&options, sizeof options), QUARVEL_OK);
    options.side = c.side;
    options.normalize = c.normalize;
    options.detail = 1;
    options.tile_columns = options.tile_rows = c.tiles;
    options.tile_x = c.tileX;
    options.tile_y = c.tileY;
    // The tool is given no -j option, so equal bytes also show that splitting the work over three
    // threads leaves the samples alone.
    options.threads = 3;
    // Neighbouring tiles share their edge samples, hence the one added. Side 1025 in 2 tiles gives
    // 1024 / 2 + 1 = 513, and side 1023 gives 512.
    const std::size_t written = c.tiles == 0 ? c.side : (c.side - 1) / c.tiles + 1;
    // Checks the tool's file against the computed side first, so a wrong tile size fails here and
    // not as a long byte difference.
    ASSERT_EQ(expected.size(), written * written * 2);

    std::vector<std::uint16_t> words(written * written);
    // The capacity is counted in 16-bit words, not bytes, and one too few is refused.
    ASSERT_EQ(quarvel_get_height_samples(scene, &options, words.data(), words.size() - 1),
              QUARVEL_ERROR_BUFFER);
    ASSERT_EQ(quarvel_get_height_samples(scene, &options, words.data(), words.size()), QUARVEL_OK)
        << quarvel_error_message(scene);
    Bytes fromWords;
    // Splits each word low byte first, the order of the .r16 file, whatever the host's own order:
    // 0x1234 becomes 34 12.
    for (const std::uint16_t word : words) {
        fromWords.push_back(static_cast<std::uint8_t>(word & 0xFF));
        fromWords.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    EXPECT_EQ(fromWords, expected) << "samples";

    ASSERT_EQ(
        quarvel_write_height_map_ex(scene, (directory / "api.r16").c_str(), QUARVEL_HEIGHT_R16, &options),
        QUARVEL_OK);
    EXPECT_EQ(readBytes(directory / "api.r16"), expected) << "r16 file";
    ASSERT_EQ(
        quarvel_write_height_map_ex(scene, (directory / "api.png").c_str(), QUARVEL_HEIGHT_PNG16, &options),
        QUARVEL_OK);
    // The PNG is decoded and compared by sample, since its compressed bytes need not match
    // anything.
    const DecodedPng png = decodePng(readBytes(directory / "api.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, written);
    // Differences are counted and reported once; a check for each sample could print over a
    // million failures at side 1025.
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < written; ++y)
        for (std::uint32_t x = 0; x < written; ++x)
            differing += sample16(png, x, y) != words[y * written + x];
    EXPECT_EQ(differing, 0u) << "PNG samples";
    // TIFF and EXR are not decoded here; a file of some size is all that is asked.
    for (const auto& [format, name] :
         {std::pair{QUARVEL_HEIGHT_TIFF, "api.tif"}, {QUARVEL_HEIGHT_EXR, "api.exr"}}) {
        EXPECT_EQ(quarvel_write_height_map_ex(scene, (directory / name).c_str(), format, &options),
                  QUARVEL_OK);
        EXPECT_GT(readBytes(directory / name).size(), 1000u) << name;
    }
    EXPECT_EQ(quarvel_scene_free(scene), QUARVEL_OK);
}

// Two whole maps and two tiles. The tiles are 1,0 and 0,1, so a mix-up of column and row would
// pick the wrong one and fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiDetail,
    ::testing::Values(
        DetailCase{"Level1023", 1023, false, 0, 0, 0, {"--heightmap-size", "1023", "--heightmap-detail"}},
        DetailCase{"Engine1025", 1025, false, 0, 0, 0, {"--heightmap-size", "1025", "--heightmap-detail"}},
        DetailCase{"Tile1025",
                   1025,
                   false,
                   2,
                   1,
                   0,
                   {"--heightmap-size", "1025", "--heightmap-detail", "--tiles", "2x2", "--tile", "1,0"}},
        DetailCase{"Normalized1023TileOf2",
                   1023,
                   true,
                   2,
                   0,
                   1,
                   {"--heightmap-size", "1023", "--heightmap-detail", "--normalize", "--tiles", "2x2",
                    "--tile", "0,1"}}),
    [](const ::testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

// Bad height map options are errors with quarvel-render's messages, and
// nothing is written.
TEST(ApiDetailErrors, BadOptionsSayWhatQuarvelRenderSays)
{
    quarvel_scene* scene = nullptr;
    ASSERT_EQ(quarvel_scene_create(&scene), QUARVEL_OK);
    quarvel_height_options options;
    ASSERT_EQ(quarvel_height_options_init(&options, sizeof options), QUARVEL_OK);
    std::uint16_t word = 0;
    // There is no map yet either, but the short buffer is what gets reported: the buffer is
    // checked before the map.
    EXPECT_EQ(quarvel_get_height_samples(scene, &options, &word, 1), QUARVEL_ERROR_BUFFER);
    // Large enough for the default options, so the next call gets past the buffer check and
    // reports the missing map.
    std::vector<std::uint16_t> words(512 * 512);
    EXPECT_EQ(quarvel_get_height_samples(scene, &options, words.data(), words.size()), QUARVEL_ERROR_NO_MAP);
    EXPECT_EQ(quarvel_get_height_samples(scene, nullptr, words.data(), words.size()), QUARVEL_ERROR_NULL);
    ASSERT_EQ(quarvel_create_map(scene), QUARVEL_OK);

    struct Case {
        int side, detail, columns, rows, x, y, threads;
        const char* message;
    };
    // Each row has a fault of its own. 2x4 fails though both numbers divide 1024, because columns
    // and rows must be equal; 4x4 fails because 1022 / 4 is not whole; tile 2,0 lies just past the
    // last of two columns.
    const Case cases[] = {
        {63, 0, 0, 0, 0, 0, 0, "--heightmap-size wants a whole number 64..16385, not '63'"},
        {16386, 1, 0, 0, 0, 0, 0, "--heightmap-size wants a whole number 64..16385, not '16386'"},
        {4098, 0, 0, 0, 0, 0, 0, "--heightmap-size above 4097 needs --heightmap-detail"},
        {513, 1, 0, 0, 0, 0, 0,
         "--heightmap-detail wants --heightmap-size 514..16385 (512 and 513 are the map's own grid)"},
        {1025, 1, 65, 65, 0, 0, 0, "--tiles wants CxR, columns and rows 1..64, not '65x65'"},
        {1025, 1, 2, 2, -1, 0, 0, "--tile wants X,Y, 0-based, not '-1,0'"},
        {1025, 1, 2, 4, 0, 0, 0,
         "--tiles wants as many columns as rows, dividing the size less one (1024) evenly, not 2x4"},
        {1023, 1, 4, 4, 0, 0, 0,
         "--tiles wants as many columns as rows, dividing the size less one (1022) evenly, not 4x4"},
        {1025, 1, 2, 2, 2, 0, 0, "--tile 2,0 is not one of --tiles 2x2 (0-based)"},
        {1025, 1, 0, 0, 0, 0, 257, "-j wants a whole number 1..256, not '257'"},
    };
    const fs::path directory = freshDirectory();
    for (const Case& c : cases) {
        // Every field the table covers is written each time, so nothing is left over from the row
        // before.
        options.side = c.side;
        options.detail = c.detail;
        options.tile_columns = c.columns;
        options.tile_rows = c.rows;
        options.tile_x = c.x;
        options.tile_y = c.y;
        options.threads = c.threads;
        // Most rows ask for more samples than the buffer holds, yet a range error is expected: the
        // options are judged before the buffer.
        EXPECT_EQ(quarvel_get_height_samples(scene, &options, words.data(), words.size()),
                  QUARVEL_ERROR_RANGE)
            << c.message;
        // The text is compared in full, so rewording a message in the library means changing this
        // table too.
        EXPECT_STREQ(quarvel_error_message(scene), c.message);
        // The file writer must refuse the same options with the same words as the call that fills
        // a buffer.
        EXPECT_EQ(
            quarvel_write_height_map_ex(scene, (directory / "h.r16").c_str(), QUARVEL_HEIGHT_R16, &options),
            QUARVEL_ERROR_RANGE);
        EXPECT_STREQ(quarvel_error_message(scene), c.message);
    }
    // Checked once after the loop, as all rows use the same file name.
    EXPECT_FALSE(fs::exists(directory / "h.r16"));
    // A caller built before a field existed gets its default: here, no threads field.
    ASSERT_EQ(quarvel_height_options_init(&options, sizeof options), QUARVEL_OK);
    // Outside 1..256, so the call below would fail if this field were read.
    options.threads = 999;
    // The struct now claims to end where threads begins, and a field past the stated size must be
    // taken as absent.
    options.size = offsetof(quarvel_height_options, threads);
    EXPECT_EQ(quarvel_get_height_samples(scene, &options, words.data(), words.size()), QUARVEL_OK)
        << quarvel_error_message(scene);
    EXPECT_EQ(quarvel_scene_free(scene), QUARVEL_OK);
}

// While one thread renders, a call from another finds the scene busy and
// changes nothing; the stop request it may send ends the render early.
TEST(ApiThreads, AScenesSecondThreadIsToldBusyAndMayStopIt)
{
    quarvel_scene* scene = nullptr;
    ASSERT_EQ(quarvel_scene_create(&scene), QUARVEL_OK);
    ASSERT_EQ(quarvel_set(scene, QUARVEL_MODE, QUARVEL_MODE_FULL), QUARVEL_OK);
    ASSERT_EQ(quarvel_create_map(scene), QUARVEL_OK);
    // Written by the renderer and read by this thread without a lock, so it has to be atomic.
    std::atomic<bool> rendering{true};
    // A plain variable will do: only the renderer writes it, and this thread reads it after the
    // join.
    quarvel_status rendered = QUARVEL_OK;
    std::thread renderer([&] {
        // The probes below may hold the scene for a moment: then the render
        // is the one told busy, and tries again.
        do
            rendered = quarvel_render(scene);
        while (rendered == QUARVEL_ERROR_BUSY);
        // Set once the render has ended for whatever reason, so the polling loop below cannot run
        // for ever.
        rendering = false;
    });
    bool busySeen = false;
    std::int64_t value = 0;
    // Asks for a harmless value until the answer is busy, which proves that the render holds the
    // scene at that moment.
    while (rendering && !busySeen) {
        busySeen = quarvel_get(scene, QUARVEL_EYE_X, &value) == QUARVEL_ERROR_BUSY;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The status is kept and not asserted, because the render might end between the last probe and
    // this call.
    const quarvel_status refused = quarvel_set(scene, QUARVEL_EYE_X, 100);
    // Unlike the other calls, this one must succeed while another thread holds the scene.
    ASSERT_EQ(quarvel_request_stop(scene), QUARVEL_OK);
    // Comes before busySeen is asserted: a failed ASSERT returns, and destroying a thread that was
    // not joined ends the whole process.
    renderer.join();
    ASSERT_TRUE(busySeen) << "the render ended before a second call came";
    EXPECT_EQ(rendered, QUARVEL_ERROR_STOPPED);
    ASSERT_EQ(quarvel_get(scene, QUARVEL_EYE_X, &value), QUARVEL_OK);
    // Had the call been accepted, 100 would be right; only after a refusal must the default 256
    // still be there.
    if (refused == QUARVEL_ERROR_BUSY) {
        EXPECT_EQ(value, 256) << "the refused call changed nothing";
    }
    // A stop request left standing would end this second render too.
    EXPECT_EQ(quarvel_render(scene), QUARVEL_OK) << "the request was spent by the render it stopped";
    EXPECT_EQ(quarvel_scene_free(scene), QUARVEL_OK);
}
