// quarvel-render end to end: its options and exit codes, failed writes that
// leave nothing, and for a table of scenes the picture it makes against the
// file quarvel-headless saves when the same settings go through the panel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "headless_run.h"
#include "picture/png_export.h"
#include "png_decode.h"
#include "render/render_palette.h"
#include "scene/random_source.h"

namespace fs = std::filesystem;

namespace {

// Run quarvel-render in `directory`; standard output goes to `stdoutPath`
// when one is given (e.g. /dev/full), else it is collected.
HeadlessRun runRender(const fs::path& directory, const std::vector<std::string>& arguments,
                      const std::string& stdoutPath = "")
{
    // Relative names such as "x.png" in the arguments land in `directory`, which is how the tests
    // can look there afterwards for what a run wrote or left behind.
    return runProgram(directory, QUARVEL_RENDER, arguments, stdoutPath);
}

// Files in the directory, the collected output excepted.
std::string realText(double value)
{
    // Without a precision, to_chars writes the shortest text that reads back as exactly the same
    // double, so 2.0 becomes "2" and a drawn grain survives the trip through the command line.
    // That text needs at most 24 characters for a double, so 32 are enough.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// ------------------------------------------------------------- the panel

struct Light {
    // On the tool's command line x and y run from -2 to 2 and the elevation from 1 to 3. The
    // counts of "+" keys in panelScript rely on these ranges of 5, 5 and 3 values.
    int x, y, elevation;
};

// One scene, as the tool takes it and as the panel sets it.
struct ToolScene {
    // Also becomes the name of the parameterized test, so it must be unique in the table and made
    // of letters, digits and underscores.
    const char* name;
    const char* clock;  // HH:MM:SS.CC: the seed and grain follow from it
    const char* mode;   // quick, polygon or full
    bool night;
    // Not read when `night` is set: both the key script and the tool's arguments then leave the
    // light out.
    Light light;  // by day
    // Values must be reachable by panel steps from the starting values in panelScript. The water
    // level moves by 10 modulo 256 from 90, so only even levels work. eyeX moves by 5 from 256 and
    // changes its remainder when it wraps, so 256, 5 and 507 can be reached but 258 cannot.
    int eyeX, eyeY, eyeLevel, jitter, waterLevel, prepareCount;
    bool interactiveGrain;
};

// Test names and failures show the scene by its name.
void PrintTo(const ToolScene& scene, std::ostream* out)
{
    *out << scene.name;
}

// Defaults that the panel starts from.
constexpr Light DEFAULT_LIGHT{1, -1, 1};

// clang-format off
const ToolScene SCENES[] = {
    // name, clock, mode, night, light, eyeX, eyeY, eyeLevel, jitter, waterLevel, prepareCount, interactiveGrain
    {"quick_day_unprepared", "00:00:00.00", "quick", false, {1, -1, 1}, 256, 20, 50, 2, 90, 0, false},
    {"polygon_day", "12:34:56.78", "polygon", false, {1, -1, 1}, 256, 20, 50, 2, 90, 1, false},
    {"full_night", "23:59:59.99", "full", true, {0, 1, 2}, 256, 20, 50, 2, 90, 1, false},
    {"full_low_light_twice", "10:20:30.40", "full", false, {-2, 1, 3}, 256, 20, 50, 2, 60, 2, false},
    {"quick_night_wrapped_eye", "07:08:09.10", "quick", true, {0, 1, 2}, 507, 5, 50, 2, 90, 1, false},
    {"polygon_night_eye_at_far_row", "01:02:03.04", "polygon", true, {0, 1, 2}, 5, 507, 50, 2, 90, 1, false},
    {"full_light_overhead", "13:45:30.25", "full", false, {0, 0, 2}, 256, 20, 300, 0, 90, 1, false},
    {"quick_steep_light", "22:11:00.99", "quick", false, {2, -2, 1}, 256, 500, 5, 15, 0, 3, false},
    {"full_interactive_grain", "05:06:07.08", "full", false, {1, -1, 1}, 6, 20, 50, 2, 90, 1, true},
    {"polygon_light_behind", "18:30:45.50", "polygon", false, {-1, 2, 2}, 261, 25, 80, 5, 100, 1, false},
};
// clang-format on

// The seed and grain the program draws at start-up from a clock reading.
struct Drawn {
    std::uint32_t seed;
    double grain;
};

// Packs the clock reading into one 32-bit state and draws from it in the program's order.
// "12:34:56.78" gives 56, 78, 12 and 34 from the high byte down, which is 0x384E0C22. The tool is
// then handed the results as --seed and --grain, while quarvel-headless gets the clock itself.
Drawn drawnFromClock(const std::string& clock)
{
    // The fields start at 0, 3, 6 and 9 because each has two digits and one separator. stoi reads
    // base 10, so "08" is 8 and not a bad octal number.
    const auto field = [&](int at) { return static_cast<std::uint32_t>(std::stoi(clock.substr(at, 2))); };
    const std::uint32_t hours = field(0), minutes = field(3), seconds = field(6), hundredths = field(9);
    std::uint32_t state = seconds << 24 | hundredths << 16 | hours << 8 | minutes;
    const std::uint32_t seed = randomInt(state, 65535);  // the seed first, then the grain
    // A real in [0, 1) becomes a grain from 0.5 up to, but not reaching, 3.5, the range that the
    // clock test below checks on the printed value.
    const double grain = randomReal(state) * 3.0 + 0.5;
    return {seed, grain};
}

// Keys that walk the panel's cursor (rows 2..20, wrapping) and edit rows.
struct PanelKeys {
    // Keys collected so far; the script is built as a whole before the program runs, so nothing
    // here can react to what the panel shows.
    std::string keys;
    // Where the panel's cursor will be once `keys` are played. Keys that move the cursor without
    // moveTo must be followed by setting this by hand, as after the light editor, or every later
    // move starts from the wrong row.
    int row = 2;

    // Takes the shorter way round the 19 rows. From row 2 to row 17 it is 15 down but only 4 up
    // (20, 19, 18, 17), so four UP keys are added.
    void moveTo(int target)
    {
        // The remainder of a negative number is negative in C++, so 19 is added and the remainder
        // taken again to get 0 to 18. A target equal to the current row gives 0 and no keys.
        const int down = ((target - row) % 19 + 19) % 19;
        keys += down <= 19 - down ? repeatKey(DOWN, down) : repeatKey(UP, 19 - down);
        row = target;
    }

    // Step a value with Enter (up) or Left (down) until it reaches `target`,
    // whichever way is shorter; `up` and `downStep` are the row's rules.
    template <typename Up, typename Down>
    void stepTo(int atRow, int value, int target, Up up, Down downStep)
    {
        moveTo(atRow);
        // Both directions are simulated with the row's own rules, since clamped or wrapped steps
        // make plain subtraction wrong. A direction that never meets the target, such as stepping
        // up from 50 towards 5 when values stop at 300, ends at the limit of 1000 and loses to the
        // other one.
        int ups = 0, downs = 0;
        for (int v = value; v != target && ups < 1000; v = up(v))
            ++ups;
        for (int v = value; v != target && downs < 1000; v = downStep(v))
            ++downs;
        // A scene value that neither direction can hit fails here with its row, instead of showing
        // up later as two differing pictures. The ASSERT macros return without a value, so this
        // function has to be void.
        ASSERT_TRUE(ups < 1000 || downs < 1000) << "row " << atRow << " cannot reach " << target;
        // Water 90 to 60 is 3 steps down against 125 up, so three LEFT keys are added. Equal
        // counts go to Enter, and with both at 0 no key is added.
        keys += ups <= downs ? repeatKey(ENTER, ups) : repeatKey(LEFT, downs);
    }
};

// The key script that sets the scene on the panel, creates the map, prepares
// it, renders, ends the hold on the picture and quits.
std::string panelScript(const ToolScene& scene)
{
    PanelKeys panel;
    if (scene.interactiveGrain) {
        panel.moveTo(3);
        panel.keys += ENTER;
    }
    // Adding 246 modulo 256 is the same as taking 10 away with wrap, and it keeps the operand from
    // going negative: 0 steps down to 246.
    panel.stepTo(
        4, 90, scene.waterLevel, [](int v) { return (v + 10) % 256; }, [](int v) { return (v + 246) % 256; });
    panel.moveTo(5);
    const std::string mode = scene.mode;
    // Each Enter advances the mode by one from quick, so polygon takes one and full two. Any other
    // text in the scene would count as full.
    panel.keys += repeatKey(ENTER, mode == "quick" ? 0 : mode == "polygon" ? 1 : 2);
    // This row and the next one stop at their ends instead of wrapping, so just one direction can
    // reach a changed value: level 300 takes 250 Enters, level 5 takes 45 Lefts.
    panel.stepTo(
        6, 50, scene.eyeLevel, [](int v) { return std::min(v + 1, 300); },
        [](int v) { return std::max(v - 1, 5); });
    panel.stepTo(
        7, 2, scene.jitter, [](int v) { return std::min(v + 1, 15); },
        [](int v) { return std::max(v - 1, 0); });
    if (scene.night) {
        panel.moveTo(8);
        panel.keys += ENTER;
    } else {
        // The light editor: Enter on row 9 puts its cursor on row 10; "+"
        // steps each value up with wrap; Esc leaves it on row 12.
        panel.moveTo(9);
        panel.keys += ENTER;
        // "+" only goes up, so the distance is taken modulo the 5 values, with 5 added to keep it
        // from being negative. For x = -2 from the default 1 that is (-2 - 1 + 5) % 5 = 2 presses:
        // 1, 2, then round to -2.
        panel.keys += std::string((scene.light.x - DEFAULT_LIGHT.x + 5) % 5, '+') + DOWN;
        panel.keys += std::string((scene.light.y - DEFAULT_LIGHT.y + 5) % 5, '+') + DOWN;
        panel.keys += std::string((scene.light.elevation - DEFAULT_LIGHT.elevation + 3) % 3, '+') + ESC;
        // The editor moved the cursor with its own keys, so the tracked row is brought back in
        // line before the next moveTo counts from it.
        panel.row = 12;
    }
    // The two directions visit different values. Going up, 506 wraps to 5; going down, 6 wraps to
    // 507. So eyeX 507 is reached only by 51 Lefts and eyeX 5 only by 51 Enters.
    panel.stepTo(
        14, 256, scene.eyeX, [](int v) { return v + 5 > 507 ? 5 : v + 5; },
        [](int v) { return v - 5 < 5 ? 507 : v - 5; });
    // Going up wraps after 500 here, not after 507, while going down still wraps to 507. From 20,
    // eyeY 507 takes four Lefts (15, 10, 5, 507) and eyeY 500 takes 96 Enters.
    panel.stepTo(
        15, 20, scene.eyeY, [](int v) { return v + 5 > 500 ? 5 : v + 5; },
        [](int v) { return v - 5 < 5 ? 507 : v - 5; });
    // The map is created after all settings are made and prepared before the render, so the
    // picture is made from the scene's values. A prepareCount of 0 adds no "P" and renders the map
    // as created.
    panel.moveTo(17);
    panel.keys += ENTER;
    panel.keys += std::string(scene.prepareCount, 'P');
    panel.moveTo(18);
    // Enter on row 18 renders, "X" ends the hold on the picture, and the two Esc leave the
    // program, which the comparison test expects to exit with 0.
    panel.keys += ENTER + "X" + ESC + ESC;
    return panel.keys;
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    // `arguments` is a copy, so shared lists such as FIXED_SCENE stay as they are and can be
    // extended afresh for each run.
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The same scene as panelScript sets, in the tool's options. A setting added to ToolScene has to
// go into both functions, or the two programs draw different scenes.
std::vector<std::string> toolArguments(const ToolScene& scene)
{
    const Drawn drawn = drawnFromClock(scene.clock);
    std::vector<std::string> arguments{
        "--seed",    std::to_string(drawn.seed),         "--water", std::to_string(scene.waterLevel),
        "--prepare", std::to_string(scene.prepareCount), "--mode",  scene.mode};
    // With the interactive method the grain follows the heights; a grain
    // given as well is refused.
    arguments =
        with(arguments, scene.interactiveGrain ? std::vector<std::string>{"--interactive-grain"}
                                               : std::vector<std::string>{"--grain", realText(drawn.grain)});
    // Exactly one of --night and --light is passed, since the tool refuses them together.
    if (scene.night) {
        arguments.push_back("--night");
    } else {
        arguments.push_back("--light");
        arguments.push_back(std::to_string(scene.light.x) + "," + std::to_string(scene.light.y) + "," +
                            std::to_string(scene.light.elevation));
    }
    // Each pair is deduced as a const char* and an int, so the four have one type and can stand in
    // a braced list.
    for (const auto& [option, value] :
         {std::pair{"--eye-x", scene.eyeX}, std::pair{"--eye-y", scene.eyeY},
          std::pair{"--eye-level", scene.eyeLevel}, std::pair{"--jitter", scene.jitter}}) {
        arguments.push_back(option);
        arguments.push_back(std::to_string(value));
    }
    return arguments;
}

// The render palette as a PNG should carry it.
std::vector<std::array<std::uint8_t, 3>> widenedRenderPalette()
{
    // The palette holds three components for each of 256 entries. They carry 6 significant bits,
    // as the sBIT check below expects, and are widened to the 8 bits that a PNG palette stores.
    const auto palette = buildRenderPalette(paletteKind);
    std::vector<std::array<std::uint8_t, 3>> entries;
    for (int i = 0; i < 256; ++i)
        entries.push_back({widenComponent(palette[3 * i]), widenComponent(palette[3 * i + 1]),
                           widenComponent(palette[3 * i + 2])});
    return entries;
}

// A scene with a fixed seed and grain for the output tests.
const std::vector<std::string> FIXED_SCENE{"--seed", "4242", "--grain", "2.0", "--mode", "polygon"};

}  // namespace

// -------------------------------------------------------------- options

TEST(RenderToolOptions, HelpAndVersionOnStandardOutput)
{
    const auto help = runRender(freshDirectory(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: quarvel-render", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const auto version = runRender(freshDirectory(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quarvel-render 1.1\n");
}

TEST(RenderToolOptions, BadOptionsAndValuesAreUsageErrors)
{
    // Several numbers lie just one step outside their range: 256 for water, 4 and 508 for the eye,
    // 301 for its level, 16 for jitter. Their neighbours inside are accepted in
    // EveryRangeIsOpenToItsEnds, so the two tests together pin each limit.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus", "-o", "x.png"},
        {"-x", "-o", "x.png"},
        {"--seed"},
        {"--seed", "4294967296", "-o", "x.png"},
        {"--seed", "-1", "-o", "x.png"},
        {"--seed", "12ab", "-o", "x.png"},
        {"--grain", "nan", "-o", "x.png"},
        {"--grain", "inf", "-o", "x.png"},
        {"--grain", "2.0x", "-o", "x.png"},
        {"--water", "256", "-o", "x.png"},
        {"--prepare", "-1", "-o", "x.png"},
        {"--mode", "slow", "-o", "x.png"},
        {"--light", "3,0,1", "-o", "x.png"},
        {"--light", "0,0,0", "-o", "x.png"},
        {"--light", "1,1", "-o", "x.png"},
        {"--light", "1,1,1,1", "-o", "x.png"},
        {"--night", "--light", "1,1,1", "-o", "x.png"},
        {"--eye-x", "4", "-o", "x.png"},
        {"--eye-y", "508", "-o", "x.png"},
        {"--eye-level", "301", "-o", "x.png"},
        {"--jitter", "16", "-o", "x.png"},
        {"-o", "x.bmp"},
        {"--aspect", "-o", "x.raw"},
        {"--seed", "1"},
        {"--heightmap-size", "513", "-o", "x.png"},
        {"--heightmap", "h.png", "--heightmap-size", "4098"},
        {"--heightmap", "h.png", "--heightmap-size", "63"},
        {"--heightmap", "h.png", "--heightmap-size", "16386", "--heightmap-detail"},
        {"--heightmap", "h.png", "--heightmap-size", "513", "--heightmap-detail"},
        {"--heightmap-detail", "--heightmap-size", "1025", "-o", "x.png"},
        {"--heightmap", "h.png", "--heightmap-size", "1025", "--tiles", "2x2"},
        {"--heightmap", "h.png", "--heightmap-size", "1025", "--tile", "1,1"},
        {"--heightmap", "h.png", "--heightmap-size", "1025", "--tiles", "0x0", "--tile", "0,0"},
        {"--heightmap", "h.png", "--heightmap-size", "1025", "--tiles", "65x65", "--tile", "0,0"},
        {"--heightmap", "h.png", "--heightmap-size", "1025", "--tiles", "2x2", "--tile", "1"},
        {"--heightmap", "h.png", "--heightmap-size", "1024", "--tiles", "2x2", "--tile", "1,1"},
        {"--fly-to", "300,40", "--tiles", "2x2", "--tile", "0,0", "-o", "film.gif"},
        {"--path", "p.txt", "--heightmap-detail", "-o", "film.gif"},
        {"-j", "2", "--heightmap", "h.png"},
        {"--heightmap", "h.png", "--heightmap-format", "tiff"},
        {"-o", "x.png", "--heightmap", "x.png"},
        {"--from-raw", "a.raw", "--seed", "1", "-o", "x.png"},
        {"--from-raw", "a.raw", "-o", "x.raw"},
        {"-o", "x.png", "stray"},
    };
    for (const auto& arguments : cases) {
        // A new directory for each case, so that a file left by one run cannot be blamed on the
        // next.
        const fs::path directory = freshDirectory();
        const auto run = runRender(directory, arguments);
        std::string shown;
        for (const auto& word : arguments)
            shown += word + " ";
        // Status 2 is for a command line that is refused; work that fails after a good command
        // line gives 1, as the write tests check.
        EXPECT_EQ(run.status, 2) << shown;
        // rfind with position 0 can match only at the start, so this tests for the prefix without
        // searching the whole text.
        EXPECT_EQ(run.err.rfind("quarvel-render: ", 0), 0u) << shown << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << run.err;
        EXPECT_TRUE(run.err.ends_with(". Try 'quarvel-render --help'\n")) << shown << run.err;
        EXPECT_TRUE(filesIn(directory).empty()) << shown;
    }
}

TEST(RenderToolOptions, EveryRangeIsOpenToItsEnds)
{
    // Besides the limits, the last two rows check how numbers are read: a leading plus sign, an
    // exponent, and leading zeros that do not turn the number octal.
    const std::vector<std::vector<std::string>> cases = {
        {"--seed", "4294967295", "--grain", "-100", "--water", "255", "--prepare", "255", "--light", "-2,2,3",
         "--eye-x", "507", "--eye-y", "507", "--eye-level", "300", "--jitter", "15"},
        {"--seed", "0", "--grain", "100", "--water", "0", "--prepare", "0", "--light", "2,-2,1", "--eye-x",
         "5", "--eye-y", "5", "--eye-level", "5", "--jitter", "0"},
        {"--seed", "+7", "--grain", "1e-3", "--night"},
        {"--seed", "007", "--interactive-grain", "--night"},
    };
    for (const auto& arguments : cases) {
        const fs::path directory = freshDirectory();
        // The upper-case extension is deliberate: the output format has to be recognised whatever
        // the case of the letters.
        const auto run = runRender(directory, with(arguments, {"--mode", "quick", "-o", "x.RAW"}));
        EXPECT_EQ(run.status, 0) << arguments[1] << run.err;
        EXPECT_EQ(fs::file_size(directory / "x.RAW"), static_cast<std::uintmax_t>(SCREEN_BYTES));
    }
}

// ------------------------------------------------------ failed writes

TEST(RenderToolWrites, StandardOutputOnAFullDeviceFails)
{
    // Every write to /dev/full fails with "no space left", so the tool must notice that its output
    // was lost, even if the error appears only when buffers are flushed.
    const auto run = runRender(freshDirectory(), with(FIXED_SCENE, {"-o", "-"}), "/dev/full");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
}

TEST(RenderToolWrites, MissingDirectoryFailsAndLeavesNothing)
{
    for (const char* output : {"missing/x.png", "missing/x.raw"}) {
        const fs::path directory = freshDirectory();
        const auto run = runRender(directory, with(FIXED_SCENE, {"-o", output}));
        EXPECT_EQ(run.status, 1) << output << run.err;
        EXPECT_TRUE(filesIn(directory).empty()) << output;
    }
    // The height map is an output of its own, without -o, so its failure is checked separately
    // from the picture's two formats.
    const fs::path directory = freshDirectory();
    const auto run = runRender(directory, with(FIXED_SCENE, {"--heightmap", "missing/h.png"}));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(filesIn(directory).empty());
}

TEST(RenderToolWrites, FromRawNeedsAWholePictureFile)
{
    const fs::path directory = freshDirectory();
    // One byte short of a picture is the closest wrong size below. The folder covers an input that
    // exists but cannot be read as a file, and none.raw one that does not exist.
    writeBytes(directory / "short.raw", std::vector<std::uint8_t>(SCREEN_BYTES - 1));
    fs::create_directory(directory / "folder.raw");
    for (const char* input : {"none.raw", "short.raw", "folder.raw"}) {
        const auto run = runRender(directory, {"--from-raw", input, "-o", "out.png"});
        EXPECT_EQ(run.status, 1) << input;
        EXPECT_EQ(run.err.rfind("quarvel-render: ", 0), 0u) << run.err;
        EXPECT_FALSE(fs::exists(directory / "out.png")) << input;
    }
}

TEST(RenderToolWrites, FromRawIndicesUnderTheRenderPalette)
{
    const fs::path directory = freshDirectory();
    std::vector<std::uint8_t> picture(SCREEN_BYTES);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 31 + i / 320);
    writeBytes(directory / "in.raw", picture);
    // Both rounds write the same out.png, so the second also needs the earlier file to be
    // replaced: the size check would fail on the 320 by 200 picture.
    for (const bool aspect : {false, true}) {
        std::vector<std::string> arguments{"--from-raw", "in.raw", "-o", "out.png"};
        if (aspect)
            arguments.push_back("--aspect");
        const auto run = runRender(directory, arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto png = decodePng(readBytes(directory / "out.png"));
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.palette, widenedRenderPalette());
        if (!aspect) {
            EXPECT_EQ(png.pixels, picture);
        } else {
            ASSERT_EQ(png.width, 1600u);
            ASSERT_EQ(png.height, 1200u);
            // Each source pixel becomes a block 5 wide and 6 high, 320 x 200 to 1600 x 1200. The
            // last output pixel therefore comes from the last source pixel, and column 5, row 6 is
            // the first one of source pixel (1, 1), index 320 + 1 = 321.
            EXPECT_EQ(png.pixels[1199 * 1600 + 1599], picture.back());
            EXPECT_EQ(png.pixels[6 * 1600 + 5], picture[321]);
        }
    }
}

// ----------------------------------------------------- scene outputs

TEST(RenderToolScene, PngHoldsThePictureFileUnderTheRenderPalette)
{
    const fs::path directory = freshDirectory();
    const auto raw = runRender(directory, with(FIXED_SCENE, {"-o", "scene.raw"}));
    ASSERT_EQ(raw.status, 0) << raw.err;
    const auto png = runRender(directory, with(FIXED_SCENE, {"-o", "scene.png"}));
    ASSERT_EQ(png.status, 0) << png.err;

    const auto picture = readBytes(directory / "scene.raw");
    ASSERT_EQ(picture.size(), static_cast<std::size_t>(SCREEN_BYTES));
    const auto decoded = decodePng(readBytes(directory / "scene.png"));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, 320u);
    EXPECT_EQ(decoded.height, 200u);
    EXPECT_EQ(decoded.pixels, picture);
    EXPECT_EQ(decoded.palette, widenedRenderPalette());
    // The stored components have 8 bits, but the sBIT chunk must say that only 6 of them carry
    // information.
    EXPECT_EQ(decoded.significantBits, (std::array<int, 3>{6, 6, 6}));
    // A time stamp would make the bytes differ from run to run, which TwoRunsGiveTheSameBytes
    // forbids.
    EXPECT_EQ(std::count(decoded.chunks.begin(), decoded.chunks.end(), "tIME"), 0);
    EXPECT_EQ(decoded.texts.at("Seed"), "4242");
    // The option was "2.0"; the text holds the shortest form of the value, not the words of the
    // command line. The water level is not given in FIXED_SCENE, so 90 is the tool's default.
    EXPECT_EQ(decoded.texts.at("Grain"), "2");
    EXPECT_EQ(decoded.texts.at("Water level"), "90");
}

TEST(RenderToolScene, TwoRunsGiveTheSameBytes)
{
    const fs::path directory = freshDirectory();
    for (const char* name : {"a.png", "b.png"})
        ASSERT_EQ(runRender(directory, with(FIXED_SCENE, {"-o", name, "--aspect"})).status, 0);
    const auto first = readBytes(directory / "a.png");
    // Two empty results would compare equal and prove nothing.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, readBytes(directory / "b.png"));
    // Standard output carries the same bytes as the file.
    const auto piped = runRender(directory, with(FIXED_SCENE, {"-o", "-", "--aspect"}));
    ASSERT_EQ(piped.status, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(piped.out.begin(), piped.out.end()), first);
}

// Without --seed and --grain the clock gives them, and the values printed
// make the picture again.
TEST(RenderToolScene, PrintedSeedAndGrainMakeThePictureAgain)
{
    const fs::path directory = freshDirectory();
    const auto first = runRender(directory, {"--mode", "quick", "-o", "clock.raw"});
    ASSERT_EQ(first.status, 0) << first.err;
    unsigned long seed = 0;
    // %63s stores up to 63 characters and a closing zero, which fills the 64 bytes at most. It
    // stops at white space, so the bracket that follows the grain is not taken in.
    char grain[64] = {};
    ASSERT_EQ(std::sscanf(first.err.c_str(), "quarvel-render: seed %lu, grain %63s", &seed, grain), 2)
        << first.err;
    EXPECT_LT(seed, 65535u);
    const double drawn = std::stod(grain);
    EXPECT_GE(drawn, 0.5);
    EXPECT_LT(drawn, 3.5);
    // The grain goes back as the printed text, not as the parsed `drawn`, so the test shows that
    // the printed digits alone are enough to repeat the picture.
    const auto again = runRender(
        directory, {"--mode", "quick", "--seed", std::to_string(seed), "--grain", grain, "-o", "again.raw"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readBytes(directory / "clock.raw"), readBytes(directory / "again.raw"));
}

// A seed given alone takes the grain the random source's first real makes
// from the seed as its state, so it repeats; the seed line shows it exactly,
// the Scene text records it, and given as --grain it makes the same bytes.
TEST(RenderToolScene, ASeedAloneTakesTheGrainOfTheSeed)
{
    const fs::path directory = freshDirectory();
    for (const std::uint32_t seed : {0u, 7u, 4294967295u}) {
        // The draw works on a copy, because the seed itself is still needed unchanged for the
        // options and messages below.
        std::uint32_t state = seed;
        const std::string grain = realText(randomReal(state) * 3.0 + 0.5);
        const std::string options = "--seed " + std::to_string(seed) + " --grain " + grain;
        const auto alone =
            runRender(directory, {"--seed", std::to_string(seed), "--mode", "quick", "-o", "a.png"});
        ASSERT_EQ(alone.status, 0) << alone.err;
        // The whole of standard error is compared, so an additional warning or a grain with fewer
        // digits fails too.
        EXPECT_EQ(alone.err, "quarvel-render: seed " + std::to_string(seed) + ", grain " + grain + " (" +
                                 options + ")\n");
        const auto decoded = decodePng(readBytes(directory / "a.png"));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.texts.at("Grain"), grain);
        EXPECT_EQ(decoded.texts.at("Scene").rfind(options + " ", 0), 0u) << decoded.texts.at("Scene");
        const auto given = runRender(
            directory, {"--seed", std::to_string(seed), "--grain", grain, "--mode", "quick", "-o", "b.png"});
        ASSERT_EQ(given.status, 0) << given.err;
        // Whole files are compared, texts included, so the PNG must not record whether the grain
        // was given or derived.
        EXPECT_EQ(readBytes(directory / "a.png"), readBytes(directory / "b.png")) << "seed " << seed;
    }
}

// The map the tool exports is the one the program holds after Create Map and
// "P": compared with quarvel-headless's map dump.
TEST(RenderToolScene, HeightMapEqualsTheProgramsMap)
{
    // Only the clock of this scene is used. The panel is left at its starting values and the tool
    // gets just seed and grain, so the test also holds the tool's defaults, one preparation among
    // them, to the panel's.
    const ToolScene& scene = SCENES[1];
    const fs::path directory = freshDirectory();
    PanelKeys panel;
    panel.moveTo(17);
    panel.keys += ENTER + "P";
    const auto program =
        runHeadless(directory, panel.keys, {"--clock", scene.clock, "--dump-map", "map.bin"});
    // The script ends after "P" without leaving the panel, and the run is expected to end with 3
    // instead of the 0 of a script that quits.
    ASSERT_EQ(program.status, 3) << program.err;
    const auto map = readBytes(directory / "map.bin");
    ASSERT_EQ(map.size(), HEIGHT_MAP_BYTES);

    const Drawn drawn = drawnFromClock(scene.clock);
    const std::vector<std::string> seedAndGrain{"--seed", std::to_string(drawn.seed), "--grain",
                                                realText(drawn.grain)};
    struct Export {
        const char* file;
        std::vector<std::string> options;
    };
    const Export exports[] = {
        {"h16.png", {}},
        {"h8.png", {"--heightmap-format", "png8"}},
        {"h.r16", {"--heightmap-format", "r16"}},
        {"h513.r16", {"--heightmap-format", "r16", "--heightmap-size", "513"}},
        {"flip.png", {"--flip-y"}},
    };
    for (const Export& e : exports) {
        auto arguments = with(seedAndGrain, {"--heightmap", e.file});
        arguments = with(arguments, e.options);
        const auto run = runRender(directory, arguments);
        ASSERT_EQ(run.status, 0) << e.file << run.err;
    }

    const auto h16 = decodePng(readBytes(directory / "h16.png"));
    ASSERT_TRUE(h16.ok);
    ASSERT_EQ(h16.width, 512u);
    EXPECT_EQ(h16.bitDepth, 16);
    EXPECT_EQ(h16.texts.at("Seed"), std::to_string(drawn.seed));
    const auto h8 = decodePng(readBytes(directory / "h8.png"));
    ASSERT_TRUE(h8.ok);
    EXPECT_EQ(h8.pixels, map);
    const auto flip = decodePng(readBytes(directory / "flip.png"));
    ASSERT_TRUE(flip.ok);
    const auto r16 = readBytes(directory / "h.r16");
    ASSERT_EQ(r16.size(), 512u * 512u * 2u);
    const auto r513 = readBytes(directory / "h513.r16");
    ASSERT_EQ(r513.size(), 513u * 513u * 2u);

    // Mismatches are counted and checked once at the end, since one EXPECT per sample could print
    // over a million failures.
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < 512; ++y)
        for (std::uint32_t x = 0; x < 512; ++x) {
            // Multiplying by 257 repeats the byte in both halves, so 0x12 becomes 0x1212 and the
            // full range 0 to 255 maps onto 0 to 65535 with both ends exact.
            const std::uint16_t want = static_cast<std::uint16_t>(map[y * 512 + x] * 257);
            const std::size_t at = y * 512 + x;
            wrong += sample16(h16, x, y) != want;
            // The flipped export holds row y at 511 - y, so row 0 of the map is its last row.
            wrong += sample16(flip, x, 511 - y) != want;
            // The r16 file has no header and stores the low byte first, two bytes for each sample.
            wrong += (r16[2 * at] | r16[2 * at + 1] << 8) != want;
            // Rows here are 513 samples long, so the start of row 1 is sample 513, not 512. The
            // first 512 rows and columns must equal the map unscaled; the additional last row and
            // column are not compared.
            const std::size_t at513 = y * 513 + x;
            wrong += (r513[2 * at513] | r513[2 * at513 + 1] << 8) != want;
        }
    EXPECT_EQ(wrong, 0u);
}

// ------------------------------------------- against the interactive program

class RenderToolMatchesProgram : public testing::TestWithParam<ToolScene> {};

TEST_P(RenderToolMatchesProgram, PictureIsTheSavedFile)
{
    const ToolScene& scene = GetParam();
    const fs::path directory = freshDirectory();
    const auto program = runHeadless(directory, panelScript(scene), {"--clock", scene.clock});
    // A script that lost its way on the panel would most likely not reach the final Esc keys, so
    // the exit status is checked before the saved picture is trusted as the reference.
    ASSERT_EQ(program.status, 0) << program.err;
    const auto saved = readBytes(directory / "QUARVEL.RAW");
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(SCREEN_BYTES));
    // A blank screen on both sides would prove nothing.
    EXPECT_GT(std::set<std::uint8_t>(saved.begin(), saved.end()).size(), 2u);

    const auto tool = runRender(directory, with(toolArguments(scene), {"-o", "tool.raw"}));
    ASSERT_EQ(tool.status, 0) << tool.err;
    const auto made = readBytes(directory / "tool.raw");
    ASSERT_EQ(made.size(), saved.size());
    std::size_t differing = 0;
    // Counting the differing bytes gives one number on failure, which tells a few stray pixels
    // from a wholly different picture, instead of a dump of both files.
    for (std::size_t i = 0; i < saved.size(); ++i)
        differing += saved[i] != made[i];
    EXPECT_EQ(differing, 0u) << "pixels differ from the program's picture";

    // The PNG comes from a run of its own and is compared with the program's file directly, so
    // both output formats are tied to the same reference.
    const auto png = runRender(directory, with(toolArguments(scene), {"-o", "tool.png"}));
    ASSERT_EQ(png.status, 0) << png.err;
    const auto decoded = decodePng(readBytes(directory / "tool.png"));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.pixels, saved);
    EXPECT_EQ(decoded.palette, widenedRenderPalette());
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderToolMatchesProgram, testing::ValuesIn(SCENES),
                         [](const testing::TestParamInfo<ToolScene>& info) {
                             // Without this function the tests would be numbered; with it a single
                             // scene can be picked by name in a test filter.
                             return std::string(info.param.name);
                         });
