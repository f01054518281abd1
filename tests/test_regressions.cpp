// Faults found by the sanitizer suite and the fuzzers, one case each, named
// after the fault it guards.
#include <gtest/gtest.h>

#include <filesystem>

#include "headless_run.h"
#include "platform/headless/headless.h"
#include "scene/settings.h"

// The map dump has no second part; its empty span holds a null pointer that
// was handed to fwrite (undefined behaviour the sanitizer suite stopped on).
TEST(Regressions, MapDumpNullSecondPart)
{
    const std::filesystem::path map = freshDirectory() / "map.bin";
    headlessReset();
    HeightMap[0][0] = 7;
    headlessSetDumps("", map.string(),
                     {reinterpret_cast<const std::uint8_t*>(HeightMap.data()), sizeof HeightMap});
    EXPECT_TRUE(headlessWriteDumps());
    const auto bytes = readBytes(map);
    ASSERT_EQ(bytes.size(), sizeof HeightMap);
    EXPECT_EQ(bytes[0], 7);
    headlessReset();
}
