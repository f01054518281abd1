// test_flight_crew.cpp -- the live flight's frames drawn beside: a crew of
// any size shows, in order, the frames the scene itself would draw, each
// with the settings of its start. Built with ThreadSanitizer too (the tsan
// preset), which finds a byte a worker and the caller would share.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "../terrain_scene.h"
#include "render/flight.h"
#include "scene/scene.h"
#include "shell/flight_crew.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

namespace {

struct Shown {
    Camera camera;
    std::array<std::uint8_t, SCREEN_BYTES> screen;
    std::uint32_t randomState;
};

// Twelve frames turning, gliding and climbing; quick view, polygons and
// full detail in turn, each frame's mode set when it is asked for.
struct Course {
    int asked = 0;
    Camera camera{256 * CAMERA_CELL, 40 * CAMERA_CELL, 120 * CAMERA_CELL, 0};

    NextFrame next(Scene& scene, Camera& frame)
    {
        if (asked == 14)
            return NextFrame::end;
        ++asked;
        if (asked % 5 == 0)
            return NextFrame::none;  // nothing moved since the last frame
        camera.heading = wrapHeading(camera.heading + 731);
        camera.x += 300;
        camera.y += 170;
        camera.level -= 90;
        scene.settings.detailedRender = asked % 3 != 0;
        scene.settings.fullDetail = asked % 3 == 2;
        frame = camera;
        return NextFrame::draw;
    }
};

class FlightCrewTest : public SceneTest {
   protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        scene.settings.seed = 77;
        createMap(scene);
        prepareData(scene);
        scene.settings.jitter = 2;  // the frames draw from the random state
    }
};

TEST_F(FlightCrewTest, FramesDrawnBesideAreTheScenesOwnInOrder)
{
    const std::uint32_t startState = scene.randomState;
    const SceneSettingsRecord settings = scene.settings;
    // The scene's own frames, one after the other.
    std::vector<Shown> expected;
    {
        Course course;
        Camera camera{};
        for (NextFrame frame; (frame = course.next(scene, camera)) != NextFrame::end;) {
            if (frame == NextFrame::none)
                continue;
            drawFlightFrame(scene, camera, startState);
            expected.push_back({camera, scene.screen, scene.randomState});
        }
    }
    ASSERT_EQ(expected.size(), 12u);
    for (int workers : {0, 1, 3}) {
        scene.settings = settings;
        scene.screen.fill(0);
        FlightCrewPtr crew = makeFlightCrew(scene, workers);
        Course course;
        std::vector<Shown> shown;
        flyFrames(
            *crew, scene, startState, [&](Camera& camera) { return course.next(scene, camera); },
            [&](const Camera& camera) {
                shown.push_back({camera, scene.screen, scene.randomState});
            });
        ASSERT_EQ(shown.size(), expected.size()) << workers << " workers";
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].camera.heading, expected[i].camera.heading)
                << workers << " workers, frame " << i;
            EXPECT_TRUE(shown[i].screen == expected[i].screen) << workers << " workers, frame " << i;
            EXPECT_EQ(shown[i].randomState, expected[i].randomState) << workers << " workers, frame " << i;
        }
    }
}

}  // namespace
