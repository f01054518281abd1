// remake.cpp -- the record of how the last picture was made, and the
// quarvel-render command it gives; every change is offered to the window's
// remake key at once.
#include "shell/remake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

// Every height the generator makes (at most 249) is water once the map has
// been lowered by this much in all; later presses change nothing.
constexpr int ALL_WATER = 248;

// Passes on the command and the reason together; when the command is empty, the reason says why.
// The two map functions below skip this call because `remakeCommand` reads `drawnMap`, which
// changes only when a render begins or the record is reset.
void offer(const RemakeRecord& record)
{
    std::string reason;
    const std::string command = remakeCommand(record, reason);
    offerRemake(command, reason);
}

// The shortest text that reads back as exactly this double (the browser's
// library has no std::to_chars for doubles).
std::string realText(double value)
{
    char buffer[32];
    // Seventeen significant digits identify any finite double, so the last pass is exact at the
    // latest. 0.5 stops at one digit; 256 first gives "3e+02" and "2.6e+02", then "256".
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

// No presses give " --prepare 0", levels 10, 10, 10 give " --water 10 --prepare 3", and 10, 20
// give " --water 10,20". The empty case has to return first, since `front()` needs an element.
std::string waterOptions(const RemakeMap& map)
{
    if (map.levels.empty())
        return " --prepare 0";
    const bool same = std::all_of(map.levels.begin(), map.levels.end(),
                                  [&](std::uint8_t level) { return level == map.levels.front(); });
    if (same)
        return " --water " + std::to_string(map.levels.front()) + " --prepare " +
               std::to_string(map.levels.size());
    std::string text = " --water " + std::to_string(map.levels.front());
    for (std::size_t i = 1; i < map.levels.size(); ++i) {
        text += ',';
        text += std::to_string(map.levels[i]);
    }
    return text;
}

}  // namespace

void remakeReset(RemakeRecord& record)
{
    record = {};
    offer(record);
}

void remakeMapCreated(RemakeRecord& record, const SceneSettingsRecord& settings,
                      std::span<const std::uint8_t> heights)
{
    RemakeMap& map = record.map;
    // A zero byte counts as a point never set, so one anywhere makes the map partial.
    map.whole = std::find(heights.begin(), heights.end(), 0) == heights.end();
    map.seed = static_cast<std::uint32_t>(settings.seed);
    map.grain = settings.grain;
    map.interactiveGrain = settings.interactiveGrain;
    // The list and its sum belong to the previous map and must be cleared together.
    map.levels.clear();
    map.lowered = 0;
}

void remakePrepared(RemakeRecord& record, std::uint8_t waterLevel)
{
    // On a whole map (every height 1 or more) a press at 0 changes nothing,
    // and once all is water neither does any other.
    RemakeMap& map = record.map;
    // The sum is tested before adding, so it may pass the limit once: three presses at 100 reach
    // 300, and a fourth is dropped. This also keeps the list from growing without end.
    if (waterLevel == 0 || map.lowered >= ALL_WATER)
        return;
    map.levels.push_back(waterLevel);
    map.lowered += waterLevel;
}

void remakeRenderBegins(RemakeRecord& record, const SceneSettingsRecord& settings, std::uint32_t state)
{
    // A copy, so that a later Create Map or "P" changes `map` without altering the command for the
    // picture already drawn.
    record.drawnMap = record.map;
    record.settings = settings;
    record.camera = cameraOf(settings);
    record.startState = state;
    // Until the render ends, the offer below carries no command, which withdraws the one for the
    // picture before.
    record.picture = RemakePicture::drawing;
    offer(record);
}

void remakeRenderEnds(RemakeRecord& record, bool completed)
{
    record.picture = completed ? RemakePicture::rendered : RemakePicture::stopped;
    offer(record);
}

void remakeEyeMoved(RemakeRecord& record, const SceneSettingsRecord& settings, const Camera& camera)
{
    // Only the eye moves in a flight; the map, start state and other settings stay as the render
    // began with them.
    record.settings.eyeX = settings.eyeX;
    record.settings.eyeY = settings.eyeY;
    record.settings.eyeLevel = settings.eyeLevel;
    record.camera = camera;
    offer(record);
}

void remakePictureLoaded(RemakeRecord& record)
{
    // The rest of the record stays, but no command is given until another render completes.
    record.picture = RemakePicture::loaded;
    offer(record);
}

std::string remakeCommand(const RemakeRecord& record, std::string& reason)
{
    switch (record.picture) {
        case RemakePicture::none:
            reason = "no picture has been rendered yet";
            return "";
        case RemakePicture::drawing:
            reason = "the picture is still being drawn";
            return "";
        case RemakePicture::stopped:
            reason = "a key stopped the render before the end";
            return "";
        case RemakePicture::loaded:
            reason = "the picture was opened from a file";
            return "";
        case RemakePicture::rendered:
            break;
    }
    const RemakeMap& map = record.drawnMap;
    if (!map.whole) {
        reason = "a key stopped the map's generation before the end";
        return "";
    }
    reason.clear();
    const SceneSettingsRecord& s = record.settings;
    std::string text = "quarvel-render --seed " + std::to_string(map.seed);
    text += map.interactiveGrain ? std::string(" --interactive-grain") : " --grain " + realText(map.grain);
    text += waterOptions(map);
    // `fullDetail` counts only when `detailedRender` is set; without it the mode is quick either
    // way.
    text += !s.detailedRender ? " --mode quick" : !s.fullDetail ? " --mode polygon" : " --mode full";
    if (s.nightTime)
        text += " --night";
    else
        text += " --light " + std::to_string(s.lightX) + "," + std::to_string(s.lightY) + "," +
                std::to_string(s.lightElevation);
    // The camera's eye exactly (whole numbers as "256"), and a heading off the rows.
    const Camera& camera = record.camera;
    // The division is done in double, so a part of a cell survives: half of `CAMERA_CELL` gives
    // "0.5".
    const auto cells = [](std::int32_t units) { return realText(static_cast<double>(units) / CAMERA_CELL); };
    text +=
        " --eye-x " + cells(camera.x) + " --eye-y " + cells(camera.y) + " --eye-level " + cells(camera.level);
    // Converted to degrees: a quarter of `HEADING_TURN` gives "90".
    if (camera.heading != 0)
        text += " --heading " + realText(camera.heading * 360.0 / HEADING_TURN);
    text += " --jitter " + std::to_string(s.jitter);
    text += " --random-state " + std::to_string(record.startState);
    return text + " -o " + shellWord(s.fileName + ".png");
}

std::string shellWord(std::string_view word)
{
    // An empty word needs quotes too, or the shell would drop the argument.
    const bool safe = !word.empty() && word.find_first_not_of(
                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789_-+=.,/:@%") == std::string_view::npos;
    if (safe)
        return std::string(word);
    // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds \' and
    // opens them again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
