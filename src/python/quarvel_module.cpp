// quarvel_module.cpp -- quarvel._core: the C API's scenes for Python, and the
// encoders its pictures and height maps are written with.
//
// The Python package (quarvel/__init__.py) holds the settings, their checks
// and the docstrings; this module is the thin layer under it. Every status
// of the C API becomes Python's exception: a value out of range ValueError,
// a file OSError, the rest RuntimeError. The GIL is let go while a map is
// made or a picture drawn, so threads render their scenes at once.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "picture/height_export.h"
#include "picture/png_export.h"
#include "platform/platform.h"
#include "quarvel/quarvel.h"
#include "render/render_palette.h"
#include "scene/random_source.h"

namespace py = pybind11;

namespace {

using Bytes = py::array_t<std::uint8_t>;

[[noreturn]] void raise(quarvel_status status, const std::string& message)
{
    switch (status) {
        case QUARVEL_ERROR_RANGE:
            throw py::value_error(message);
        case QUARVEL_ERROR_FILE:
            PyErr_SetString(PyExc_OSError, message.c_str());
            throw py::error_already_set();
        default:
            throw std::runtime_error(message);
    }
}

// One C API scene, freed with its Python object.
class Handle {
   public:
    Handle()
    {
        if (const quarvel_status status = quarvel_scene_create(&scene_); status != QUARVEL_OK)
            raise(status, quarvel_status_text(status));
    }
    ~Handle() { quarvel_scene_free(scene_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void check(quarvel_status status) const
    {
        if (status != QUARVEL_OK)
            raise(status,
                  status == QUARVEL_ERROR_BUSY ? quarvel_status_text(status) : quarvel_error_message(scene_));
    }

    std::int64_t get(int setting) const
    {
        std::int64_t value = 0;
        check(quarvel_get(scene_, static_cast<quarvel_setting>(setting), &value));
        return value;
    }
    void set(int setting, std::int64_t value) const
    {
        check(quarvel_set(scene_, static_cast<quarvel_setting>(setting), value));
    }
    double grain() const
    {
        double value = 0;
        check(quarvel_get_grain(scene_, &value));
        return value;
    }
    void setGrain(double grain) const { check(quarvel_set_grain(scene_, grain)); }

    // The long operations, without the GIL.
    void createMap() const
    {
        quarvel_status status;
        {
            const py::gil_scoped_release free;
            status = quarvel_create_map(scene_);
        }
        check(status);
    }
    void prepare() const { check(quarvel_prepare(scene_)); }
    void render() const
    {
        quarvel_status status;
        {
            const py::gil_scoped_release free;
            status = quarvel_render(scene_);
        }
        check(status);
    }

    // The height map's samples as quarvel_get_height_samples makes them;
    // `columns` and `rows` 0 for the whole map.
    py::array_t<std::uint16_t> heightSamples(int side, bool normalize, bool flipY, bool detail, int columns,
                                             int rows, int tileX, int tileY, int threads) const
    {
        quarvel_height_options options{};
        quarvel_height_options_init(&options, sizeof options);
        options.side = side;
        options.normalize = normalize;
        options.flip_y = flipY;
        options.detail = detail;
        options.tile_columns = columns;
        options.tile_rows = rows;
        options.tile_x = tileX;
        options.tile_y = tileY;
        options.threads = threads;
        // Tiles are square: (side - 1) / columns + 1 a side, when they divide it
        // (when not, the call below says so).
        const int written = columns > 0 && (side - 1) % columns == 0 ? (side - 1) / columns + 1 : side;
        py::array_t<std::uint16_t> samples({written, written});
        std::uint16_t* out = samples.mutable_data();
        const std::size_t count = static_cast<std::size_t>(samples.size());
        quarvel_status status;
        {
            const py::gil_scoped_release free;
            status = quarvel_get_height_samples(scene_, &options, out, count);
        }
        check(status);
        return samples;
    }

    Bytes heights() const
    {
        Bytes heights({QUARVEL_MAP_SIDE, QUARVEL_MAP_SIDE});
        check(quarvel_get_heights(scene_, heights.mutable_data(), QUARVEL_MAP_BYTES));
        return heights;
    }
    py::bytes screen() const
    {
        std::string screen(QUARVEL_SCREEN_BYTES, '\0');
        check(quarvel_get_screen(scene_, reinterpret_cast<std::uint8_t*>(screen.data()), screen.size()));
        return py::bytes(screen);
    }
    Bytes palette() const
    {
        Bytes palette({256, 3});
        check(quarvel_get_palette(scene_, palette.mutable_data(), QUARVEL_PALETTE_BYTES));
        return palette;
    }

   private:
    quarvel_scene* scene_ = nullptr;
};

std::span<const std::uint8_t, SCREEN_BYTES> pixelsOf(const std::string& bytes)
{
    if (bytes.size() != SCREEN_BYTES)
        throw py::value_error("a picture is 64000 bytes, not " + std::to_string(bytes.size()));
    return std::span<const std::uint8_t, SCREEN_BYTES>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                       SCREEN_BYTES);
}

std::span<const std::uint8_t, HEIGHT_MAP_BYTES> heightsOf(const Bytes& heights)
{
    if (heights.size() != static_cast<py::ssize_t>(HEIGHT_MAP_BYTES))
        throw py::value_error("a height map is 512 x 512 heights");
    return std::span<const std::uint8_t, HEIGHT_MAP_BYTES>(heights.data(), HEIGHT_MAP_BYTES);
}

std::vector<PngText> textsOf(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::vector<PngText> texts;
    for (const auto& [keyword, text] : pairs)
        texts.push_back({keyword, text});
    return texts;
}

// The picture as quarvel-render's indexed PNG under the render palette.
py::bytes picturePng(const std::string& pixels, bool aspect,
                     const std::vector<std::pair<std::string, std::string>>& texts)
{
    const auto picture = pixelsOf(pixels);
    const std::vector<PngText> chunks = textsOf(texts);
    std::vector<std::uint8_t> png;
    bool done = false;
    {
        const py::gil_scoped_release free;
        done = encodePicturePng(picture, buildRenderPalette(paletteKind), aspect, chunks, png);
    }
    if (!done)
        throw std::runtime_error("cannot encode the PNG");
    return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

// The render palette with 8-bit components, as the PNG holds it.
Bytes renderPalette()
{
    const auto table = buildRenderPalette(paletteKind);
    Bytes palette({256, 3});
    std::transform(table.begin(), table.end(), palette.mutable_data(), widenComponent);
    return palette;
}

// The map as an 8-bit grayscale PNG, for notebooks.
py::bytes mapPng(const Bytes& heights)
{
    const std::vector<std::uint16_t> samples = heightSamples(heightsOf(heights), HEIGHT_SIDE_PLAIN, false);
    std::vector<std::uint8_t> png;
    if (!encodeGrayPng(samples, HEIGHT_SIDE_PLAIN, 8, {}, png))
        throw std::runtime_error("cannot encode the PNG");
    return py::bytes(reinterpret_cast<const char*>(png.data()), png.size());
}

// Bytes to `path`, replacing it whole or not at all.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::string error;
    if (!writeFileReplacing(
            path,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
            error))
        raise(QUARVEL_ERROR_FILE, "cannot write '" + path + "': " + error);
}

// The seed and grain the program draws at start-up from a clock reading
// (hours, minutes, seconds, hundredths); none: the local clock, as quarvel-render.
std::pair<std::uint32_t, double> clockDefaults(std::optional<std::array<int, 4>> clock)
{
    ClockTime time = localClock();
    if (clock)
        time = {static_cast<std::uint8_t>((*clock)[0]), static_cast<std::uint8_t>((*clock)[1]),
                static_cast<std::uint8_t>((*clock)[2]), static_cast<std::uint8_t>((*clock)[3])};
    std::uint32_t state = clockSeed(time);
    const std::uint32_t seed = randomInt(state, 65535);
    const double grain = randomReal(state) * 3.0 + 0.5;
    return {seed, grain};
}

// The shortest text that reads back as exactly this double, as
// quarvel-render writes a grain.
std::string realText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

PYBIND11_MODULE(_core, module)
{
    module.doc() = "The C core of quarvel: use the quarvel package instead.";
    module.attr("VERSION") = quarvel_version();
    module.attr("SEED") = static_cast<int>(QUARVEL_SEED);
    module.attr("WATER_LEVEL") = static_cast<int>(QUARVEL_WATER_LEVEL);
    module.attr("MODE") = static_cast<int>(QUARVEL_MODE);
    module.attr("NIGHT") = static_cast<int>(QUARVEL_NIGHT);
    module.attr("LIGHT_X") = static_cast<int>(QUARVEL_LIGHT_X);
    module.attr("LIGHT_Y") = static_cast<int>(QUARVEL_LIGHT_Y);
    module.attr("LIGHT_ELEVATION") = static_cast<int>(QUARVEL_LIGHT_ELEVATION);
    module.attr("EYE_X") = static_cast<int>(QUARVEL_EYE_X);
    module.attr("EYE_Y") = static_cast<int>(QUARVEL_EYE_Y);
    module.attr("EYE_LEVEL") = static_cast<int>(QUARVEL_EYE_LEVEL);
    module.attr("JITTER") = static_cast<int>(QUARVEL_JITTER);
    module.attr("INTERACTIVE_GRAIN") = static_cast<int>(QUARVEL_INTERACTIVE_GRAIN);
    module.attr("RANDOM_STATE") = static_cast<int>(QUARVEL_RANDOM_STATE);

    py::class_<Handle>(module, "Handle", "One C API scene.")
        .def(py::init<>())
        .def("get", &Handle::get)
        .def("set", &Handle::set)
        .def("grain", &Handle::grain)
        .def("set_grain", &Handle::setGrain)
        .def("create_map", &Handle::createMap)
        .def("prepare", &Handle::prepare)
        .def("render", &Handle::render)
        .def("heights", &Handle::heights)
        .def("height_samples", &Handle::heightSamples, py::arg("side"), py::arg("normalize"),
             py::arg("flip_y"), py::arg("detail"), py::arg("columns"), py::arg("rows"), py::arg("tile_x"),
             py::arg("tile_y"), py::arg("threads"))
        .def("screen", &Handle::screen)
        .def("palette", &Handle::palette);

    module.def("picture_png", &picturePng, py::arg("pixels"), py::arg("aspect"), py::arg("texts"));
    module.def("render_palette", &renderPalette);
    module.def("map_png", &mapPng, py::arg("heights"));
    module.def("write_file", &writeFile, py::arg("path"), py::arg("bytes"));
    module.def("clock_defaults", &clockDefaults, py::arg("clock") = py::none());
    module.def("real_text", &realText, py::arg("value"));
}
