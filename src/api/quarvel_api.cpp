// quarvel_api.cpp -- the C API (include/quarvel/quarvel.h) over the core's
// scenes.
//
// A handle owns one scene without a device, so the core touches no device
// for it and stops only at its stop request. Every call takes the handle's
// use flag first: a second thread's call finds it taken and returns
// QUARVEL_ERROR_BUSY without touching the scene, so two threads never meet
// inside one. Nothing throws out of a call: allocation failures become
// QUARVEL_ERROR_MEMORY.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "picture/detail_export.h"
#include "picture/exr_export.h"
#include "picture/height_export.h"
#include "picture/png_export.h"
#include "picture/tiff_export.h"
#include "platform/platform.h"
#include "quarvel/quarvel.h"
#include "render/free_camera.h"
#include "render/perspective.h"
#include "render/quick_view.h"
#include "render/render_palette.h"
#include "scene/scene.h"
#include "terrain/fractal_map.h"
#include "terrain/water_level.h"

// Carries each C call on a scene into the core and turns the outcome into a status and a stored
// message. Calls that work on a scene mostly run the same course: take the handle's flag, check
// the arguments, do the work, and record the result before the flag is let go. A map must be
// created before it can be prepared, rendered or exported with options. Creating it also fills the
// copy and the settings that the detailed exports start from, preparing it adds to their lowering,
// and renders draw from the handle's own eye, which the settings mirror in whole cells.
struct quarvel_scene {
    std::unique_ptr<Scene> scene;
    std::atomic<bool> inUse{false};
    bool mapMade = false;
    std::string message;  // of the last call
    // What the detail below the grid starts from: the map as created, and
    // the seed, grain and lowering it was made and prepared with.
    std::vector<std::uint8_t> generated;
    // Belongs to `generated` and is replaced with it in quarvel_create_map. A later quarvel_set of
    // the seed or the grain does not reach it, so detailed exports go on matching the map that
    // exists, not the one the settings would make next.
    DetailSettings detail{};
    // The eye the renders draw from, in the free camera's units; the heading
    // as set, brought into one turn when drawn.
    Camera view{};
};

namespace {

constexpr double GRAIN_LIMIT = 100.0;
// Also keeps the heading small enough for its integer: at 100 units a degree, 1000000 degrees is
// 100000000 units, well within 32 bits.
constexpr double HEADING_LIMIT = 1e6;  // degrees either way, as quarvel-render's --heading

// v to the nearest of `parts` per whole, as quarvel-render reads an eye.
std::int32_t unitsOf(double v, double parts)
{
    // Adding a half and taking the floor sends halves upwards on both sides of zero: with 256
    // parts, 100.001 becomes 25600.256 and so 25600, while -1.5 units becomes -1. The caller
    // checks the range first, because casting a NaN or a value too large for 32 bits would be
    // undefined.
    return static_cast<std::int32_t>(std::floor(v * parts + 0.5));
}

// The view's eye after quarvel_set put one part of it on a whole cell.
void placeViewPart(quarvel_scene& handle, quarvel_setting setting, std::int64_t value)
{
    // Called after every successful quarvel_set, so settings other than the three eye parts must
    // fall through the tests below unchanged. Only the part named is overwritten, its fraction
    // with it; the other parts and the heading keep theirs.
    const std::int32_t units = static_cast<std::int32_t>(value) * CAMERA_CELL;
    if (setting == QUARVEL_EYE_X)
        handle.view.x = units;
    else if (setting == QUARVEL_EYE_Y)
        handle.view.y = units;
    else if (setting == QUARVEL_EYE_LEVEL)
        handle.view.level = units;
}

// The handle's use for the length of one call; `taken` is false when another
// thread holds it.
class Use {
   public:
    // The exchange both tests and takes the flag in one step, so of two calls arriving together
    // just one sees the old value false. The acquire order pairs with the destructor's release,
    // which lets this call see what the previous holder wrote. It does not wait, and a nested call
    // on the same scene from the same thread finds the flag taken too.
    explicit Use(quarvel_scene* handle) : handle_(handle)
    {
        taken_ = handle != nullptr && !handle->inUse.exchange(true, std::memory_order_acquire);
    }
    ~Use()
    {
        // A call that was turned away must not clear the flag, which belongs to the call still
        // running; clearing it would let a third call in beside that one.
        if (taken_)
            handle_->inUse.store(false, std::memory_order_release);
    }
    // A copy would release the flag a second time, perhaps while another call already holds it.
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // QUARVEL_OK when the call may go on, else why not.
    quarvel_status status() const
    {
        // Null has to be told apart here, since the constructor leaves `taken_` false for a null
        // handle as well as for a busy one.
        if (handle_ == nullptr)
            return QUARVEL_ERROR_NULL;
        return taken_ ? QUARVEL_OK : QUARVEL_ERROR_BUSY;
    }

    // The call's result, with its message kept for quarvel_error_message.
    quarvel_status result(quarvel_status status, const std::string& message = "")
    {
        // May be called only when status() gave QUARVEL_OK: it writes through the handle, which is
        // null or another thread's otherwise. Success clears the message, and a failure without
        // its own text gets the standard one. In a return statement this runs before the Use is
        // destroyed, so the message is written while the flag is still held.
        handle_->message = status == QUARVEL_OK ? ""
                           : message.empty()    ? quarvel_status_text(status)
                                                : message;
        return status;
    }

   private:
    quarvel_scene* handle_;
    bool taken_ = false;
};

// Both ends belong to the range. The name opens the error text, as in "the jitter must lie in
// 0..15, not 16".
struct Range {
    std::int64_t low;
    std::int64_t high;
    const char* name;
};

// Serves quarvel_get too, where the range itself goes unused and the answer just tells whether the
// number is a setting at all. On false, `range` is left as it was. A new setting needs a case here
// as well as in settingOf and setSetting, or it is refused as unknown.
bool rangeOf(int setting, Range& range)
{
    switch (setting) {
        case QUARVEL_SEED:
            range = {0, 4294967295LL, "the seed"};
            return true;
        case QUARVEL_WATER_LEVEL:
            range = {0, 255, "the water level"};
            return true;
        case QUARVEL_MODE:
            range = {QUARVEL_MODE_QUICK, QUARVEL_MODE_FULL, "the mode"};
            return true;
        case QUARVEL_NIGHT:
            range = {0, 1, "night"};
            return true;
        case QUARVEL_LIGHT_X:
            range = {-2, 2, "the light's x"};
            return true;
        case QUARVEL_LIGHT_Y:
            range = {-2, 2, "the light's y"};
            return true;
        case QUARVEL_LIGHT_ELEVATION:
            range = {1, 3, "the light's elevation"};
            return true;
        case QUARVEL_EYE_X:
            range = {5, 507, "the eye's x"};
            return true;
        case QUARVEL_EYE_Y:
            range = {5, 507, "the eye's y"};
            return true;
        case QUARVEL_EYE_LEVEL:
            range = {5, 300, "the eye level"};
            return true;
        case QUARVEL_JITTER:
            range = {0, 15, "the jitter"};
            return true;
        case QUARVEL_INTERACTIVE_GRAIN:
            range = {0, 1, "the interactive grain"};
            return true;
        case QUARVEL_RANDOM_STATE:
            range = {0, 4294967295LL, "the random state"};
            return true;
    }
    return false;
}

std::int64_t settingOf(const Scene& scene, quarvel_setting setting)
{
    const SceneSettingsRecord& s = scene.settings;
    switch (setting) {
        case QUARVEL_SEED:
            // The seed is stored signed, so it goes through the unsigned type before widening:
            // 4294967295 is kept as -1 and must read back as 4294967295, not as -1.
            return static_cast<std::uint32_t>(s.seed);
        case QUARVEL_WATER_LEVEL:
            return s.waterLevel;
        case QUARVEL_MODE:
            // The mode is held as two flags. `detailedRender` is asked first, so `fullDetail`
            // counts only when it is set.
            return !s.detailedRender ? QUARVEL_MODE_QUICK
                   : s.fullDetail    ? QUARVEL_MODE_FULL
                                     : QUARVEL_MODE_POLYGON;
        case QUARVEL_NIGHT:
            return s.nightTime ? 1 : 0;
        case QUARVEL_LIGHT_X:
            return s.lightX;
        case QUARVEL_LIGHT_Y:
            return s.lightY;
        case QUARVEL_LIGHT_ELEVATION:
            return s.lightElevation;
        case QUARVEL_EYE_X:
            return s.eyeX;
        case QUARVEL_EYE_Y:
            return s.eyeY;
        case QUARVEL_EYE_LEVEL:
            return s.eyeLevel;
        case QUARVEL_JITTER:
            return s.jitter;
        case QUARVEL_INTERACTIVE_GRAIN:
            return s.interactiveGrain ? 1 : 0;
        case QUARVEL_RANDOM_STATE:
            return scene.randomState;
    }
    // Not reached from quarvel_get, which has already refused numbers that rangeOf does not know.
    return 0;
}

// `value` lies in the setting's range.
void setSetting(Scene& scene, quarvel_setting setting, std::int64_t value)
{
    // The narrowing casts below lose nothing because quarvel_set has checked the range: 507 fits
    // 16 bits, 255 an unsigned byte and -2..2 a signed one. Widening a range in rangeOf means
    // checking the field's type here.
    SceneSettingsRecord& s = scene.settings;
    switch (setting) {
        case QUARVEL_SEED:
            s.seed =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(value));  // all 32 bits go to the state
            break;
        case QUARVEL_WATER_LEVEL:
            s.waterLevel = static_cast<std::uint8_t>(value);
            break;
        case QUARVEL_MODE:
            // Both flags are written for each mode, so no old one lingers: quick gives false and
            // false, polygon true and false, full true and true.
            s.detailedRender = value != QUARVEL_MODE_QUICK;
            s.fullDetail = value == QUARVEL_MODE_FULL;
            break;
        case QUARVEL_NIGHT:
            s.nightTime = value != 0;
            break;
        case QUARVEL_LIGHT_X:
            s.lightX = static_cast<std::int8_t>(value);
            break;
        case QUARVEL_LIGHT_Y:
            s.lightY = static_cast<std::int8_t>(value);
            break;
        case QUARVEL_LIGHT_ELEVATION:
            s.lightElevation = static_cast<std::int8_t>(value);
            break;
        case QUARVEL_EYE_X:
            s.eyeX = static_cast<std::int16_t>(value);
            break;
        case QUARVEL_EYE_Y:
            s.eyeY = static_cast<std::int16_t>(value);
            break;
        case QUARVEL_EYE_LEVEL:
            s.eyeLevel = static_cast<std::int16_t>(value);
            break;
        case QUARVEL_JITTER:
            s.jitter = static_cast<std::uint8_t>(value);
            break;
        case QUARVEL_INTERACTIVE_GRAIN:
            s.interactiveGrain = value != 0;
            break;
        case QUARVEL_RANDOM_STATE:
            scene.randomState = static_cast<std::uint32_t>(value);
            break;
    }
}

// An operation the stop request ended: the request is spent. (One that
// came after the operation's last test is left for the next.)
quarvel_status spendStop(Scene& scene)
{
    scene.stopRequest.store(false);
    return QUARVEL_ERROR_STOPPED;
}

std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heightsOf(const Scene& scene)
{
    // A view of the scene's own map, not a copy: it shows whatever the map holds now, lowered
    // heights after a prepare included, and lasts only as long as the map's buffer.
    return std::span<const std::uint8_t, HEIGHT_MAP_BYTES>(
        reinterpret_cast<const std::uint8_t*>(scene.heightMap.data()), HEIGHT_MAP_BYTES);
}

// Ends the call as well as writing: it records the result through `use`, so callers return its
// value directly. `path` must not be null, as it is joined into the error text; the callers test
// it first.
quarvel_status writeFile(Use& use, const char* path, std::span<const std::uint8_t> bytes)
{
    std::string error;
    if (!writeFileReplacing(path, bytes, error))
        return use.result(QUARVEL_ERROR_FILE, std::string("cannot write '") + path + "': " + error);
    return use.result(QUARVEL_OK);
}

// A height map's options, checked as quarvel-render checks its own.
struct HeightRequest {
    // The side of the whole image, even when a tile is asked for; the tile's own size is in
    // `part`.
    int side;
    bool normalize;
    bool flipY;
    bool detail;
    bool tiled;
    ImagePart part;
    // At least 1 once checkHeightOptions has filled it in, the caller's 0 having been replaced.
    int threads;
};

constexpr int TILES_LIMIT = 64;
constexpr int THREADS_LIMIT = 256;

// An empty text when the options hold, else quarvel-render's message.
std::string checkHeightOptions(const quarvel_height_options& o, HeightRequest& request)
{
    // The three size tests go from general to particular so that each failure gets the message
    // that fits. Side 5000 without detail passes the first and fails the second; side 513 with
    // detail passes both and fails the third. Without detail `low` is the general minimum again,
    // so the third test cannot fail there.
    const int low = o.detail != 0 ? DETAIL_SIDE_MIN : HEIGHT_SIDE_MIN;
    if (o.side < HEIGHT_SIDE_MIN || o.side > DETAIL_SIDE_MAX)
        return "--heightmap-size wants a whole number " + std::to_string(HEIGHT_SIDE_MIN) + ".." +
               std::to_string(DETAIL_SIDE_MAX) + ", not '" + std::to_string(o.side) + "'";
    if (o.detail == 0 && o.side > HEIGHT_SIDE_MAX)
        return "--heightmap-size above 4097 needs --heightmap-detail";
    if (o.side < low)
        return "--heightmap-detail wants --heightmap-size 514..16385 (512 and 513 are the map's own grid)";
    // One nonzero count is enough to ask for tiles, so 4 x 0 is refused below instead of passing
    // as the whole map. With both counts 0, `tile_x` and `tile_y` are ignored.
    const bool tiled = o.tile_columns != 0 || o.tile_rows != 0;
    if (tiled) {
        if (o.tile_columns < 1 || o.tile_columns > TILES_LIMIT || o.tile_rows < 1 ||
            o.tile_rows > TILES_LIMIT)
            return "--tiles wants CxR, columns and rows 1..64, not '" + std::to_string(o.tile_columns) + "x" +
                   std::to_string(o.tile_rows) + "'";
        if (o.tile_x < 0 || o.tile_x >= TILES_LIMIT || o.tile_y < 0 || o.tile_y >= TILES_LIMIT)
            return "--tile wants X,Y, 0-based, not '" + std::to_string(o.tile_x) + "," +
                   std::to_string(o.tile_y) + "'";
        // The division is sound only because the counts were found to be at least 1 above.
        // Neighbouring tiles share a border sample, so it is the size less one that is divided:
        // 513 cuts into 4 x 4 tiles of 512 / 4 + 1 = 129 a side, while 512 does not, as 511 leaves
        // 3 over.
        if (o.tile_columns != o.tile_rows || (o.side - 1) % o.tile_columns != 0)
            return "--tiles wants as many columns as rows, dividing the size less one (" +
                   std::to_string(o.side - 1) + ") evenly, not " + std::to_string(o.tile_columns) + "x" +
                   std::to_string(o.tile_rows);
        if (o.tile_x >= o.tile_columns || o.tile_y >= o.tile_rows)
            return "--tile " + std::to_string(o.tile_x) + "," + std::to_string(o.tile_y) +
                   " is not one of --tiles " + std::to_string(o.tile_columns) + "x" +
                   std::to_string(o.tile_rows) + " (0-based)";
    }
    if (o.threads < 0 || o.threads > THREADS_LIMIT)
        return "-j wants a whole number 1..256, not '" + std::to_string(o.threads) + "'";
    // The request is filled only from here on, after the last test, so a refused set of options
    // leaves it as the caller had it.
    request.side = o.side;
    request.normalize = o.normalize != 0;
    request.flipY = o.flip_y != 0;
    request.detail = o.detail != 0;
    request.tiled = tiled;
    request.part = tiled ? tilePart(o.side, o.tile_columns, o.tile_rows, o.tile_x, o.tile_y)
                         : ImagePart{0, 0, o.side, o.side};
    // hardware_concurrency may return 0 when the number of cores is not known, hence the floor of
    // one thread.
    request.threads =
        o.threads != 0 ? o.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return "";
}

// The caller's options as this version knows them: fields past the caller's
// `size` keep their defaults. QUARVEL_OK, or why not, with the message.
quarvel_status readHeightOptions(const quarvel_height_options* given, HeightRequest& request,
                                 std::string& message)
{
    if (given == nullptr) {
        message = "no height map options";
        return QUARVEL_ERROR_NULL;
    }
    // Defaults first, then the caller's bytes laid over them, so a field the caller's struct lacks
    // keeps its default.
    quarvel_height_options options{};
    quarvel_height_options_init(&options, sizeof options);
    // The caller's struct must reach at least through `side`. With an 8-byte size_t and a 4-byte
    // int that is 12 bytes.
    if (given->size < offsetof(quarvel_height_options, side) + sizeof(int)) {
        message = "the height map options' size is too small: " + std::to_string(given->size);
        return QUARVEL_ERROR_RANGE;
    }
    // The smaller size wins, which guards both ways: a shorter caller's struct is not read past
    // its end, and extra fields of a longer one are dropped instead of overrunning `options`. A
    // caller with size 20, ending after `flip_y`, gets no detail, no tiles and threads 0.
    std::memcpy(&options, given, std::min(given->size, sizeof options));
    message = checkHeightOptions(options, request);
    return message.empty() ? QUARVEL_OK : QUARVEL_ERROR_RANGE;
}

// The plain map resampled, then the tile's part of it.
std::vector<double> plainField(const Scene& scene, const HeightRequest& request)
{
    // The whole image is resampled and flipped before a tile is cut from it. That makes the tile's
    // position count from the top of the finished image, and neighbouring tiles carry identical
    // samples along their shared border.
    std::vector<double> field = heightField(heightsOf(scene), request.side, request.flipY);
    if (!request.tiled)
        return field;
    const ImagePart& part = request.part;
    std::vector<double> tile;
    tile.reserve(static_cast<std::size_t>(part.width) * part.height);
    for (int y = part.top; y < part.top + part.height; ++y) {
        // Rows in `field` are as long as the whole image, not the tile: at side 513 and left 128,
        // row 2 of the image starts at 2 x 513 + 128 = 1154.
        const auto row = field.begin() + static_cast<std::ptrdiff_t>(y) * request.side + part.left;
        tile.insert(tile.end(), row, row + part.width);
    }
    return tile;
}

// The detailed image's description, its whole range worked out when normalized.
DetailImage detailImage(const quarvel_scene& handle, const HeightRequest& request)
{
    // The initializer follows DetailImage's field order. The empty range stays when the heights
    // are not normalized. Otherwise it is worked out from the map and the full side, never from
    // the part, so the tiles of one image are stretched alike and meet without a step.
    DetailImage image{request.side, request.flipY, request.normalize, {}, request.part, request.threads};
    if (request.normalize)
        image.range = detailRange(GeneratedHeights(handle.generated.data(), HEIGHT_MAP_BYTES), handle.detail,
                                  detailLevelFor(request.side), request.threads);
    return image;
}

// use(words) with the request's words, as heightWords or detailWords makes them.
template <class Use>
auto withHeightWords(const quarvel_scene& handle, const HeightRequest& request, const Use& use)
{
    // Inside this template `Use` is the type of the callable, not the class that holds the handle.
    // The words are a temporary that lives until the call to `use` returns, so the callable must
    // copy or encode what it needs and keep no span. Both branches must give the same return type.
    if (request.detail)
        return use(std::span<const std::uint16_t>(
            detailWords(GeneratedHeights(handle.generated.data(), HEIGHT_MAP_BYTES), handle.detail,
                        detailImage(handle, request))));
    // The range comes from the full map even when the field is one tile, for the same reason as in
    // detailImage.
    return use(std::span<const std::uint16_t>(heightWords(
        plainField(*handle.scene, request), heightRange(heightsOf(*handle.scene)), request.normalize)));
}

// The file's bytes in `format`, all but a detailed r16's (detailR16's own);
// false when the encoder fails.
bool encodeHeightsWith(const quarvel_scene& handle, quarvel_height_format format,
                       const HeightRequest& request, std::vector<std::uint8_t>& bytes)
{
    const int side = request.part.width;  // tiles are square
    const std::vector<PngText> texts{{"Software", std::string("libquarvel ") + quarvel_version()}};
    // EXR is dealt with before the words are made because it stores floats; going through 16-bit
    // words would round them first.
    if (format == QUARVEL_HEIGHT_EXR) {
        if (request.detail)
            return encodeHeightExr(detailFloats(GeneratedHeights(handle.generated.data(), HEIGHT_MAP_BYTES),
                                                handle.detail, detailImage(handle, request)),
                                   side, texts, bytes);
        return encodeHeightExr(heightFloats(plainField(*handle.scene, request),
                                            heightRange(heightsOf(*handle.scene)), request.normalize),
                               side, texts, bytes);
    }
    return withHeightWords(handle, request, [&](std::span<const std::uint16_t> words) {
        switch (format) {
            case QUARVEL_HEIGHT_R16:
                bytes = encodeR16(words);
                return true;
            case QUARVEL_HEIGHT_TIFF:
                return encodeHeightTiff(words, side, "", texts[0].text, bytes);
            case QUARVEL_HEIGHT_PNG16:
            case QUARVEL_HEIGHT_PNG8: {
                const int bitDepth = format == QUARVEL_HEIGHT_PNG16 ? 16 : 8;
                // Whole heights x 257 carry 8 bits in 16; say so.
                const bool wholeHeights =
                    !request.detail && heightSideIsExact(request.side) && !request.normalize;
                // The last argument is 8 only where a sample holds nothing beyond its 8-bit
                // height: height 200 becomes 200 x 257 = 51400, the byte 200 twice over. Detail,
                // resampling between points and stretching make values that need all 16 bits, so
                // they pass 0.
                return encodeGrayPng(words, side, bitDepth, texts, bytes,
                                     bitDepth == 16 && wholeHeights ? 8 : 0);
            }
            // EXR has already returned above; the case is listed so that the switch names every
            // format, and it would count as an encoder failure.
            case QUARVEL_HEIGHT_EXR:
                break;
        }
        return false;
    });
}

}  // namespace

extern "C" {

const char* quarvel_version(void)
{
    return QUARVEL_VERSION;
}

// The texts are literals, so the pointer stays valid for good and no scene is touched. That is why
// quarvel_error_message can answer with them for a null or busy scene.
const char* quarvel_status_text(int status)
{
    switch (status) {
        case QUARVEL_OK:
            return "done";
        case QUARVEL_ERROR_NULL:
            return "no scene or no buffer given";
        case QUARVEL_ERROR_RANGE:
            return "a value outside its range";
        case QUARVEL_ERROR_NO_MAP:
            return "no map yet: create the map first";
        case QUARVEL_ERROR_BUFFER:
            return "the buffer is too short";
        case QUARVEL_ERROR_BUSY:
            return "the scene is in use by another thread";
        case QUARVEL_ERROR_STOPPED:
            return "stopped by the stop request";
        case QUARVEL_ERROR_MEMORY:
            return "not enough memory";
        case QUARVEL_ERROR_FILE:
            return "a file could not be read or written";
        case QUARVEL_ERROR_ENCODER:
            return "the encoder failed";
    }
    return "unknown status";
}

quarvel_status quarvel_scene_create(quarvel_scene** scene)
{
    if (scene == nullptr)
        return QUARVEL_ERROR_NULL;
    *scene = nullptr;
    // Owned by a unique_ptr until the last step, so the early returns below free the handle, and
    // the caller's pointer, already set to null, does not end up pointing at a half-made scene.
    auto handle = std::unique_ptr<quarvel_scene>(new (std::nothrow) quarvel_scene);
    if (handle == nullptr)
        return QUARVEL_ERROR_MEMORY;
    try {
        handle->scene = makeScene(false);
    } catch (const std::bad_alloc&) {
        return QUARVEL_ERROR_MEMORY;
    }
    Scene& s = *handle->scene;
    if (!allocateBuffers(s))
        return QUARVEL_ERROR_MEMORY;
    setDefaults(s);
    loadRenderPalette(s);
    // Taken after setDefaults, since it is built from the settings: that way quarvel_get and
    // quarvel_get_view agree from the first call on.
    handle->view = cameraOf(s.settings);
    *scene = handle.release();
    return QUARVEL_OK;
}

quarvel_status quarvel_scene_free(quarvel_scene* scene)
{
    if (scene == nullptr)
        return QUARVEL_ERROR_NULL;
    // Taken for good: the scene is not freed under a call of another thread.
    if (scene->inUse.exchange(true, std::memory_order_acquire))
        return QUARVEL_ERROR_BUSY;
    // The flag is taken by hand, not through a Use, because a Use's destructor would write to the
    // flag after the handle has been deleted. The buffers are given back first, while the scene
    // that holds them still exists.
    releaseBuffers(*scene->scene);
    delete scene;
    return QUARVEL_OK;
}

const char* quarvel_error_message(const quarvel_scene* scene)
{
    if (scene == nullptr)
        return quarvel_status_text(QUARVEL_ERROR_NULL);
    // The message is read under the use flag too: while another thread's
    // call may be writing it, the answer is that the scene is busy.
    auto* handle = const_cast<quarvel_scene*>(scene);
    const Use use(handle);
    if (use.status() != QUARVEL_OK)
        return quarvel_status_text(use.status());
    // The flag is released on return but the pointer goes on pointing into the handle, so it holds
    // only until a later call rewrites the message or frees the scene. This call does not go
    // through result(), so asking for the message does not clear it.
    return handle->message.c_str();
}

quarvel_status quarvel_get(quarvel_scene* scene, int setting, int64_t* value)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    Range range{};
    // The setting is tested before the pointer, so an unknown setting with a null pointer reports
    // the range error.
    if (!rangeOf(setting, range))
        return use.result(QUARVEL_ERROR_RANGE, "no setting " + std::to_string(setting));
    if (value == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no place for the value");
    *value = settingOf(*scene->scene, static_cast<quarvel_setting>(setting));
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_set(quarvel_scene* scene, int setting, int64_t value)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    Range range{};
    if (!rangeOf(setting, range))
        return use.result(QUARVEL_ERROR_RANGE, "no setting " + std::to_string(setting));
    if (value < range.low || value > range.high)
        return use.result(QUARVEL_ERROR_RANGE,
                          std::string(range.name) + " must lie in " + std::to_string(range.low) + ".." +
                              std::to_string(range.high) + ", not " + std::to_string(value));
    // Both writes are needed: the settings are what quarvel_get reads, and the view is what
    // quarvel_render draws from. Setting the eye's x to 120 stores 120 in one and 120 whole cells
    // in the other.
    setSetting(*scene->scene, static_cast<quarvel_setting>(setting), value);
    placeViewPart(*scene, static_cast<quarvel_setting>(setting), value);
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_get_grain(quarvel_scene* scene, double* grain)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (grain == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no place for the grain");
    *grain = scene->scene->settings.grain;
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_set_grain(quarvel_scene* scene, double grain)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (!(grain >= -GRAIN_LIMIT && grain <= GRAIN_LIMIT))  // NaN too
        return use.result(QUARVEL_ERROR_RANGE, "the grain must lie in -100..100");
    scene->scene->settings.grain = grain;
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_create_map(quarvel_scene* scene)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    Scene& s = *scene->scene;
    bool done = false;
    try {
        // False means that a stop request ended the work early, which is not treated as a failure:
        // the map is still marked as made and copied below, and the status is given only at the
        // end.
        done = createMap(s);
    } catch (const std::bad_alloc&) {  // the generator's course, claimed once
        return use.result(QUARVEL_ERROR_MEMORY);
    }
    // A stopped map is still a map, as the program's Create Map leaves it.
    scene->mapMade = true;
    try {
        // A copy is needed because quarvel_prepare lowers the scene's map in place, while the
        // detail has to start from the heights as they were generated.
        const auto heights = heightsOf(s);
        scene->generated.assign(heights.begin(), heights.end());
    } catch (const std::bad_alloc&) {
        // Without the full copy, a detailed export would read HEIGHT_MAP_BYTES from a vector that
        // may be shorter or hold an older map, so the map is withdrawn and has to be created
        // again.
        scene->mapMade = false;
        return use.result(QUARVEL_ERROR_MEMORY);
    }
    // The lowering starts again at 0, since a new map has not been prepared yet.
    scene->detail = {static_cast<std::uint32_t>(s.settings.seed), s.settings.grain,
                     s.settings.interactiveGrain, 0.0};
    // spendStop runs only on the stopped path. After a finished map, a request that came too late
    // stays set and stops the next operation.
    return use.result(done ? QUARVEL_OK : spendStop(s));
}

quarvel_status quarvel_prepare(quarvel_scene* scene)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (!scene->mapMade)
        return use.result(QUARVEL_ERROR_NO_MAP);
    prepareData(*scene->scene);
    // Adds up over calls, as the map itself is lowered again each time: preparing at water level
    // 40 and then at 10 gives 50. `generated` stays untouched, and the detailed exports apply the
    // sum themselves.
    scene->detail.lowering += static_cast<double>(scene->scene->settings.waterLevel);
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_render(quarvel_scene* scene)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (!scene->mapMade)
        return use.result(QUARVEL_ERROR_NO_MAP);
    Scene& s = *scene->scene;
    // The free camera, as quarvel-render draws: at a whole eye and heading 0
    // the program's own render.
    Camera camera = scene->view;
    // Only the local copy is brought into one turn, so a heading set as 450 degrees is drawn as 90
    // but still read back as 450 by quarvel_get_view.
    camera.heading = wrapHeading(camera.heading);
    // Polygon and full mode both take the perspective path; `detailedRender` is false for quick
    // mode alone.
    const bool done =
        s.settings.detailedRender ? drawFreePerspective(s, camera) : drawFreeQuickView(s, camera);
    return use.result(done ? QUARVEL_OK : spendStop(s));
}

quarvel_status quarvel_set_view(quarvel_scene* scene, double eye_x, double eye_y, double eye_level,
                                double heading_degrees)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    // Written so that NaN fails each test.
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    const auto outside = [](const char* name, const char* range, double v) {
        char text[96];
        // Seventeen significant digits tell a value just past a limit from the limit itself: the
        // next double above 507 prints as 507.00000000000006, not as 507. The longest text, for
        // the heading, stays well under the 96 characters.
        std::snprintf(text, sizeof text, "%s must lie in %s, not %.17g", name, range, v);
        return std::string(text);
    };
    if (!within(eye_x, 5, 507))
        return use.result(QUARVEL_ERROR_RANGE, outside("the eye's x", "5..507", eye_x));
    if (!within(eye_y, 5, 507))
        return use.result(QUARVEL_ERROR_RANGE, outside("the eye's y", "5..507", eye_y));
    if (!within(eye_level, 5, 300))
        return use.result(QUARVEL_ERROR_RANGE, outside("the eye level", "5..300", eye_level));
    if (!within(heading_degrees, -HEADING_LIMIT, HEADING_LIMIT))
        return use.result(QUARVEL_ERROR_RANGE, outside("the heading", "-1000000..1000000", heading_degrees));
    Camera& view = scene->view;
    // Reached only when all four values have passed, so a refused call leaves the whole view as it
    // was. Dividing by 360.0 gives units per degree as a double for the heading.
    view = {unitsOf(eye_x, CAMERA_CELL), unitsOf(eye_y, CAMERA_CELL), unitsOf(eye_level, CAMERA_CELL),
            unitsOf(heading_degrees, HEADING_TURN / 360.0)};
    SceneSettingsRecord& settings = scene->scene->settings;
    // Keeps the whole-cell settings in step with the finer eye: after an x of 100.5 the view holds
    // 25728 units, and quarvel_get answers 101. Without this it would go on giving the eye from
    // before the call.
    settings.eyeX = nearestWhole(view.x);
    settings.eyeY = nearestWhole(view.y);
    settings.eyeLevel = nearestWhole(view.level);
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_get_view(quarvel_scene* scene, double* eye_x, double* eye_y, double* eye_level,
                                double* heading_degrees)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    const Camera& view = scene->view;
    // The reverse of the conversion in quarvel_set_view, so the caller gets the value as it was
    // kept, not as it was typed: an x of 100.001 reads back as 100.
    const std::pair<double*, double> parts[] = {
        {eye_x, static_cast<double>(view.x) / CAMERA_CELL},
        {eye_y, static_cast<double>(view.y) / CAMERA_CELL},
        {eye_level, static_cast<double>(view.level) / CAMERA_CELL},
        {heading_degrees, static_cast<double>(view.heading) / (HEADING_TURN / 360.0)}};
    for (const auto& [out, value] : parts)
        if (out != nullptr)
            *out = value;
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_request_stop(quarvel_scene* scene)
{
    // Takes no Use on purpose: the flag is held during the very operation this should stop, and
    // the call would come back as busy. For the same reason it leaves the message alone, which the
    // running call may be writing. The caller must make sure the scene is not freed meanwhile.
    if (scene == nullptr)
        return QUARVEL_ERROR_NULL;
    scene->scene->stopRequest.store(true);
    return QUARVEL_OK;
}

quarvel_status quarvel_get_heights(quarvel_scene* scene, uint8_t* heights, size_t size)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (heights == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no buffer for the heights");
    // A larger buffer is accepted and its tail left as it was.
    if (size < QUARVEL_MAP_BYTES)
        return use.result(QUARVEL_ERROR_BUFFER, "the heights need 262144 bytes");
    // These are the heights as they stand now, lowered if the map has been prepared, not the copy
    // kept for the detail.
    const auto all = heightsOf(*scene->scene);
    std::copy(all.begin(), all.end(), heights);
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_get_screen(quarvel_scene* scene, uint8_t* screen, size_t size)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (screen == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no buffer for the screen");
    if (size < QUARVEL_SCREEN_BYTES)
        return use.result(QUARVEL_ERROR_BUFFER, "the screen needs 64000 bytes");
    std::copy(scene->scene->screen.begin(), scene->scene->screen.end(), screen);
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_get_palette(quarvel_scene* scene, uint8_t* palette, size_t size)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (palette == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no buffer for the palette");
    if (size < QUARVEL_PALETTE_BYTES)
        return use.result(QUARVEL_ERROR_BUFFER, "the palette needs 768 bytes");
    // The scene's components pass through widenComponent on the way out, as the caller is promised
    // 8-bit values.
    std::transform(scene->scene->palette.begin(), scene->scene->palette.end(), palette, widenComponent);
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_load_picture(quarvel_scene* scene, const char* path)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (path == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no file name");
    Scene& s = *scene->scene;
    FileHandle file;
    int status = openForReading(path, file);
    if (status != FILE_OK)
        return use.result(QUARVEL_ERROR_FILE,
                          std::string("cannot open '") + path + "': " + std::strerror(status));
    // Read into a local picture first, so a file that cannot be read or is too short leaves the
    // screen as it was.
    std::array<std::uint8_t, SCREEN_BYTES> picture{};
    std::size_t moved = 0;
    status = readBlock(file, picture, moved);
    // Closed before the status is looked at, so the failing paths below do not leave the file
    // open.
    closeFile(file);
    if (status != FILE_OK)
        return use.result(QUARVEL_ERROR_FILE,
                          std::string("cannot read '") + path + "': " + std::strerror(status));
    // A short file is not a read error: readBlock reports success and `moved` tells how much came.
    if (moved < picture.size())
        return use.result(QUARVEL_ERROR_FILE,
                          std::string("'") + path + "' is shorter than a picture's 64000 bytes");
    s.screen = picture;
    // The file holds palette indices only, so the colours have to be set along with them.
    loadRenderPalette(s);
    return use.result(QUARVEL_OK);
}

quarvel_status quarvel_save_picture(quarvel_scene* scene, const char* path)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (path == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no file name");
    return writeFile(use, path, scene->scene->screen);
}

quarvel_status quarvel_write_png(quarvel_scene* scene, const char* path, int aspect)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (path == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no file name");
    const Scene& s = *scene->scene;
    std::vector<std::uint8_t> png;
    const std::vector<PngText> texts{{"Software", std::string("libquarvel ") + quarvel_version()}};
    try {
        // The PNG is built whole in memory before the path is touched, so a failed encoding leaves
        // an existing file alone.
        if (!encodePicturePng(s.screen, s.palette, aspect != 0, texts, png))
            return use.result(QUARVEL_ERROR_ENCODER, "cannot encode the PNG");
    } catch (const std::bad_alloc&) {
        return use.result(QUARVEL_ERROR_MEMORY);
    }
    return writeFile(use, path, png);
}

quarvel_status quarvel_write_height_map(quarvel_scene* scene, const char* path, int format, int side)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (path == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no file name");
    // `format` comes in as a plain int and becomes the enumeration only after this test.
    if (format < QUARVEL_HEIGHT_PNG16 || format > QUARVEL_HEIGHT_EXR)
        return use.result(QUARVEL_ERROR_RANGE,
                          "no height map format " + std::to_string(static_cast<int>(format)));
    if (side < HEIGHT_SIDE_MIN || side > HEIGHT_SIDE_MAX)
        return use.result(QUARVEL_ERROR_RANGE, "the side must lie in 64..4097, not " + std::to_string(side));
    std::vector<std::uint8_t> bytes;
    // The request below is filled by position, in HeightRequest's field order: normalize, flip,
    // detail and tiled all off, the part covering the whole image. A field added to the struct has
    // to be fitted in here too.
    try {
        // The whole map, resampled to `side`, as the options' defaults give it.
        const HeightRequest request{side, false, false, false, false, {0, 0, side, side}, 1};
        if (!encodeHeightsWith(*scene, static_cast<quarvel_height_format>(format), request, bytes))
            return use.result(QUARVEL_ERROR_ENCODER, "cannot encode the height map");
    } catch (const std::bad_alloc&) {
        return use.result(QUARVEL_ERROR_MEMORY);
    }
    return writeFile(use, path, bytes);
}

quarvel_status quarvel_height_options_init(quarvel_height_options* options, size_t size)
{
    if (options == nullptr)
        return QUARVEL_ERROR_NULL;
    // There must be room for the `size` field at least, as it is what readHeightOptions later goes
    // by. There is no scene here, so a failure leaves no message.
    if (size < sizeof(size_t))
        return QUARVEL_ERROR_RANGE;
    // A caller built with fewer fields gets those it knows.
    quarvel_height_options defaults{};
    // The recorded size is also the number of bytes written, so nothing past the caller's struct
    // is touched: a caller passing 20 gets 20 bytes with 20 in `size`, and readHeightOptions will
    // later take just those 20.
    defaults.size = std::min(size, sizeof defaults);
    defaults.side = HEIGHT_SIDE_PLAIN;
    std::memcpy(options, &defaults, defaults.size);
    return QUARVEL_OK;
}

quarvel_status quarvel_write_height_map_ex(quarvel_scene* scene, const char* path,
                                           quarvel_height_format format,
                                           const quarvel_height_options* options)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (path == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no file name");
    if (format < QUARVEL_HEIGHT_PNG16 || format > QUARVEL_HEIGHT_EXR)
        return use.result(QUARVEL_ERROR_RANGE,
                          "no height map format " + std::to_string(static_cast<int>(format)));
    HeightRequest request{};
    std::string message;
    // Options are checked before the map, so a bad option is reported as such even when no map
    // exists yet.
    if (const quarvel_status status = readHeightOptions(options, request, message); status != QUARVEL_OK)
        return use.result(status, message);
    if (!scene->mapMade)
        return use.result(QUARVEL_ERROR_NO_MAP);
    std::vector<std::uint8_t> bytes;
    try {
        // The one combination that encodeHeightsWith is not used for; plain r16 files go through
        // it like the other formats.
        if (format == QUARVEL_HEIGHT_R16 && request.detail) {
            // Straight into the file's bytes: no second copy of the samples.
            DetailSamples<std::uint8_t> r16;
            detailR16(GeneratedHeights(scene->generated.data(), HEIGHT_MAP_BYTES), scene->detail,
                      detailImage(*scene, request), r16);
            return writeFile(use, path, r16);
        }
        if (!encodeHeightsWith(*scene, format, request, bytes))
            return use.result(QUARVEL_ERROR_ENCODER, "cannot encode the height map");
    } catch (const std::bad_alloc&) {
        return use.result(QUARVEL_ERROR_MEMORY);
    }
    return writeFile(use, path, bytes);
}

quarvel_status quarvel_get_height_samples(quarvel_scene* scene, const quarvel_height_options* options,
                                          uint16_t* samples, size_t count)
{
    Use use(scene);
    if (use.status() != QUARVEL_OK)
        return use.status();
    if (samples == nullptr)
        return use.result(QUARVEL_ERROR_NULL, "no buffer for the samples");
    HeightRequest request{};
    std::string message;
    if (const quarvel_status status = readHeightOptions(options, request, message); status != QUARVEL_OK)
        return use.result(status, message);
    // Counted in words, not bytes, and for the part alone: one of 4 x 4 tiles at side 513 needs
    // 129 x 129 = 16641. The test comes before the samples are made, so a short buffer costs no
    // work and is left unwritten.
    const std::size_t needed = static_cast<std::size_t>(request.part.width) * request.part.height;
    if (count < needed)
        return use.result(QUARVEL_ERROR_BUFFER, "the samples need " + std::to_string(needed) + " words");
    if (!scene->mapMade)
        return use.result(QUARVEL_ERROR_NO_MAP);
    try {
        // The words are copied out inside the callback because they are gone once withHeightWords
        // returns.
        withHeightWords(*scene, request,
                        [&](std::span<const std::uint16_t> words) { std::ranges::copy(words, samples); });
    } catch (const std::bad_alloc&) {
        return use.result(QUARVEL_ERROR_MEMORY);
    }
    return use.result(QUARVEL_OK);
}

}  // extern "C"
