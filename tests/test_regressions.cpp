// Faults found by the sanitizer suite and the fuzzers, one case each, named
// after the fault it guards.
#include <gtest/gtest.h>

#include <filesystem>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "scene/scene.h"
#include "test_scene.h"

// The map dump has no second part; its empty span holds a null pointer that
// was handed to fwrite (undefined behaviour the sanitizer suite stopped on).
TEST(Regressions, MapDumpNullSecondPart)
{
    const std::filesystem::path map = freshDirectory() / "map.bin";
    headlessReset();
    scene.heightMap[0][0] = 7;
    headlessSetDumps("", map.string(), {},
                     {reinterpret_cast<const std::uint8_t*>(scene.heightMap.data()), sizeof scene.heightMap});
    EXPECT_TRUE(headlessWriteDumps());
    const auto bytes = readBytes(map);
    ASSERT_EQ(bytes.size(), sizeof scene.heightMap);
    EXPECT_EQ(bytes[0], 7);
    headlessReset();
}

// A hold on a finished picture ended by the extended key 0 0 (scan code 0):
// the backend took that second 0 for the start of another extended key and
// made the next byte wait at once, so the discard after the hold threw away
// "P", typed later. The map must come out prepared, as after any other key.
TEST(Regressions, ScanCodeZeroMadeTheNextKeyWait)
{
    // Four Up to Create Map, Space makes the map, Down and Right render the
    // quick view, 0 0 ends the hold, then P.
    const std::string bytes{"\x00\x48\x00\x48\x00\x48\x00\x48\x20\x00\x50\x00\x4d\x00\x00\x50", 16};
    const auto mapAfter = [](const std::string& keys) {
        const auto directory = freshDirectory();
        const auto run = runHeadless(directory, keys, {"--clock", "00:00:00.00", "--dump-map", "map.bin"});
        EXPECT_EQ(run.status, 3);
        return readBytes(directory / "map.bin");
    };
    const auto map = mapAfter(bytes);
    ASSERT_EQ(map.size(), std::size_t{MAP_ROWS} * MAP_COLS);
    EXPECT_TRUE(map == mapAfter(bytes.substr(0, 13) + "xP")) << "P prepares the map";
    EXPECT_FALSE(map == mapAfter(bytes.substr(0, 15))) << "the map is not left unprepared";
}
