// replay.cpp -- the options that make the same files again, written from the
// settings the scene ran with (the seed and grain drawn from the clock
// included), in one fixed order.
#include "replay.h"

#include "options.h"
#include "scene/scene.h"

namespace {

// The map's options: what createMap and prepareData read.
std::string mapOptions(Scene& scene, const RenderRequest& request)
{
    // This piece has no leading space, so it must come first; the render and height map pieces
    // each begin with one. Values left at their defaults are written too: "--seed 7 --grain 1.5
    // --water 90 --prepare 1".
    return seedOptions(scene, request) + " --water " + waterText(scene, request) + " --prepare " +
           std::to_string(request.prepareCount);
}

// The render's options over the map's.
std::string renderOptions(Scene& scene, const RenderRequest& request)
{
    std::string text = request.mode == RenderMode::quick     ? " --mode quick"
                       : request.mode == RenderMode::polygon ? " --mode polygon"
                                                             : " --mode full";
    // setUpScene fixes the night light at 0,1,2, so --night alone carries it and no --light is
    // written.
    if (scene.settings.nightTime)
        text += " --night";
    else
        text += " --light " + std::to_string(scene.settings.lightX) + "," +
                std::to_string(scene.settings.lightY) + "," + std::to_string(scene.settings.lightElevation);
    // The eye is taken from the request first, because placeEye rounds the settings to whole
    // numbers and a fractional eye would be lost.
    const EyePoint eye = requestEye(scene, request);
    text += " --eye-x " + cameraText(eye.x);
    text += " --eye-y " + cameraText(eye.y);
    text += " --eye-level " + cameraText(eye.level);
    // The heading is compared after wrapping, so a full turn counts as none and is left out.
    if (wrapHeading(eye.heading) != 0)
        text += " --heading " + headingText(eye.heading);
    text += " --jitter " + std::to_string(scene.settings.jitter);
    // Without a state of its own the render goes on from the map's last draw, which the map
    // options already repeat.
    if (request.randomState)
        text += " --random-state " + std::to_string(*request.randomState);
    return text;
}

// The height map file's own options.
std::string heightFileOptions(const RenderRequest& request)
{
    std::string text = " --heightmap-size " + std::to_string(request.heightSide);
    // The request keeps the format as given; heightFormatOf says which one is written, and that is
    // the one to repeat.
    text += " --heightmap-format " + std::string(heightFormatName(heightFormatOf(request)));
    if (request.heightDetail)
        text += " --heightmap-detail";
    if (request.tileGiven)
        text += " --tiles " + std::to_string(request.tileColumns) + "x" + std::to_string(request.tileRows) +
                " --tile " + std::to_string(request.tileX) + "," + std::to_string(request.tileY);
    if (request.flipY)
        text += " --flip-y";
    if (request.normalize)
        text += " --normalize";
    return text;
}

}  // namespace

std::string seedOptions(Scene& scene, const RenderRequest& request)
{
    // The setting holds the seed as a signed 32-bit number, so the cast brings back the spelling
    // --seed takes: -1 is written as 4294967295.
    return "--seed " + std::to_string(static_cast<std::uint32_t>(scene.settings.seed)) +
           (request.interactiveGrain ? std::string(" --interactive-grain")
                                     : " --grain " + realText(scene.settings.grain));
}

std::string waterText(const Scene& scene, const RenderRequest& request)
{
    // makeMap overwrites the setting at each press, so after a list it holds just the last level;
    // the list itself has to come from the request.
    if (request.waterLevels.empty())
        return std::to_string(scene.settings.waterLevel);
    std::string text = std::to_string(request.waterLevels.front());
    for (std::size_t i = 1; i < request.waterLevels.size(); ++i) {
        text += ',';
        text += std::to_string(request.waterLevels[i]);
    }
    return text;
}

std::string pictureOptions(Scene& scene, const RenderRequest& request)
{
    return mapOptions(scene, request) + renderOptions(scene, request) + (request.aspect ? " --aspect" : "");
}

std::string heightMapOptions(Scene& scene, const RenderRequest& request)
{
    return mapOptions(scene, request) + heightFileOptions(request);
}

std::string commandLine(Scene& scene, const RenderRequest& request)
{
    std::string text = std::string(PROGRAM) + " " + mapOptions(scene, request);
    // Render options matter to the picture alone, so a run that writes just a height map leaves
    // them out.
    if (!request.output.empty())
        text += renderOptions(scene, request) + (request.aspect ? " --aspect" : "") + " -o " +
                shellWord(request.output);
    if (!request.heightMap.empty())
        text += " --heightmap " + shellWord(request.heightMap) + heightFileOptions(request);
    if (request.metadata)
        text += " --metadata=" + shellWord(metadataPathOf(request)) + " --unit-metres " +
                realText(request.unitMetres);
    return text;
}
