// replay.cpp -- the options that make the same files again, written from the
// settings the scene ran with (the seed and grain drawn from the clock
// included), in one fixed order.
#include "replay.h"

#include "options.h"
#include "scene/settings.h"

namespace {

// The map's options: what createMap and prepareData read.
std::string mapOptions(const RenderRequest& request)
{
    return seedOptions(request) + " --water " + waterText(request) + " --prepare " +
           std::to_string(request.prepareCount);
}

// The render's options over the map's.
std::string renderOptions(const RenderRequest& request)
{
    std::string text = request.mode == RenderMode::quick     ? " --mode quick"
                       : request.mode == RenderMode::polygon ? " --mode polygon"
                                                             : " --mode full";
    if (SceneSettings.nightTime)
        text += " --night";
    else
        text += " --light " + std::to_string(SceneSettings.lightX) + "," +
                std::to_string(SceneSettings.lightY) + "," + std::to_string(SceneSettings.lightElevation);
    text += " --eye-x " + std::to_string(SceneSettings.eyeX);
    text += " --eye-y " + std::to_string(SceneSettings.eyeY);
    text += " --eye-level " + std::to_string(SceneSettings.eyeLevel);
    text += " --jitter " + std::to_string(SceneSettings.jitter);
    if (request.randomState)
        text += " --random-state " + std::to_string(*request.randomState);
    return text;
}

// The height map file's own options.
std::string heightFileOptions(const RenderRequest& request)
{
    std::string text = " --heightmap-size " + std::to_string(request.heightSide);
    text += " --heightmap-format " + std::string(heightFormatName(heightFormatOf(request)));
    if (request.flipY)
        text += " --flip-y";
    if (request.normalize)
        text += " --normalize";
    return text;
}

}  // namespace

std::string seedOptions(const RenderRequest& request)
{
    return "--seed " + std::to_string(static_cast<std::uint32_t>(SceneSettings.seed)) +
           (request.interactiveGrain ? std::string(" --interactive-grain")
                                     : " --grain " + realText(SceneSettings.grain));
}

std::string waterText(const RenderRequest& request)
{
    if (request.waterLevels.empty())
        return std::to_string(SceneSettings.waterLevel);
    std::string text = std::to_string(request.waterLevels.front());
    for (std::size_t i = 1; i < request.waterLevels.size(); ++i) {
        text += ',';
        text += std::to_string(request.waterLevels[i]);
    }
    return text;
}

std::string pictureOptions(const RenderRequest& request)
{
    return mapOptions(request) + renderOptions(request) + (request.aspect ? " --aspect" : "");
}

std::string heightMapOptions(const RenderRequest& request)
{
    return mapOptions(request) + heightFileOptions(request);
}

std::string commandLine(const RenderRequest& request)
{
    std::string text = std::string(PROGRAM) + " " + mapOptions(request);
    if (!request.output.empty())
        text +=
            renderOptions(request) + (request.aspect ? " --aspect" : "") + " -o " + shellWord(request.output);
    if (!request.heightMap.empty())
        text += " --heightmap " + shellWord(request.heightMap) + heightFileOptions(request);
    if (request.metadata)
        text += " --metadata=" + shellWord(metadataPathOf(request)) + " --unit-metres " +
                realText(request.unitMetres);
    return text;
}
