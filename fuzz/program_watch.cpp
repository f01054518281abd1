// program_watch.cpp -- the lockstep watcher shared by the key soak and the menu fuzz target.
#include "program_watch.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "../tests/test_scene.h"
#include "fuzz_support.h"
#include "picture/picture_file.h"
#include "platform/font.h"
#include "platform/platform.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "shell/quarvel.h"

namespace {

constexpr std::uint8_t MARK = 175;
constexpr int MENU_MARK_COLUMN = 17;
constexpr int LIGHT_MARK_COLUMN = 19;

// Whether text cell (column, row) shows `code` as writeChar draws it.
bool cellShows(Scene& scene, int column, int row, std::uint8_t code)
{
    const Glyph& glyph = glyphFor(code);
    for (int y = 0; y < 8; ++y) {
        const std::uint8_t* pixel = &scene.screen[((row - 1) * 8 + y) * SCREEN_WIDTH + (column - 1) * 8];
        for (int x = 0; x < 8; ++x)
            if (pixel[x] != ((glyph[y] >> (7 - x) & 1) != 0 ? TEXT_COLOUR : 0))
                return false;
    }
    return true;
}

// The file that holds the picture of the current fileName (or would hold
// it: a save creates fileName + ".RAW" when nothing matches) and the
// identity of its contents: a save renames a new file over it, so its inode
// or its times change with every save; all zero while there is none.
using Stamp = std::array<std::int64_t, 5>;

std::pair<std::string, Stamp> currentPicture(Scene& scene)
{
    const std::string wanted = scene.settings.fileName + std::string{PICTURE_EXTENSION};
    std::string found;
    if (!findPicture(wanted, found))
        return {wanted, {}};
    struct stat status {};
    if (lstat(found.c_str(), &status) != 0)
        return {found, {}};
    return {found,
            {static_cast<std::int64_t>(status.st_ino), status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
             status.st_ctim.tv_sec, status.st_ctim.tv_nsec}};
}

bool fileHoldsScreen(Scene& scene, const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return bytes.size() == scene.screen.size() &&
           std::equal(bytes.begin(), bytes.end(), scene.screen.begin());
}

}  // namespace

const char* settingOutOfRange(Scene& scene)
{
    const SceneSettingsRecord& s = scene.settings;
    struct Check {
        bool holds;
        const char* setting;
    };
    const Check checks[] = {
        {s.seed >= 0 && s.seed <= 65534, "seed"},
        {s.fileName.size() <= 8, "fileName"},
        {s.heightDivisor == 2, "heightDivisor"},
        {s.jitter <= 15, "jitter"},
        {s.halfJitter == 1, "halfJitter"},
        {s.lightElevation >= 1 && s.lightElevation <= 3, "lightElevation"},
        {s.lightX >= -2 && s.lightX <= 2, "lightX"},
        {s.lightY >= -2 && s.lightY <= 2, "lightY"},
        {s.eyeX >= 5 && s.eyeX <= 507, "eyeX"},
        {s.eyeY >= 5 && s.eyeY <= 507, "eyeY"},
        {s.eyeLevel >= 5 && s.eyeLevel <= 300, "eyeLevel"},
        {s.detailedRender || !s.fullDetail, "fullDetail without detailedRender"},
        {!s.overwriteHeights, "overwriteHeights"},
        {s.angle == 0, "angle"},
        {s.starCount == 350, "starCount"},
        // The interactive method stores (hA + hB) div 50, 0..9; otherwise
        // the grain is a random value in [0.5, 3.5).
        {s.interactiveGrain ? s.grain >= 0.0 && s.grain <= 9.0 : s.grain >= 0.5 && s.grain < 3.5, "grain"},
    };
    for (const Check& check : checks)
        if (!check.holds)
            return check.setting;
    return nullptr;
}

bool screenFreeOfRed(Scene& scene)
{
    return std::none_of(scene.screen.begin(), scene.screen.end(),
                        [](std::uint8_t colour) { return colour >= RED_RANGE[0]; });
}

MarkPosition findMark(Scene& scene)
{
    MarkPosition found;
    int marks = 0;
    for (const int column : {MENU_MARK_COLUMN, LIGHT_MARK_COLUMN}) {
        for (int row = 1; row <= TEXT_ROWS; ++row) {
            if (cellShows(scene, column, row, MARK)) {
                ++marks;
                found = {column, row};
            }
        }
    }
    return marks == 1 ? found : MarkPosition{};
}

WatchReport watchProgram(Scene& scene, const std::function<void(HeadlessPause)>& atPause)
{
    WatchReport report;
    const auto renderPalette = buildRenderPalette(paletteKind);
    auto fail = [&report](std::string what) {
        if (report.fault.empty())
            report.fault = std::move(what);
    };
    // Per picture file, its identity at the last pass of the menu while it
    // was the current name's: every save goes to the current name's file and
    // is followed by a pass before the name can change again.
    std::map<std::string, Stamp> seen;

    headlessLockstep(true);
    std::thread program([&scene] {
        quarvelMain(scene);
        headlessProgramFinished();
    });
    for (HeadlessPause pause; (pause = headlessAwaitPause()) != HeadlessPause::finished;) {
        if (pause == HeadlessPause::idle) {
            ++report.passes;
            const MarkPosition mark = findMark(scene);
            const bool menuRow = mark.column == MENU_MARK_COLUMN && mark.row >= 2 && mark.row <= 20;
            const bool lightRow = mark.column == LIGHT_MARK_COLUMN && mark.row >= 10 && mark.row <= 12;
            if (!menuRow && !lightRow)
                fail("pass " + std::to_string(report.passes) + ": not exactly one mark on a menu row");
            if (const char* setting = settingOutOfRange(scene))
                fail("pass " + std::to_string(report.passes) + ": " + setting + " out of its range");
        } else {
            ++report.waits;
            // A completed render holds its picture, just saved under the
            // current name, with the render palette; a loaded picture is
            // shown the same way but from a file that was there before
            // (or from one that was never the current name's at a pass).
            if (scene.palette == renderPalette) {
                const auto [name, stamp] = currentPicture(scene);
                const auto before = seen.find(name);
                if (before != seen.end() && before->second != stamp && fileHoldsScreen(scene, name)) {
                    ++report.renders;
                    if (!screenFreeOfRed(scene))
                        fail("render " + std::to_string(report.renders) + ": a pixel in 167..255");
                }
            }
        }
        if (pause == HeadlessPause::idle) {
            const auto [name, stamp] = currentPicture(scene);
            seen[name] = stamp;
        }
        if (atPause)
            atPause(pause);
        headlessResume();
    }
    program.join();
    headlessLockstep(false);
    if (const char* setting = settingOutOfRange(scene))
        fail(std::string("at the end: ") + setting + " out of its range");
    return report;
}
