// control_panel.cpp -- the control panel: thumbnail frame, swatches, legend
// and the text rows of every setting, and the thumbnail with its eye marker.
#include "shell/control_panel.h"

#include <string_view>

#include "scene/scene.h"

namespace {

// Colour of the frame around the thumbnail.
constexpr std::uint8_t FRAME_COLOUR = 254;

// The frame's outer edges; the thumbnail sits at 10..109 inside a one-pixel
// ring of colour 0.
constexpr int FRAME_FIRST = 8;
constexpr int FRAME_LAST = 111;
constexpr int THUMBNAIL_SIZE = 100;
constexpr int THUMBNAIL_ORIGIN = 9;  // pixel of step 0; steps run 1..100

// Every fifth map row and column is shown.
constexpr int THUMBNAIL_STEP = 5;

// A filled square of the legend: its left edge and the colour it shows.
struct Swatch {
    int left;
    std::uint8_t colour;
};

// The swatches' top row and side: 11 pixels, 10..20 and so on, both ends in.
constexpr int SWATCH_TOP = 115;
constexpr int SWATCH_SIZE = 11;

// The five swatches, left to right.
constexpr Swatch SWATCHES[] = {{10, 1}, {25, 63}, {40, 128}, {55, 192}, {70, 255}};

// The legend's numbers stand vertically, one digit per row, under the
// swatches: 1, 64, 129, 192 and 255 in columns 2, 4, 6, 8 and 10.
constexpr std::string_view LEGEND_ROWS[] = {"1 6 1 1 2", "  4 2 9 5", "    9 2 5"};
// Where the legend's first row starts.
constexpr int LEGEND_COLUMN = 2;
constexpr int LEGEND_FIRST_ROW = 17;

// Column of the labels of rows 2..20, and of the light-vector rows 10..12.
constexpr int LABEL_COLUMN = 18;
constexpr int LIGHT_LABEL_COLUMN = 20;

// Width of every numeric value; three decimals for the grain.
constexpr int VALUE_WIDTH = 8;
constexpr int GRAIN_DECIMALS = 3;

// Every band of the preview palette: its first and last index and colour.
struct PaletteBand {
    int first;
    int last;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The preview palette band by band; a height is shown as its own index.
constexpr PaletteBand PREVIEW_BANDS[] = {
    {0, 0, 0, 0, 0},       // height 0: not generated
    {1, 1, 0, 0, 45},      // height 1: the sea once prepared
    {2, 63, 0, 16, 0},     // land: the darkest of four greens
    {64, 128, 0, 32, 0},   // land: second green
    {129, 191, 0, 48, 0},  // land: third green
    {192, 255, 0, 63, 0},  // land: the brightest green
};

constexpr std::array<std::uint8_t, PALETTE_BYTES> makePreviewPalette()
{
    std::array<std::uint8_t, PALETTE_BYTES> palette{};
    for (const PaletteBand& band : PREVIEW_BANDS) {
        for (int index = band.first; index <= band.last; ++index) {
            palette[3 * index] = band.red;
            palette[3 * index + 1] = band.green;
            palette[3 * index + 2] = band.blue;
        }
    }
    return palette;
}

void putPixel(Scene& scene, int x, int y, std::uint8_t colour)
{
    scene.screen[y * SCREEN_WIDTH + x] = colour;
}

void drawFrame(Scene& scene)
{
    for (int i = FRAME_FIRST; i <= FRAME_LAST; ++i) {
        putPixel(scene, i, FRAME_FIRST, FRAME_COLOUR);
        putPixel(scene, i, FRAME_LAST, FRAME_COLOUR);
        putPixel(scene, FRAME_FIRST, i, FRAME_COLOUR);
        putPixel(scene, FRAME_LAST, i, FRAME_COLOUR);
    }
}

void drawSwatches(Scene& scene)
{
    for (const Swatch& swatch : SWATCHES)
        for (int y = SWATCH_TOP; y < SWATCH_TOP + SWATCH_SIZE; ++y)
            for (int x = swatch.left; x < swatch.left + SWATCH_SIZE; ++x)
                putPixel(scene, x, y, swatch.colour);
}

void drawLegend(Scene& scene)
{
    for (int i = 0; i < 3; ++i) {
        gotoCell(scene, LEGEND_COLUMN, LEGEND_FIRST_ROW + i);
        writeText(scene, LEGEND_ROWS[i]);
    }
}

// A label and an integer value after it, at column `column` of `row`.
void writeSetting(Scene& scene, int column, int row, std::string_view label, std::int32_t value)
{
    gotoCell(scene, column, row);
    writeText(scene, label);
    writeInteger(scene, value, VALUE_WIDTH);
}

// A text with no value at column 18 of `row`.
void writeLabel(Scene& scene, int row, std::string_view text)
{
    gotoCell(scene, LABEL_COLUMN, row);
    writeText(scene, text);
}

}  // namespace

const std::array<std::uint8_t, PALETTE_BYTES> previewPalette = makePreviewPalette();

void drawPanelRow(Scene& scene, int row)
{
    const SceneSettingsRecord& s = scene.settings;
    switch (row) {
        case 2:
            writeSetting(scene, LABEL_COLUMN, row, "Seed Value  :", s.seed);
            break;
        case 3:
            // The trailing spaces cover a grain value written before.
            if (s.interactiveGrain) {
                writeLabel(scene, row, "Interactive Method   ");
            } else {
                writeLabel(scene, row, "Grain       :");
                writeReal(scene, s.grain, VALUE_WIDTH, GRAIN_DECIMALS);
            }
            break;
        case 4:
            writeSetting(scene, LABEL_COLUMN, row, "Water Level :", s.waterLevel);
            break;
        case 5:
            writeLabel(scene, row,
                       s.fullDetail       ? "Full detail mode."
                       : s.detailedRender ? "Polygon mode.    "
                                          : "Quick view mode. ");
            break;
        case 6:
            // The eye's height in the units of the generated map.
            writeSetting(scene, LABEL_COLUMN, row, "Eye Level   :", s.waterLevel + s.eyeLevel);
            break;
        case 7:
            writeSetting(scene, LABEL_COLUMN, row, "Jitter      :", s.jitter);
            break;
        case 8:
            writeLabel(scene, row, s.nightTime ? "Night Time" : "Day Time  ");
            break;
        case 9:
            writeLabel(scene, row, "Light vectors");
            break;
        case 10:
            writeSetting(scene, LIGHT_LABEL_COLUMN, row, "X         :", s.lightX);
            break;
        case 11:
            writeSetting(scene, LIGHT_LABEL_COLUMN, row, "Y         :", s.lightY);
            break;
        case 12:
            writeSetting(scene, LIGHT_LABEL_COLUMN, row, "Elivation :", s.lightElevation);
            break;
        case 13:
            writeLabel(scene, row, "Filename  :");
            writeText(scene, s.fileName);
            break;
        case 14:
            writeSetting(scene, LABEL_COLUMN, row, "Eye Pos X :", s.eyeX);
            break;
        case 15:
            writeSetting(scene, LABEL_COLUMN, row, "Eye Pos Y :", s.eyeY);
            break;
        case 16:
            writeSetting(scene, LABEL_COLUMN, row, "Angle     :", static_cast<std::uint16_t>(s.angle));
            break;
        case 17:
            writeLabel(scene, row, "Create Map");
            break;
        case 18:
            writeLabel(scene, row, "Render LandScape");
            break;
        case 19:
            writeLabel(scene, row, "Save Setup");
            break;
        case 20:
            writeLabel(scene, row, "Quit");
            break;
        default:
            break;
    }
}

void drawControlPanel(Scene& scene)
{
    setGraphicsMode(scene);
    loadPalette(scene, previewPalette);
    drawFrame(scene);
    drawSwatches(scene);
    drawLegend(scene);
    for (int row = 2; row <= 20; ++row)
        drawPanelRow(scene, row);
    gotoCell(scene, 2, 22);
    writeText(scene, "L : Load Picture");
    gotoCell(scene, 2, 23);
    writeText(scene, "P : Prepare data");
}

void drawMapThumbnail(Scene& scene)
{
    // Columns run left to right, rows top to bottom; map rows and columns
    // 501..512 are never shown.
    for (int i = 1; i <= THUMBNAIL_SIZE; ++i)
        for (int j = 1; j <= THUMBNAIL_SIZE; ++j)
            putPixel(scene, THUMBNAIL_ORIGIN + i, THUMBNAIL_ORIGIN + j,
                     mapHeight(scene, THUMBNAIL_STEP * i, THUMBNAIL_STEP * j));

    // The marker's products and quotients are unsigned 16-bit: any position
    // wraps to a pixel at most 137 across and down, always on the screen.
    const SceneSettingsRecord& s = scene.settings;
    const auto x = static_cast<std::uint16_t>(static_cast<std::uint16_t>(s.eyeX) * 100u);
    const auto y = static_cast<std::uint16_t>(static_cast<std::uint16_t>(s.eyeY) * 100u);
    putPixel(scene, x / MAP_COLS + 10, y / MAP_ROWS + 10,
             static_cast<std::uint8_t>(s.waterLevel + s.eyeLevel));
}
