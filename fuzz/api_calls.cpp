// api_calls.cpp -- fuzz target: sequences of libquarvel calls on two scenes
// and the null scene, with any values, buffer sizes, formats and names.
//
// Input: one byte per call (which call, on which scene) and then its
// arguments. Properties: every call returns a status of the header's list;
// a failed call leaves a message; a set that is refused changes nothing and
// one that is taken reads back; a call on a null scene or with a short
// buffer never succeeds; nothing is written outside the scratch folder.
// Maps and renders are slow, so an input makes at most three, and a render
// may be asked to stop first.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "quarvel/quarvel.h"

namespace {

bool known(quarvel_status status)
{
    return status >= QUARVEL_OK && status <= QUARVEL_ERROR_ENCODER;
}

void checkStatus(quarvel_scene* scene, quarvel_status status)
{
    fuzzCheck(known(status), "a status of the header's list");
    const char* message = quarvel_error_message(scene);
    fuzzCheck(message != nullptr, "a message, never null");
    if (scene != nullptr && status != QUARVEL_OK && status != QUARVEL_ERROR_BUSY)
        fuzzCheck(*message != '\0', "a failed call says why");
    if (scene == nullptr)
        fuzzCheck(status == QUARVEL_ERROR_NULL || status == QUARVEL_OK, "no scene, no success");
    fuzzCheck(status != QUARVEL_ERROR_BUSY, "one thread never finds its scene busy");
}

// A value near a setting's ends, or any at all.
std::int64_t takeValue(FuzzBytes& bytes)
{
    constexpr std::int64_t EDGES[] = {
        -3,           -2,           -1,           0, 1, 2, 3, 4, 5, 6, 15, 16, 255, 256, 300, 301, 507, 508,
        4294967295LL, 4294967296LL, -4294967296LL};
    const std::uint8_t pick = takeByte(bytes);
    if (pick < 200)
        return EDGES[pick % std::size(EDGES)];
    return static_cast<std::int32_t>(takeWord(bytes) << 16 | takeWord(bytes));
}

const char* takeName(FuzzBytes& bytes)
{
    constexpr const char* NAMES[] = {"a.raw", "b.png", "", "missing/x.raw", ".", "a.raw"};
    return NAMES[takeByte(bytes) % std::size(NAMES)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool ready = false;
    if (!ready) {
        enterScratchDirectory();
        ready = true;
    }
    FuzzBytes bytes{{data, size}};
    quarvel_scene* scenes[3] = {nullptr, nullptr, nullptr};  // the last stays null
    for (int i = 0; i < 2; ++i)
        fuzzCheck(quarvel_scene_create(&scenes[i]) == QUARVEL_OK && scenes[i] != nullptr, "a new scene");
    std::vector<std::uint8_t> buffer(QUARVEL_MAP_BYTES + 1);
    int heavy = 0;
    for (int calls = 0; calls < 64 && bytes.next < bytes.data.size(); ++calls) {
        const std::uint8_t op = takeByte(bytes);
        quarvel_scene* scene = scenes[op / 16 % 3];
        quarvel_status status = QUARVEL_OK;
        switch (op % 16) {
            case 0:
            case 1: {
                const int setting = takeByte(bytes) % 15;  // two unknown
                const std::int64_t value = takeValue(bytes);
                std::int64_t before = 0, after = 0;
                const quarvel_status had = quarvel_get(scene, setting, &before);
                status = quarvel_set(scene, setting, value);
                checkStatus(scene, status);  // before the read-back replaces the message
                if (had == QUARVEL_OK && quarvel_get(scene, setting, &after) == QUARVEL_OK)
                    fuzzCheck(status == QUARVEL_OK ? after == value : after == before,
                              "a set reads back, a refused one changes nothing");
                status = QUARVEL_OK;  // checked above
                break;
            }
            case 2: {
                const double grain = static_cast<std::int16_t>(takeWord(bytes)) / 100.0;
                status = quarvel_set_grain(scene, takeByte(bytes) == 0 ? NAN : grain);
                checkStatus(scene, status);
                double back = 0;
                if (status == QUARVEL_OK)
                    fuzzCheck(quarvel_get_grain(scene, &back) == QUARVEL_OK && back == grain,
                              "the grain reads back");
                status = QUARVEL_OK;  // checked above
                break;
            }
            case 3:
                if (heavy++ < 3)
                    status = quarvel_create_map(scene);
                break;
            case 4:
                status = quarvel_prepare(scene);
                break;
            case 5:
                if (takeByte(bytes) % 2 == 0)
                    quarvel_request_stop(scene);  // the render stops at its first step
                if (heavy++ < 3)
                    status = quarvel_render(scene);
                break;
            case 6:
            case 7:
            case 8: {
                const std::size_t sizes[] = {QUARVEL_MAP_BYTES, QUARVEL_SCREEN_BYTES, QUARVEL_PALETTE_BYTES};
                const std::size_t wanted = sizes[op % 16 - 6];
                const std::size_t given = wanted - 1 + takeByte(bytes) % 3;  // one short, exact, one more
                const auto get = op % 16 == 6   ? quarvel_get_heights
                                 : op % 16 == 7 ? quarvel_get_screen
                                                : quarvel_get_palette;
                status = get(scene, takeByte(bytes) == 0 ? nullptr : buffer.data(), given);
                if (given < wanted)
                    fuzzCheck(status != QUARVEL_OK, "a short buffer is refused");
                break;
            }
            case 9:
                status = quarvel_save_picture(scene, takeName(bytes));
                break;
            case 10:
                status = quarvel_load_picture(scene, takeName(bytes));
                break;
            case 11:
                status = quarvel_write_png(scene, takeName(bytes), takeByte(bytes) % 2);
                break;
            case 12: {
                const int format = takeByte(bytes) % 7 - 1;  // two unknown
                const int side = takeByte(bytes) % 2 ? 64 + takeByte(bytes) : takeValue(bytes) % 5000;
                status = quarvel_write_height_map(scene, takeName(bytes), format, side);
                break;
            }
            case 13:
                status = quarvel_request_stop(scene);
                break;
            default:
                fuzzCheck(quarvel_status_text(takeByte(bytes) - 128) != nullptr, "a text for every status");
                break;
        }
        checkStatus(scene, status);
    }
    for (int i = 0; i < 3; ++i) {
        const quarvel_status status = quarvel_scene_free(scenes[i]);
        fuzzCheck(scenes[i] == nullptr ? status == QUARVEL_ERROR_NULL : status == QUARVEL_OK, "freed");
    }
    fuzzCheck(nothingLeftTheScratchDirectory(), "nothing written outside the scratch folder");
    return 0;
}
